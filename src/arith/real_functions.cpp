#include "arith/detail/real_functions.h"

#include <mpfr.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <vector>

namespace quillix::arith {

namespace {

using Args = std::span<const Value>;
using Outcome = std::optional<Value>;

// ldexp takes an int; any exponent beyond this overflows or underflows every
// nonzero finite double, so a larger one can be clamped without changing the result.
constexpr std::int64_t LDEXP_EXPONENT_LIMIT = 4'000;

double plain_log(double x, LogBase base)
{
    switch (base) {
    case LogBase::Two:
        return std::log2(x);
    case LogBase::Ten:
        return std::log10(x);
    case LogBase::Natural:
        break;
    }
    return std::log(x);
}

}  // namespace

Outcome real_outcome(double result, bool finite_arguments)
{
    if (std::isnan(result))
        return std::nullopt;
    if (std::isinf(result) && finite_arguments)
        return std::nullopt;
    return Value::real(result);
}

Outcome degrees_fn(Args args, WorkBudget& /*budget*/)
{
    // An overflow to infinity is the value here, not a failure.
    const auto x = to_double(args[0]);
    if (!x)
        return std::nullopt;
    return Value::real(*x * RADIANS_TO_DEGREES);
}

Outcome nextafter_fn(Args args, WorkBudget& /*budget*/)
{
    const auto x = to_double(args[0]);
    const auto y = to_double(args[1]);
    if (!x || !y)
        return std::nullopt;
    return Value::real(std::nextafter(*x, *y));  // NaN in gives NaN; DBL_MAX may step to infinity
}

Outcome copysign_fn(Args args, WorkBudget& /*budget*/)
{
    const auto x = to_double(args[0]);
    const auto y = to_double(args[1]);
    if (!x || !y)
        return std::nullopt;
    return Value::real(std::copysign(*x, *y));
}

Outcome fabs_fn(Args args, WorkBudget& /*budget*/)
{
    const auto x = to_double(args[0]);
    if (!x)
        return std::nullopt;
    return Value::real(std::fabs(*x));
}

Outcome ulp_fn(Args args, WorkBudget& /*budget*/)
{
    const auto x = to_double(args[0]);
    if (!x)
        return std::nullopt;
    const double magnitude = std::fabs(*x);
    if (!std::isfinite(magnitude))
        return Value::real(magnitude);
    if (magnitude == DBL_MAX)
        return Value::real(magnitude - std::nextafter(magnitude, 0.0));
    return Value::real(std::nextafter(magnitude, INF) - magnitude);
}

Outcome ldexp_fn(Args args, WorkBudget& /*budget*/)
{
    if (!args[1].is_integer())
        return std::nullopt;
    const auto x = to_double(args[0]);
    if (!x)
        return std::nullopt;
    if (*x == 0.0 || !std::isfinite(*x))
        return Value::real(*x);
    std::int64_t exponent;
    if (args[1].is_small())
        exponent = std::clamp(args[1].small(), -LDEXP_EXPONENT_LIMIT, LDEXP_EXPONENT_LIMIT);
    else
        exponent = args[1].sign() > 0 ? LDEXP_EXPONENT_LIMIT : -LDEXP_EXPONENT_LIMIT;
    return real_outcome(std::ldexp(*x, static_cast<int>(exponent)), true);
}

Outcome isclose_fn(Args args, WorkBudget& /*budget*/)
{
    constexpr double RELATIVE_TOLERANCE = 1e-09;
    const auto a = to_double(args[0]);
    const auto b = to_double(args[1]);
    if (!a || !b)
        return std::nullopt;
    if (*a == *b)
        return Value::integer(1);
    if (std::isinf(*a) || std::isinf(*b))
        return Value::integer(0);
    // NaN fails every comparison below, so it is close to nothing.
    const double difference = std::fabs(*b - *a);
    const bool close =
        difference <= RELATIVE_TOLERANCE * std::fabs(*b) || difference <= RELATIVE_TOLERANCE * std::fabs(*a);
    return Value::integer(close ? 1 : 0);
}

std::optional<double> logarithm(const Value& x, LogBase base)
{
    if (x.is_integer()) {
        if (x.sign() <= 0)
            return std::nullopt;
        if (const auto d = to_double(x))
            return plain_log(*d, base);
        MPFR_DECL_INIT(rounded, 53);
        mpfr_set_z(rounded, x.big().get_mpz_t(), MPFR_RNDN);
        long exponent = 0;
        const double mantissa = mpfr_get_d_2exp(&exponent, rounded, MPFR_RNDN);
        return plain_log(mantissa, base) + plain_log(2.0, base) * static_cast<double>(exponent);
    }
    const double d = x.real();
    if (std::isnan(d))
        return d;
    if (d <= 0.0)
        return std::nullopt;
    return plain_log(d, base);
}

template <LogBase Base>
Outcome log_base_fn(Args args, WorkBudget& /*budget*/)
{
    const auto r = logarithm(args[0], Base);
    if (!r)
        return std::nullopt;
    return Value::real(*r);
}

template Outcome log_base_fn<LogBase::Two>(Args args, WorkBudget& budget);
template Outcome log_base_fn<LogBase::Ten>(Args args, WorkBudget& budget);

Outcome log_fn(Args args, WorkBudget& /*budget*/)
{
    const auto numerator = logarithm(args[0], LogBase::Natural);
    if (!numerator)
        return std::nullopt;
    if (args.size() == 1)
        return Value::real(*numerator);
    const auto denominator = logarithm(args[1], LogBase::Natural);
    // Base 1 divides by zero, whatever x is (even NaN).
    if (!denominator || *denominator == 0.0)
        return std::nullopt;
    if (std::isnan(*numerator) || std::isnan(*denominator))
        return Value::real(NAN_VALUE);
    // ln x / ln b cannot overflow (|ln b| >= 2^-53 once b != 1), so an infinity
    // comes only from an infinite x; inf/inf is a domain error.
    return real_outcome(*numerator / *denominator, std::isfinite(*numerator) && std::isfinite(*denominator));
}

Outcome hypot_fn(Args args, WorkBudget& /*budget*/)
{
    std::vector<double> values;
    values.reserve(args.size());
    bool any_infinite = false;
    bool any_nan = false;
    double largest = 0.0;
    for (const Value& arg : args) {
        const auto d = to_double(arg);
        if (!d)
            return std::nullopt;
        if (std::isinf(*d))
            any_infinite = true;
        else if (std::isnan(*d))
            any_nan = true;
        else
            largest = std::max(largest, std::fabs(*d));
        values.push_back(*d);
    }
    if (any_infinite)
        return Value::real(INF);
    if (any_nan)
        return Value::real(NAN_VALUE);
    if (values.empty() || largest == 0.0)
        return Value::real(0.0);
    if (values.size() == 1)
        return Value::real(std::fabs(values[0]));
    if (values.size() == 2)
        return Value::real(std::hypot(values[0], values[1]));

    // Scaling by a power of two near the largest magnitude is exact and keeps
    // every square in [0, 1): no intermediate overflow or underflow that matters.
    // The squares are summed with their rounding errors (fma) and the root gets
    // one Newton correction, which keeps the norm within an ulp.
    int scale = 0;
    std::frexp(largest, &scale);
    double sum = 0.0;
    double compensation = 0.0;
    for (const double v : values) {
        const double x = std::ldexp(v, -scale);
        const double square = x * x;
        compensation += std::fma(x, x, -square);
        const double total = sum + square;
        const double recovered = total - sum;
        compensation += (sum - (total - recovered)) + (square - recovered);
        sum = total;
    }
    double root = std::sqrt(sum);
    const double residual = std::fma(-root, root, sum) + compensation;
    root += residual / (2.0 * root);
    return Value::real(std::ldexp(root, scale));  // a norm past the doubles is infinity
}

}  // namespace quillix::arith
