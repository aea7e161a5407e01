#pragma once

// The named functions that keep integers exact: abs, min and max of any
// numbers, and the functions of exact integers (factorial, comb, perm, isqrt,
// gcd, lcm, pow), whose result sizes are predicted and whose work is charged
// before GMP is called.

#include "arith/detail/library_only.h"
#include "arith/detail/value.h"
#include "arith/detail/work_cost.h"

#include <optional>
#include <span>

namespace quillix::arith {

[[nodiscard]] std::optional<Value> abs_fn(std::span<const Value> args, WorkBudget& budget);
// max for Direction 1, min for -1; instantiated for those two only.
template <int Direction>
[[nodiscard]] std::optional<Value> choose_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> pow_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> factorial_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> comb_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> perm_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> isqrt_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> gcd_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> lcm_fn(std::span<const Value> args, WorkBudget& budget);

}  // namespace quillix::arith
