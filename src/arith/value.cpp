#include "arith/detail/value.h"

#include <mpfr.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace quillix::arith {

namespace {

// GMP's si and ui functions take a long, which is 64 bits on Linux but 32 on
// Windows; there, an int64 crosses into GMP as its magnitude's bytes.
constexpr bool LONG_HOLDS_INT64 = sizeof(long) >= sizeof(std::int64_t);

constexpr int DOUBLE_MAX_EXP = 1024;  // every finite double is below 2^1024
constexpr int DOUBLE_MIN_NORMAL_EXP = -1021;  // smallest normal is 2^-1022 = 0.5 * 2^-1021
constexpr int DOUBLE_SUBNORMAL_SHIFT = 1074;  // the smallest subnormal is 2^-1074

std::uint64_t magnitude(std::int64_t v)
{
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

mpz_class mpz_of(std::int64_t v)
{
    if constexpr (LONG_HOLDS_INT64) {
        return mpz_class(static_cast<long>(v));
    } else {
        const std::uint64_t m = magnitude(v);
        mpz_class r;
        mpz_import(r.get_mpz_t(), 1, -1, sizeof m, 0, 0, &m);
        if (v < 0)
            mpz_neg(r.get_mpz_t(), r.get_mpz_t());
        return r;
    }
}

// The value of z when it fits in int64, -2^63 included.
std::optional<std::int64_t> int64_of(const mpz_class& z)
{
    if constexpr (LONG_HOLDS_INT64) {
        if (!mpz_fits_slong_p(z.get_mpz_t()))
            return std::nullopt;
        return static_cast<std::int64_t>(mpz_get_si(z.get_mpz_t()));
    } else {
        if (mpz_sizeinbase(z.get_mpz_t(), 2) > 64)
            return std::nullopt;
        std::uint64_t m = 0;
        mpz_export(&m, nullptr, -1, sizeof m, 0, 0, z.get_mpz_t());
        constexpr std::uint64_t INT64_MIN_MAGNITUDE = std::uint64_t{1} << 63;
        if (mpz_sgn(z.get_mpz_t()) < 0) {
            if (m > INT64_MIN_MAGNITUDE)
                return std::nullopt;
            return static_cast<std::int64_t>(std::uint64_t{0} - m);
        }
        if (m >= INT64_MIN_MAGNITUDE)
            return std::nullopt;
        return static_cast<std::int64_t>(m);
    }
}

}  // namespace

Value Value::integer(std::int64_t v)
{
    Value r;
    r.kind_ = Kind::SmallInt;
    r.small_ = v;
    return r;
}

Value Value::integer(mpz_class v)
{
    if (const auto small = int64_of(v))
        return integer(*small);
    Value r;
    r.kind_ = Kind::BigInt;
    r.big_ = std::make_shared<const mpz_class>(std::move(v));
    return r;
}

Value Value::real(double v)
{
    Value r;
    r.kind_ = Kind::Real;
    r.real_ = v;
    return r;
}

mpz_class Value::to_mpz() const
{
    if (kind_ == Kind::SmallInt)
        return mpz_of(small_);
    return *big_;
}

int Value::sign() const
{
    if (kind_ == Kind::SmallInt)
        return (small_ > 0) - (small_ < 0);
    return mpz_sgn(big_->get_mpz_t());
}

std::size_t Value::bit_length() const
{
    if (kind_ == Kind::SmallInt)
        return static_cast<std::size_t>(std::bit_width(magnitude(small_)));
    return mpz_sizeinbase(big_->get_mpz_t(), 2);
}

std::optional<double> to_double(const mpz_class& v)
{
    const std::size_t bits = mpz_sizeinbase(v.get_mpz_t(), 2);
    if (bits <= 53)
        return mpz_get_d(v.get_mpz_t());  // exact
    if (bits > DOUBLE_MAX_EXP)
        return std::nullopt;
    // mpz_get_d truncates; MPFR rounds to nearest with ties to even.
    MPFR_DECL_INIT(rounded, 53);
    mpfr_set_z(rounded, v.get_mpz_t(), MPFR_RNDN);
    if (mpfr_get_exp(rounded) > DOUBLE_MAX_EXP)
        return std::nullopt;  // rounded up to 2^1024: no double
    return mpfr_get_d(rounded, MPFR_RNDN);
}

std::optional<double> integer_quotient(const Value& a, const Value& b)
{
    if (b.sign() == 0)
        return std::nullopt;
    const bool negative = (a.sign() < 0) != (b.sign() < 0);
    if (a.sign() == 0)
        return negative ? -0.0 : 0.0;

    constexpr std::uint64_t EXACT_LIMIT = std::uint64_t{1} << 53;
    if (a.is_small() && b.is_small() && magnitude(a.small()) <= EXACT_LIMIT && magnitude(b.small()) <= EXACT_LIMIT) {
        // Both operands are exact doubles, so IEEE division rounds the exact quotient once.
        return static_cast<double>(a.small()) / static_cast<double>(b.small());
    }

    const mpz_class num = a.to_mpz();
    const mpz_class den = b.to_mpz();
    const auto a_bits = static_cast<mpfr_prec_t>(std::max<std::size_t>(a.bit_length(), MPFR_PREC_MIN));
    const auto b_bits = static_cast<mpfr_prec_t>(std::max<std::size_t>(b.bit_length(), MPFR_PREC_MIN));
    mpfr_t x, y;
    mpfr_init2(x, a_bits);
    mpfr_init2(y, b_bits);
    mpfr_set_z(x, num.get_mpz_t(), MPFR_RNDN);  // exact: the precision holds every bit
    mpfr_set_z(y, den.get_mpz_t(), MPFR_RNDN);
    MPFR_DECL_INIT(q, 53);
    mpfr_div(q, x, y, MPFR_RNDN);
    mpfr_clear(x);
    mpfr_clear(y);

    const mpfr_exp_t exp = mpfr_get_exp(q);
    if (exp > DOUBLE_MAX_EXP)
        return std::nullopt;
    if (exp >= DOUBLE_MIN_NORMAL_EXP)
        return mpfr_get_d(q, MPFR_RNDN);  // at least 2^-1022: the 53-bit rounding is the answer

    // Subnormal range: the grid is 2^-1074 whatever the exponent, so round
    // |a| * 2^1074 / |b| to an integer, ties to even, and scale back. Rounding
    // straight from the exact operands avoids a double rounding.
    mpz_class n = abs(num);
    mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), DOUBLE_SUBNORMAL_SHIFT);
    const mpz_class quotient = divide_half_even(n, abs(den));
    // The exact quotient is below 2^-1022, so quotient <= 2^52, so the conversion and the scaling are exact.
    const double magnitude_value = std::ldexp(mpz_get_d(quotient.get_mpz_t()), -DOUBLE_SUBNORMAL_SHIFT);
    return negative ? -magnitude_value : magnitude_value;
}

