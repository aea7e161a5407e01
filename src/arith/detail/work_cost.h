#pragma once

// The work budget of one evaluation and the prices charged to it.

#include "arith/detail/library_only.h"

#include <cstdint>

namespace quillix::arith {

// Deterministic bound on the big-integer work of one evaluation, in units of
// roughly a nanosecond of GMP work (bits touched, weighted by the operation).
// Small (int64) arithmetic is free.
class WorkBudget {
public:
    explicit WorkBudget(std::int64_t units = DEFAULT_UNITS) : remaining_(units) {}

    // Takes `units` from the budget; false once it is exhausted.
    [[nodiscard]] bool charge(std::uint64_t units)
    {
        if (units > static_cast<std::uint64_t>(remaining_)) {
            remaining_ = 0;
            return false;
        }
        remaining_ -= static_cast<std::int64_t>(units);
        return true;
    }
    [[nodiscard]] std::int64_t remaining() const { return remaining_; }

    // About 40 ms of GMP work on this class of machine.
    static constexpr std::int64_t DEFAULT_UNITS = 40'000'000;

private:
    std::int64_t remaining_;
};

}  // namespace quillix::arith
