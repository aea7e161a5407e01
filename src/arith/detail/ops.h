#pragma once

// The operators of the expression language on values. Each gives the value,
// or nullopt for a failure that makes the whole expression give no result
// (zero divisor, domain error, an integer beyond the doubles where a double is
// needed, an integer that would exceed MAX_INTEGER_BITS, an exhausted budget).

#include "arith/detail/library_only.h"
#include "arith/detail/value.h"
#include "arith/detail/work_cost.h"

#include <optional>

namespace quillix::arith {

[[nodiscard]] Value negate(const Value& v);
[[nodiscard]] std::optional<Value> add(const Value& a, const Value& b, WorkBudget& budget);
[[nodiscard]] std::optional<Value> subtract(const Value& a, const Value& b, WorkBudget& budget);
[[nodiscard]] std::optional<Value> multiply(const Value& a, const Value& b, WorkBudget& budget);
[[nodiscard]] std::optional<Value> true_divide(const Value& a, const Value& b, WorkBudget& budget);
[[nodiscard]] std::optional<Value> floor_divide(const Value& a, const Value& b, WorkBudget& budget);
[[nodiscard]] std::optional<Value> remainder(const Value& a, const Value& b, WorkBudget& budget);
// "**": exact for integers with a non-negative exponent, otherwise the
// platform pow with the IEEE 754-2008 special values; overflow fails.
[[nodiscard]] std::optional<Value> power(const Value& base, const Value& exponent, WorkBudget& budget);
// The double power alone (both operands already doubles).
[[nodiscard]] std::optional<double> real_power(double base, double exponent);

// Floor division and remainder of two doubles, as "//" and "%" define them;
// nullopt for a zero divisor.
struct RealDivMod {
    double quotient;
    double remainder;
};
[[nodiscard]] std::optional<RealDivMod> real_divmod(double a, double b);

// Exact integer results are refused before they are computed when they would
// exceed MAX_INTEGER_BITS; this charges the budget and checks the size.
[[nodiscard]] bool admit_integer_work(std::size_t result_bits, std::size_t operand_bits, WorkBudget& budget);

}  // namespace quillix::arith
