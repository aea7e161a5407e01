#pragma once

// The named functions that round: round, to a whole number or at a decimal
// place with ties to even, and floor, ceil and trunc. An integer comes back
// exact; a double rounded to a whole number becomes an exact integer.

#include "arith/detail/library_only.h"
#include "arith/detail/value.h"
#include "arith/detail/work_cost.h"

#include <cmath>
#include <optional>
#include <span>

namespace quillix::arith {

template <auto RoundToIntegral>
std::optional<Value> integral_fn(std::span<const Value> args, WorkBudget& /*budget*/)
{
    const Value& x = args[0];
    if (x.is_integer())
        return x;
    if (!std::isfinite(x.real()))
        return std::nullopt;
    return integer_from_double(RoundToIntegral(x.real()));
}

[[nodiscard]] std::optional<Value> round_fn(std::span<const Value> args, WorkBudget& budget);

}  // namespace quillix::arith
