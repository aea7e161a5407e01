/*
 * Carries out the arithmetic operators on Value, which is a double, a small 64-bit integer or a
 * GMP integer. Each operation first tries plain int64 arithmetic with overflow checks, moves to
 * GMP when both operands are integers, and otherwise converts both to doubles; a failed conversion
 * gives no result. Big-integer work is priced and charged to the caller's WorkBudget before it
 * runs, and integer results longer than MAX_INTEGER_BITS are refused, so an exhausted budget or an
 * oversize result returns nullopt. Floor division and remainder round toward negative infinity for
 * integers and doubles alike.
 */
#include "arith/detail/ops.h"

#include <cmath>
#include <limits>

namespace quillix::arith {

namespace {

bool both_small(const Value& a, const Value& b)
{
    return a.is_small() && b.is_small();
}

// The operands of a mixed operation as doubles; nullopt when an integer has none.
struct RealPair {
    double a;
    double b;
};
std::optional<RealPair> as_reals(const Value& a, const Value& b)
{
    const auto x = to_double(a);
    if (!x)
        return std::nullopt;
    const auto y = to_double(b);
    if (!y)
        return std::nullopt;
    return RealPair{*x, *y};
}

// Only odd whole numbers pass. fmod of |d| by 2 is exactly 1.0 for 3 or -5, but 1.5 for 3.5 and 0
// for 4. From 2^53 upward every double is even, and an infinity gives NaN, so both give false.
bool is_odd_integer(double d)
{
    return std::fmod(std::fabs(d), 2.0) == 1.0;
}

// Admits a result whose size is known within one bit: the operands are at
// most a million bits each, so computing it first is cheap, and the exact
// size decides.
std::optional<Value> checked_integer(mpz_class r)
{
    if (mpz_sizeinbase(r.get_mpz_t(), 2) > MAX_INTEGER_BITS)
        return std::nullopt;
    return Value::integer(std::move(r));
}

// A sum of two numbers of up to bits bits has at most bits + 1 bits. The charge covers result and
// operands alike, and checked_integer catches the one extra bit when it crosses the bound.
std::optional<Value> big_add(const Value& a, const Value& b, bool subtract, WorkBudget& budget)
{
    const std::size_t bits = std::max(a.bit_length(), b.bit_length());
    if (!admit_integer_work(bits, bits, budget))
        return std::nullopt;
    mpz_class r = a.to_mpz();
    if (subtract)
        r -= b.to_mpz();
    else
        r += b.to_mpz();
    return checked_integer(std::move(r));
}

// Predicted bit length of |base|^exponent, from above by a hair.
double predicted_power_bits(const Value& base, std::uint64_t exponent)
{
    // For a big base, mpz_get_d_2exp splits it into a mantissa in [0.5, 1) and a power of two, so
    // the logarithm stays finite however long the base is.
    double log2_base;
    if (base.is_small()) {
        log2_base = std::log2(std::fabs(static_cast<double>(base.small())));
    } else {
        long exp2 = 0;
        const double mantissa = mpz_get_d_2exp(&exp2, base.big().get_mpz_t());
        log2_base = std::log2(std::fabs(mantissa)) + static_cast<double>(exp2);
    }
    // Worked through for 10 ** 3: log2(10) = 3.32, times 3 is 9.97, plus 1 gives 10.97, while 1000
    // has 10 bits.
    return log2_base * static_cast<double>(exponent) + 1.0;
}

std::optional<Value> integer_power(const Value& base, const Value& exponent, WorkBudget& budget)
{
    // A negative exponent never reaches here, because power sends it to real_power; so 0 ** 0 is 1
    // and 0 ** n is 0.
    const int base_sign = base.sign();
    // 0, 1 and -1 stay small whatever the exponent, which may be huge.
    if (base_sign == 0)
        return Value::integer(exponent.sign() == 0 ? 1 : 0);
    if (base.is_small() && (base.small() == 1 || base.small() == -1)) {
        const bool odd = exponent.is_small() ? (exponent.small() & 1) != 0 : mpz_odd_p(exponent.big().get_mpz_t()) != 0;
        return Value::integer(base.small() == -1 && odd ? -1 : 1);
    }
    if (!exponent.is_small())
        return std::nullopt;  // |base| >= 2 with an exponent beyond 2^63: far too large
    const auto e = static_cast<std::uint64_t>(exponent.small());
    const double predicted = predicted_power_bits(base, e);
    // The prediction can run up to two bits high, so a result near the bound is let through here
    // and decided by its exact size after mpz_pow_ui.
    if (predicted > static_cast<double>(MAX_INTEGER_BITS) + 2.0)
        return std::nullopt;

    // Under 62 predicted bits the result fits in int64, so squaring is done in plain integers.
    // factor is squared only while higher exponent bits remain. For 3 ** 5: k=5 gives result 3 and
    // factor 9, k=2 gives factor 81, and k=1 gives result 243.
    if (base.is_small() && predicted < 62.0) {
        std::int64_t result = 1;
        std::int64_t factor = base.small();
        for (std::uint64_t k = e; k != 0; k >>= 1) {
            if (k & 1)
                result *= factor;
            if (k > 1)
                factor *= factor;
        }
        return Value::integer(result);
    }
    // The cast drops the fraction, and the admitted size is held to the bound because the
    // prediction may exceed it by up to two bits.
    const auto bits = static_cast<std::size_t>(predicted);
    if (!admit_integer_work(std::min(bits, MAX_INTEGER_BITS), (POWER_COST_FACTOR - 1) * bits, budget))
        return std::nullopt;
    mpz_class r;
    mpz_pow_ui(r.get_mpz_t(), base.to_mpz().get_mpz_t(), e);
    if (mpz_sizeinbase(r.get_mpz_t(), 2) > MAX_INTEGER_BITS)
        return std::nullopt;
    return Value::integer(std::move(r));
}

enum class DivPart { Quotient, Remainder };

std::optional<Value> integer_floor_divmod(const Value& a, const Value& b, DivPart part, WorkBudget& budget)
{
    if (b.sign() == 0)
        return std::nullopt;
    // INT64_MIN / -1 overflows int64, so that one pair goes to GMP. C++ division truncates toward
    // zero. When the remainder's sign differs from the divisor's, q is lowered and b added to r:
    // -7 and 2 give q=-3, r=-1, which become q=-4, r=1.
    if (both_small(a, b) && !(a.small() == std::numeric_limits<std::int64_t>::min() && b.small() == -1)) {
        std::int64_t q = a.small() / b.small();
        std::int64_t r = a.small() % b.small();
        if (r != 0 && ((r < 0) != (b.small() < 0))) {
            q -= 1;
            r += b.small();
        }
        return Value::integer(part == DivPart::Quotient ? q : r);
    }
    // Quotient and remainder are never longer than the operands; the work
    // grows with the length of the quotient.
    const std::size_t a_bits = a.bit_length();
    const std::size_t b_bits = b.bit_length();
    // A 100-bit dividend over a 30-bit divisor counts 71 quotient bits; a dividend no longer than
    // the divisor counts 1.
    const std::size_t quotient_bits = a_bits > b_bits ? a_bits - b_bits + 1 : 1;
    if (!budget.charge(a_bits + b_bits + DIVISION_UNITS_PER_QUOTIENT_BIT * quotient_bits))
        return std::nullopt;
    mpz_class q, r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.to_mpz().get_mpz_t(), b.to_mpz().get_mpz_t());
    return Value::integer(part == DivPart::Quotient ? std::move(q) : std::move(r));
}

// A mixed or double pair always gives a double, even when the quotient is whole: 7.0 and 2 give
// 3.0.
std::optional<Value> real_floor_divmod(const Value& a, const Value& b, DivPart part)
{
    const auto operands = as_reals(a, b);
    if (!operands)
        return std::nullopt;
    const auto result = real_divmod(operands->a, operands->b);
    if (!result)
        return std::nullopt;
    return Value::real(part == DivPart::Quotient ? result->quotient : result->remainder);
}

}  // namespace

