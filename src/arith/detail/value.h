#pragma once

// Values of one evaluation: exact integers of any size and IEEE doubles.
// Internal to the arithmetic library; GMP stays out of the headers that
// other subsystems include.

#include "arith/detail/library_only.h"

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace quillix::arith {

// No exact integer may grow beyond this many bits. Sizes are predicted before
// the work is done, so a hostile text never makes GMP allocate gigabytes.
inline constexpr std::size_t MAX_INTEGER_BITS = 1'000'000;
// Counts bounded by it go to GMP as unsigned longs, 32 bits on Windows.
static_assert(MAX_INTEGER_BITS <= 0xFFFF'FFFFu);

// An exact integer or a double. Integers that fit in int64 are kept inline;
// `Kind::BigInt` always means the value does not fit in int64.
class Value {
public:
    enum class Kind : std::uint8_t { SmallInt, BigInt, Real };

    Value() = default;
    static Value integer(std::int64_t v);
    static Value integer(mpz_class v);  // normalised to SmallInt when it fits
    static Value real(double v);

    // In-place updates for the hot path: no temporary value is built and moved.
    void set_small(std::int64_t v)
    {
        kind_ = Kind::SmallInt;
        small_ = v;
        big_.reset();
    }
    void set_real(double v)
    {
        kind_ = Kind::Real;
        real_ = v;
        big_.reset();
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] bool is_integer() const { return kind_ != Kind::Real; }
    [[nodiscard]] bool is_real() const { return kind_ == Kind::Real; }
    [[nodiscard]] bool is_small() const { return kind_ == Kind::SmallInt; }

    [[nodiscard]] double real() const { return real_; }  // Kind::Real only
    [[nodiscard]] std::int64_t small() const { return small_; }  // Kind::SmallInt only
    [[nodiscard]] const mpz_class& big() const { return *big_; }  // Kind::BigInt only

    // Integers only: the value as a GMP integer, its sign (-1, 0, 1) and the
    // number of bits of its magnitude (0 for zero).
    [[nodiscard]] mpz_class to_mpz() const;
    [[nodiscard]] int sign() const;
    [[nodiscard]] std::size_t bit_length() const;

private:
    // Big integers are immutable once made, so values share them: copying a
    // value never copies limbs, and small values never touch GMP at all.
    Kind kind_ = Kind::SmallInt;
    std::int64_t small_ = 0;
    double real_ = 0.0;
    std::shared_ptr<const mpz_class> big_;
};

// The nearest double to an integer, ties to even, or the double itself;
// nullopt for an integer of magnitude 2^1024 - 2^970 or more.
[[nodiscard]] std::optional<double> to_double(const mpz_class& v);
[[nodiscard]] inline std::optional<double> to_double(const Value& v)
{
    if (v.is_real())
        return v.real();
    if (v.is_small())
        return static_cast<double>(v.small());  // the hardware conversion rounds to nearest even
    return to_double(v.big());
}

// The exact quotient a/b of two integers rounded to the nearest double,
// subnormals included; nullopt for b == 0 or a quotient beyond the doubles.
// A zero quotient is -0.0 when exactly one operand is negative.
[[nodiscard]] std::optional<double> integer_quotient(const Value& a, const Value& b);

// num / den rounded to an integer, ties to even; den > 0.
[[nodiscard]] mpz_class divide_half_even(const mpz_class& num, const mpz_class& den);

// The exact integer a double holds; the double must be finite and integral.
[[nodiscard]] Value integer_from_double(double d);

// Compares the exact values of two non-NaN numbers: -1, 0 or 1.
[[nodiscard]] int compare_exact(const Value& a, const Value& b);

}  // namespace quillix::arith
