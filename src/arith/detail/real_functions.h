#pragma once

// The named functions of doubles. Each reads its arguments as doubles (an
// integer beyond the doubles fails the call) and gives a double or, for the
// tests, the integer 1 or 0.

#include "arith/detail/library_only.h"
#include "arith/detail/value.h"
#include "arith/detail/work_cost.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <span>

namespace quillix::arith {

inline constexpr double INF = std::numeric_limits<double>::infinity();
inline constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// Rounded once to doubles, as the usual math code does; degrees(pi) is then 180 exactly.
inline constexpr double RADIANS_TO_DEGREES = 180.0 / std::numbers::pi;
inline constexpr double DEGREES_TO_RADIANS = std::numbers::pi / 180.0;

// The outcome of a real function whose arguments hold no NaN: NaN out is a
// domain error, an infinity out of finite arguments an overflow or a pole.
[[nodiscard]] std::optional<Value> real_outcome(double result, bool finite_arguments);

template <auto F>
std::optional<Value> real_unary(std::span<const Value> args, WorkBudget& /*budget*/)
{
    const auto x = to_double(args[0]);
    if (!x)
        return std::nullopt;
    if (std::isnan(*x))
        return Value::real(*x);
    return real_outcome(F(*x), std::isfinite(*x));
}

template <auto F>
std::optional<Value> real_binary(std::span<const Value> args, WorkBudget& /*budget*/)
{
    const auto x = to_double(args[0]);
    const auto y = to_double(args[1]);
    if (!x || !y)
        return std::nullopt;
    if (std::isnan(*x) || std::isnan(*y))
        return Value::real(NAN_VALUE);
    return real_outcome(F(*x, *y), std::isfinite(*x) && std::isfinite(*y));
}

template <auto Predicate>
std::optional<Value> real_test(std::span<const Value> args, WorkBudget& /*budget*/)
{
    const auto x = to_double(args[0]);
    if (!x)
        return std::nullopt;
    return Value::integer(Predicate(*x) ? 1 : 0);
}

enum class LogBase { Natural, Two, Ten };

// The logarithm of any number; an integer beyond the doubles is taken as
// m * 2^k with 0.5 <= m < 1 (m rounded to 53 bits), so its size does not matter.
// nullopt for zero and negatives (a pole or outside the domain).
[[nodiscard]] std::optional<double> logarithm(const Value& x, LogBase base);

[[nodiscard]] std::optional<Value> degrees_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> nextafter_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> copysign_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> fabs_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> ulp_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> ldexp_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> isclose_fn(std::span<const Value> args, WorkBudget& budget);
// log2 and log10; instantiated for those two bases only.
template <LogBase Base>
[[nodiscard]] std::optional<Value> log_base_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> log_fn(std::span<const Value> args, WorkBudget& budget);
[[nodiscard]] std::optional<Value> hypot_fn(std::span<const Value> args, WorkBudget& budget);

}  // namespace quillix::arith