// A result over the bound is refused before any charge, so an oversize request leaves the budget
// untouched. Otherwise result bits and operand bits are charged together, and on false the caller
// must skip the work.
bool admit_integer_work(std::size_t result_bits, std::size_t operand_bits, WorkBudget& budget)
{
    if (result_bits > MAX_INTEGER_BITS)
        return false;
    return budget.charge(static_cast<std::uint64_t>(result_bits) + operand_bits);
}

// INT64_MIN has no int64 negation, so it alone moves to GMP; every other small value stays small.
Value negate(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Real:
        return Value::real(-v.real());
    case Value::Kind::SmallInt:
        if (v.small() != std::numeric_limits<std::int64_t>::min())
            return Value::integer(-v.small());
        return Value::integer(-v.to_mpz());
    case Value::Kind::BigInt:
        return Value::integer(mpz_class(-v.big()));
    }
    return v;
}

// Overflow does not fail the addition but passes it to GMP: 2^62 + 2^62 becomes the big integer
// 2^63.
std::optional<Value> add(const Value& a, const Value& b, WorkBudget& budget)
{
    if (both_small(a, b)) {
        std::int64_t r;
        if (!__builtin_add_overflow(a.small(), b.small(), &r))
            return Value::integer(r);
    }
    if (a.is_integer() && b.is_integer())
        return big_add(a, b, false, budget);
    const auto operands = as_reals(a, b);
    if (!operands)
        return std::nullopt;
    return Value::real(operands->a + operands->b);
}