mpz_class divide_half_even(const mpz_class& num, const mpz_class& den)
{
    mpz_class q, r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
    r *= 2;
    const int half = cmp(r, den);
    if (half > 0 || (half == 0 && mpz_odd_p(q.get_mpz_t())))
        ++q;
    return q;
}

Value integer_from_double(double d)
{
    if (std::fabs(d) < 9.2233720368547758e18)  // 2^63: fits an int64 exactly
        return Value::integer(static_cast<std::int64_t>(d));
    mpz_class z;
    mpz_set_d(z.get_mpz_t(), d);  // exact for an integral double
    return Value::integer(std::move(z));
}

int compare_exact(const Value& a, const Value& b)
{
    auto cmp_int_real = [](const Value& i, double d) {
        if (i.is_small())
            return mpz_cmp_d(mpz_of(i.small()).get_mpz_t(), d);
        return mpz_cmp_d(i.big().get_mpz_t(), d);  // exact, infinities included
    };
    auto sgn = [](int c) { return (c > 0) - (c < 0); };
    if (a.is_real() && b.is_real())
        return (a.real() > b.real()) - (a.real() < b.real());
    if (a.is_integer() && b.is_integer()) {
        if (a.is_small() && b.is_small())
            return (a.small() > b.small()) - (a.small() < b.small());
        return sgn(cmp(a.to_mpz(), b.to_mpz()));
    }
    if (a.is_integer())
        return sgn(cmp_int_real(a, b.real()));
    return -sgn(cmp_int_real(b, a.real()));
}

}  // namespace quillix::arith
