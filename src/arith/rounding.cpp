#include "arith/detail/rounding.h"

#include <cstdint>

namespace quillix::arith {

namespace {

using Args = std::span<const Value>;
using Outcome = std::optional<Value>;

// A decimal place past 323 cannot move any double: the finest double spacing,
// 2^-1074, is more than twice 10^-324. Before -308 every double rounds to zero.
constexpr std::int64_t ROUND_DIGITS_MAX = 323;
constexpr std::int64_t ROUND_DIGITS_MIN = -308;

// The nearest integral double, ties to even, independent of the FPU rounding mode.
double round_half_even(double d)
{
    double below = std::floor(d);
    const double excess = d - below;  // exact
    if (excess > 0.5 || (excess == 0.5 && std::fmod(below, 2.0) != 0.0))
        below += 1.0;
    return below;
}

mpz_class power_of_ten(unsigned long exponent)
{
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, exponent);
    return r;
}

Outcome round_integer(const Value& x, const Value& places, WorkBudget& budget)
{
    if (places.sign() >= 0 || x.sign() == 0)
        return x;
    // |x| below 10^(places-1) rounds to 0 whatever the tie rule; this also
    // keeps an absurd -places from building an absurd power of ten.
    const mpz_class magnitude = abs(x.to_mpz());
    const std::size_t digits = mpz_sizeinbase(magnitude.get_mpz_t(), 10);  // exact or one more
    if (!places.is_small() || places.small() < -static_cast<std::int64_t>(digits))
        return Value::integer(0);
    const auto exponent = static_cast<unsigned long>(-places.small());
    const std::size_t bits = x.bit_length();
    if (bits > FREE_BITS && !budget.charge(DIVISION_UNITS_PER_DIVIDEND_BIT * bits))
        return std::nullopt;
    const mpz_class unit = power_of_ten(exponent);
    mpz_class r = divide_half_even(x.to_mpz(), unit) * unit;
    if (mpz_sizeinbase(r.get_mpz_t(), 2) > MAX_INTEGER_BITS)
        return std::nullopt;
    return Value::integer(std::move(r));
}

// The exact binary value of x rounded at the given decimal place, ties to
// even, then the double nearest to that decimal. Zero keeps the sign of x.
std::optional<double> round_real(double x, const Value& places)
{
    if (x == 0.0)
        return x;
    if (!places.is_small() || places.small() > ROUND_DIGITS_MAX)
        return places.sign() > 0 ? x : std::copysign(0.0, x);
    const std::int64_t n = places.small();
    if (n < ROUND_DIGITS_MIN)
        return std::copysign(0.0, x);

    // x = mantissa * 2^exponent with an integral mantissa of at most 53 bits.
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const mpz_class mantissa(std::ldexp(fraction, 53));
    exponent -= 53;
    mpz_class num = mantissa;
    mpz_class den = 1;
    if (exponent >= 0)
        mpz_mul_2exp(num.get_mpz_t(), num.get_mpz_t(), static_cast<mp_bitcnt_t>(exponent));
    else
        mpz_mul_2exp(den.get_mpz_t(), den.get_mpz_t(), static_cast<mp_bitcnt_t>(-exponent));
    const mpz_class scale = power_of_ten(static_cast<unsigned long>(n >= 0 ? n : -n));
    if (n >= 0)
        num *= scale;
    else
        den *= scale;
    const mpz_class rounded = divide_half_even(num, den);
    if (rounded == 0)
        return std::copysign(0.0, x);

    std::optional<double> magnitude;
    if (n >= 0)
        magnitude = integer_quotient(Value::integer(rounded), Value::integer(scale));
    else
        magnitude = to_double(mpz_class(rounded * scale));
    if (!magnitude)
        return std::nullopt;  // rounded beyond the largest double
    return std::copysign(*magnitude, x);
}

}  // namespace

Outcome round_fn(Args args, WorkBudget& budget)
{
    const Value& x = args[0];
    if (args.size() == 1) {
        if (x.is_integer())
            return x;
        if (!std::isfinite(x.real()))
            return std::nullopt;
        return integer_from_double(round_half_even(x.real()));
    }
    const Value& places = args[1];
    if (!places.is_integer())
        return std::nullopt;
    if (x.is_integer())
        return round_integer(x, places, budget);
    if (!std::isfinite(x.real()))
        return x;
    const auto r = round_real(x.real(), places);
    if (!r)
        return std::nullopt;
    return Value::real(*r);
}

}  // namespace quillix::arith
