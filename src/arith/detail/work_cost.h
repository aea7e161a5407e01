#pragma once

// The work budget of one evaluation and the prices charged to it.
//
// A price is in units per bit (per digit for literals) of a size known before
// the work starts, an operand or a result predicted from the operands, so work
// beyond the budget is refused before GMP is called. Each price was checked by timing its GMP
// routine alone on operands of 10^4 to 10^6 bits (thread CPU time, best of
// five runs; GMP 6.2.1 on the two-core AMD EPYC build machine). GMP is slowest
// per bit at the top of that range; the figure given with each price is the
// nanoseconds per charged unit measured there, so near 1 means the price
// holds a unit to about a nanosecond.

#include "arith/detail/library_only.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace quillix::arith {

// Deterministic bound on the big-integer work of one evaluation, in units of
// roughly a nanosecond of GMP work (bits touched, weighted by the operation).
// Small (int64) arithmetic is free.
class WorkBudget {
public:
    explicit WorkBudget(std::int64_t units = DEFAULT_UNITS) : remaining_(units) { }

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

// Big-integer work below this size is too cheap to charge (tens of
// nanoseconds); the named functions skip it, the operators charge anything
// beyond int64.
inline constexpr std::size_t FREE_BITS = 64;

// Per digit of a decimal literal of more than 18 digits, read by mpz_set_str:
// 0.84 ns a unit at 300,000 digits.
inline constexpr std::size_t LITERAL_COST_PER_DIGIT = 30;

// Per bit of a product (the result's own unit included): 0.94 ns a unit at
// 500,000 by 500,000 bits.
inline constexpr std::uint64_t MULTIPLY_COST_FACTOR = 2;

// Per predicted bit of an integer power (the result's own unit included),
// mpz_pow_ui: 0.38 ns a unit at a million bits.
inline constexpr std::uint64_t POWER_COST_FACTOR = 5;

// A floor division by the operators "//" and "%": this many units per bit of
// the quotient, on top of one per bit of each operand. Per quotient bit GMP is
// dearest when the divisor is nearly as long as the dividend (200 ns at 10^6
// by 999,000 bits), but the quotient is then short and the operands' share
// pays for it. Over divisors of 0.1 % to 99.9 % of a 10^6-bit dividend the
// charge came to at most 0.66 ns a unit (divisor at 80 %).
inline constexpr std::uint64_t DIVISION_UNITS_PER_QUOTIENT_BIT = 16;

// The same GMP division priced by the named functions (round to a negative
// place, the base of a modular power, the first step of a gcd): this many units
// per bit of the dividend alone, whatever the divisor. Per dividend bit GMP is
// dearest when the divisor is 30 % to 60 % of the dividend: 4.9 ns at 10^6 by
// 400,000 bits, 1.23 ns a unit. round() also builds the power of ten and
// multiplies back, which this leaves uncharged (1.8 ns a unit in all).
inline constexpr std::uint64_t DIVISION_UNITS_PER_DIVIDEND_BIT = 4;

// Per predicted bit of n!, mpz_fac_ui, on top of the result's own unit: 0.86
// ns a unit at 67,000!, a million bits.
inline constexpr std::uint64_t FACTORIAL_COST_FACTOR = 4;

// Per predicted bit of C(n, k) by prime sieving, mpz_bin_uiui, on top of the
// result's own unit: 1.26 ns a unit at C(10^6, 5 * 10^5).
inline constexpr std::uint64_t BINOMIAL_SIEVE_COST_FACTOR = 6;

// Per bit of the operand of an integer square root, mpz_sqrt, on top of one
// per bit of the root: 1.18 ns a unit at a million bits.
inline constexpr std::uint64_t ISQRT_COST_FACTOR = 2;

// Units per bit of a GMP routine whose cost per bit grows with the size:
// about one below a few thousand bits, `step` more for each doubling beyond.
constexpr std::uint64_t growing_units_per_bit(std::size_t bits, std::uint64_t step, int free_width)
{
    const auto width = static_cast<int>(std::bit_width(bits));
    return 1 + (width > free_width ? step * static_cast<std::uint64_t>(width - free_width) : 0);
}

// Per predicted bit of C(n, k) by a running product, mpz_bin_ui, on top of the
// result's own unit; more as k grows (about 24 at k = 100,000): 1.0 to 1.22
// ns a unit for k from 1,000 to 100,000.
constexpr std::uint64_t binomial_product_cost_factor(std::size_t k)
{
    return 4 * growing_units_per_bit(k, 1, 12);
}

// A gcd or modular inverse: one division brings the larger operand down to
// the size of the smaller, then a subquadratic algorithm (about 40 units per
// bit at a million bits). mpz_gcd: 0.96 ns a unit at 10^5 bits and 1.86 at
// 10^6 bits.
constexpr std::uint64_t gcd_units(std::size_t larger_bits, std::size_t smaller_bits)
{
    if (larger_bits <= FREE_BITS)
        return 0;
    return DIVISION_UNITS_PER_DIVIDEND_BIT * larger_bits + smaller_bits * growing_units_per_bit(smaller_bits, 4, 10);
}

// One modular multiplication step of mpz_powm: quadratic up to a few
// thousand bits (a few units for a one-limb modulus), then about one unit per
// bit and slowly more (seven units per bit at a million bits). mpz_powm: 1.26
// to 1.51 ns a unit for moduli of 64 to 100,000 bits, 1.83 at a million.
constexpr std::uint64_t modular_step_units(std::size_t modulus_bits)
{
    constexpr std::uint64_t QUADRATIC_LIMIT = 4096;
    const std::uint64_t bits = modulus_bits;
    if (bits <= QUADRATIC_LIMIT)
        return std::max<std::uint64_t>(4, bits * bits / QUADRATIC_LIMIT);
    return bits * growing_units_per_bit(modulus_bits, 1, 14);
}

}  // namespace quillix::arith