std::optional<Value> subtract(const Value& a, const Value& b, WorkBudget& budget)
{
    if (both_small(a, b)) {
        std::int64_t r;
        if (!__builtin_sub_overflow(a.small(), b.small(), &r))
            return Value::integer(r);
    }
    if (a.is_integer() && b.is_integer())
        return big_add(a, b, true, budget);
    const auto operands = as_reals(a, b);
    if (!operands)
        return std::nullopt;
    return Value::real(operands->a - operands->b);
}

// A zero operand gives 0 at once, with no charge for a product that needs no work.
std::optional<Value> multiply(const Value& a, const Value& b, WorkBudget& budget)
{
    if (both_small(a, b)) {
        std::int64_t r;
        if (!__builtin_mul_overflow(a.small(), b.small(), &r))
            return Value::integer(r);
    }
    if (a.is_integer() && b.is_integer()) {
        if (a.sign() == 0 || b.sign() == 0)
            return Value::integer(0);
        // A product has bits(a) + bits(b) or one bit fewer.
        const std::size_t bits = a.bit_length() + b.bit_length();
        // The product is admitted at bits - 1, the smallest it can be, and checked_integer catches
        // the longer case. For example, 3 × 3 = 9 has 4 bits, while 2 × 2 = 4 has only 3.
        if (!admit_integer_work(bits - 1, (MULTIPLY_COST_FACTOR - 1) * bits, budget))
            return std::nullopt;
        return checked_integer(a.to_mpz() * b.to_mpz());
    }
    const auto operands = as_reals(a, b);
    if (!operands)
        return std::nullopt;
    return Value::real(operands->a * operands->b);
}

// Two integers are divided by integer_quotient into a double, and only a pair with a big member is
// charged, by their combined length. A double pair with a zero divisor gives no result rather than
// an infinity or NaN.
std::optional<Value> true_divide(const Value& a, const Value& b, WorkBudget& budget)
{
    if (a.is_integer() && b.is_integer()) {
        if (!a.is_small() || !b.is_small()) {
            const std::size_t bits = a.bit_length() + b.bit_length();
            if (!budget.charge(bits))
                return std::nullopt;
        }
        const auto q = integer_quotient(a, b);
        if (!q)
            return std::nullopt;
        return Value::real(*q);
    }
    const auto operands = as_reals(a, b);
    if (!operands || operands->b == 0.0)
        return std::nullopt;
    return Value::real(operands->a / operands->b);
}

std::optional<Value> floor_divide(const Value& a, const Value& b, WorkBudget& budget)
{
    if (a.is_integer() && b.is_integer())
        return integer_floor_divmod(a, b, DivPart::Quotient, budget);
    return real_floor_divmod(a, b, DivPart::Quotient);
}

std::optional<Value> remainder(const Value& a, const Value& b, WorkBudget& budget)
{
    if (a.is_integer() && b.is_integer())
        return integer_floor_divmod(a, b, DivPart::Remainder, budget);
    return real_floor_divmod(a, b, DivPart::Remainder);
}

// Worked through for -7.5 and 2: fmod gives -1.5 and div is -3. The signs differ, so mod becomes
// 0.5 and div -4, and -4 × 2 + 0.5 = -7.5.
std::optional<RealDivMod> real_divmod(double a, double b)
{
    if (b == 0.0)
        return std::nullopt;
    // fmod is exact, so the remainder carries no rounding error; the quotient
    // is then corrected so that q*b + m reproduces a as closely as doubles allow.
    double mod = std::fmod(a, b);
    double div = (a - mod) / b;
    if (mod != 0.0) {
        if ((b < 0) != (mod < 0)) {
            mod += b;
            div -= 1.0;
        }
    } else {
        // A zero remainder takes the divisor's sign: 6.0 and -3 give -0.0.
        mod = std::copysign(0.0, b);
    }
    double floor_div;
    // (a - mod) / b should be whole but may be off by rounding. Taking the floor and then rounding
    // up past one half snaps it to the nearest integer.
    if (div != 0.0) {
        floor_div = std::floor(div);
        if (div - floor_div > 0.5)
            floor_div += 1.0;
    } else {
        // A zero quotient keeps the sign a / b would have: 0.0 and -3 give -0.0.
        floor_div = std::copysign(0.0, a / b);
    }
    return RealDivMod{floor_div, mod};
}

// The order of the tests matters. y == 0 comes before a NaN x, so nan ** 0 is 1, and a NaN y with
// x == 1 still gives 1. A pole, a negative base with a fractional power and an overflow give no
// result instead of an infinity or NaN.
std::optional<double> real_power(double x, double y)
{
    if (y == 0.0)
        return 1.0;
    if (std::isnan(x))
        return x;
    if (std::isnan(y))
        return x == 1.0 ? 1.0 : y;
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax == 1.0)
            return 1.0;
        // 2 ** inf and 0.5 ** -inf are inf; 0.5 ** inf and 2 ** -inf are 0.
        if ((y > 0.0) == (ax > 1.0))
            return std::fabs(y);
        return 0.0;
    }
    // An infinite base keeps its sign only for odd integer powers: -inf ** 3 is -inf, -inf ** 2 is
    // inf, and -inf ** -3 is -0.0.
    if (std::isinf(x)) {
        const bool odd = is_odd_integer(y);
        if (x > 0.0)
            return y > 0.0 ? x : 0.0;
        if (y > 0.0)
            return odd ? x : -x;
        return odd ? -0.0 : 0.0;
    }
    // Only an odd integer power keeps the sign of zero: -0.0 ** 3 is -0.0, while -0.0 ** 2 and
    // -0.0 ** 0.5 are +0.0.
    if (x == 0.0) {
        if (y < 0.0)
            return std::nullopt;  // a pole: 0 to a negative power
        return is_odd_integer(y) ? x : 0.0;
    }
    // std::pow only ever sees a positive base, and the sign is put back after: -2 ** 3 computes 8
    // and returns -8.
    bool negate_result = false;
    if (x < 0.0) {
        if (y != std::floor(y))
            return std::nullopt;  // no real root of a negative number
        x = -x;
        negate_result = is_odd_integer(y);
    }
    if (x == 1.0)
        return negate_result ? -1.0 : 1.0;
    const double r = std::pow(x, y);
    if (std::isinf(r))
        return std::nullopt;  // overflow of finite operands; an underflow to zero is fine
    return negate_result ? -r : r;
}

// Only a non-negative integer power of an integer stays exact; 2 ** -1 goes through real_power and
// gives 0.5.
std::optional<Value> power(const Value& base, const Value& exponent, WorkBudget& budget)
{
    if (base.is_integer() && exponent.is_integer() && exponent.sign() >= 0)
        return integer_power(base, exponent, budget);
    const auto operands = as_reals(base, exponent);
    if (!operands)
        return std::nullopt;
    const auto r = real_power(operands->a, operands->b);
    if (!r)
        return std::nullopt;
    return Value::real(*r);
}

}  // namespace quillix::arith
