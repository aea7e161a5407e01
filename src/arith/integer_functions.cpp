#include "arith/detail/integer_functions.h"

#include "arith/detail/ops.h"
#include "arith/detail/real_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace quillix::arith {

namespace {

using Args = std::span<const Value>;
using Outcome = std::optional<Value>;

constexpr double LN2 = std::numbers::ln2;

// n! has more than MAX_INTEGER_BITS bits from n = 68,000 on; anything past this
// bound is refused before lgamma is even asked.
constexpr std::int64_t FACTORIAL_ARGUMENT_LIMIT = 200'000;
static_assert(FACTORIAL_ARGUMENT_LIMIT <= 0x7FFF'FFFF, "GMP takes it as a long, 32 bits on Windows");

// Up to this n (well inside the exact doubles) the difference of two lgamma
// values predicts a result size to a small fraction of a bit.
constexpr double LGAMMA_EXACT_LIMIT = 1e12;

// mpz_bin_uiui (prime sieving) wins when k is a sizeable share of n; mpz_bin_ui
// (a running product) wins when k is small against n. The share is measured.
constexpr unsigned long BINOMIAL_SIEVE_SHARE = 12;

bool is_nan(const Value& v)
{
    return v.is_real() && std::isnan(v.real());
}

bool all_integers(Args args)
{
    return std::all_of(args.begin(), args.end(), [](const Value& v) { return v.is_integer(); });
}

Outcome modular_pow(Args args, WorkBudget& budget)
{
    if (!all_integers(args))
        return std::nullopt;
    const Value& modulus_value = args[2];
    if (modulus_value.sign() == 0)
        return std::nullopt;
    const mpz_class modulus = abs(modulus_value.to_mpz());
    if (modulus == 1)
        return Value::integer(0);

    const Value& exponent_value = args[1];
    std::uint64_t units = args[0].bit_length() > FREE_BITS ? DIVISION_UNITS_PER_DIVIDEND_BIT * args[0].bit_length() : 0;
    units += static_cast<std::uint64_t>(std::max<std::size_t>(exponent_value.bit_length(), 1)) *
        modular_step_units(modulus_value.bit_length());
    if (exponent_value.sign() < 0)
        units += gcd_units(modulus_value.bit_length(), modulus_value.bit_length());
    if (units > 0 && !budget.charge(units))
        return std::nullopt;

    mpz_class base;
    mpz_mod(base.get_mpz_t(), args[0].to_mpz().get_mpz_t(), modulus.get_mpz_t());
    mpz_class exponent = exponent_value.to_mpz();
    if (exponent < 0) {
        if (mpz_invert(base.get_mpz_t(), base.get_mpz_t(), modulus.get_mpz_t()) == 0)
            return std::nullopt;
        exponent = -exponent;
    }
    mpz_class r;
    mpz_powm(r.get_mpz_t(), base.get_mpz_t(), exponent.get_mpz_t(), modulus.get_mpz_t());
    // Like "%", a nonzero result takes the sign of the modulus.
    if (modulus_value.sign() < 0 && r != 0)
        r -= modulus;
    return Value::integer(std::move(r));
}

// Refuses a result whose predicted size (accurate to a bit or two) is beyond
// the integer bound, and charges its cost before the work is done.
bool admit_predicted(double predicted_bits, std::uint64_t cost_factor, WorkBudget& budget)
{
    if (!(predicted_bits <= static_cast<double>(MAX_INTEGER_BITS) + 2.0))
        return false;
    const auto bits = static_cast<std::size_t>(std::max(predicted_bits, 1.0));
    if (bits <= FREE_BITS)
        return true;
    return admit_integer_work(std::min(bits, MAX_INTEGER_BITS), cost_factor * bits, budget);
}

Outcome bounded_integer(mpz_class r)
{
    if (mpz_sizeinbase(r.get_mpz_t(), 2) > MAX_INTEGER_BITS)
        return std::nullopt;
    return Value::integer(std::move(r));
}

// ln(n! / (n-k)!), the log of the falling factorial, for 0 < k <= n.
double ln_falling_factorial(const mpz_class& n, unsigned long k)
{
    const auto n_double = to_double(n);
    if (n_double && *n_double <= LGAMMA_EXACT_LIMIT)
        return std::lgamma(*n_double + 1.0) - std::lgamma(*n_double - static_cast<double>(k) + 1.0);
    // n is huge and k (at most a million here) tiny beside it: the product of
    // k factors near n, taken at their midpoint.
    const double ln_n = *logarithm(Value::integer(n), LogBase::Natural);
    const double correction = n_double ? std::log1p(-(static_cast<double>(k) - 1.0) / 2.0 / *n_double) : 0.0;
    return static_cast<double>(k) * (ln_n + correction);
}

bool binomial_by_sieve(const mpz_class& n, unsigned long k)
{
    return mpz_fits_ulong_p(n.get_mpz_t()) && k * BINOMIAL_SIEVE_SHARE >= mpz_get_ui(n.get_mpz_t());
}

// C(n, k) for 0 <= k <= n, k already replaced by min(k, n - k) and below MAX_INTEGER_BITS.
mpz_class binomial(const mpz_class& n, unsigned long k)
{
    mpz_class r;
    if (binomial_by_sieve(n, k))
        mpz_bin_uiui(r.get_mpz_t(), mpz_get_ui(n.get_mpz_t()), k);
    else
        mpz_bin_ui(r.get_mpz_t(), n.get_mpz_t(), k);
    return r;
}

// Units per bit of result of binomial(n, k), by the algorithm binomial() takes.
std::uint64_t binomial_cost_factor(const mpz_class& n, unsigned long k)
{
    if (binomial_by_sieve(n, k))
        return BINOMIAL_SIEVE_COST_FACTOR;
    return binomial_product_cost_factor(k);
}

Outcome factorial_of(const Value& n, WorkBudget& budget)
{
    if (n.sign() < 0)
        return std::nullopt;
    if (!n.is_small() || n.small() > FACTORIAL_ARGUMENT_LIMIT)
        return std::nullopt;
    const auto count = static_cast<unsigned long>(n.small());
    const double predicted = std::lgamma(static_cast<double>(count) + 1.0) / LN2 + 1.0;
    if (!admit_predicted(predicted, FACTORIAL_COST_FACTOR, budget))
        return std::nullopt;
    mpz_class r;
    mpz_fac_ui(r.get_mpz_t(), count);
    return bounded_integer(std::move(r));
}

}  // namespace

Outcome abs_fn(Args args, WorkBudget& /*budget*/)
{
    const Value& x = args[0];
    if (x.is_real())
        return Value::real(std::fabs(x.real()));
    return x.sign() < 0 ? negate(x) : x;
}

// The first argument is kept until a later one compares strictly beyond it;
// a comparison involving NaN is false, so NaN neither wins nor is displaced.
template <int Direction>
Outcome choose_fn(Args args, WorkBudget& /*budget*/)
{
    std::size_t chosen = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (is_nan(args[i]) || is_nan(args[chosen]))
            continue;
        if (compare_exact(args[i], args[chosen]) == Direction)
            chosen = i;
    }
    return args[chosen];
}

template Outcome choose_fn<1>(Args args, WorkBudget& budget);
template Outcome choose_fn<-1>(Args args, WorkBudget& budget);

Outcome pow_fn(Args args, WorkBudget& budget)
{
    if (args.size() == 2)
        return power(args[0], args[1], budget);
    return modular_pow(args, budget);
}

Outcome factorial_fn(Args args, WorkBudget& budget)
{
    if (!args[0].is_integer())
        return std::nullopt;
    return factorial_of(args[0], budget);
}

Outcome comb_fn(Args args, WorkBudget& budget)
{
    if (!all_integers(args) || args[0].sign() < 0 || args[1].sign() < 0)
        return std::nullopt;
    const mpz_class n = args[0].to_mpz();
    mpz_class k = args[1].to_mpz();
    if (k > n)
        return Value::integer(0);
    const mpz_class complement = n - k;
    if (complement < k)
        k = complement;
    if (k == 0)
        return Value::integer(1);
    // With k <= n/2, C(n, k) >= 2^k: a larger k is refused unseen.
    if (k > static_cast<unsigned long>(MAX_INTEGER_BITS))
        return std::nullopt;
    const unsigned long count = mpz_get_ui(k.get_mpz_t());
    const double predicted =
        (ln_falling_factorial(n, count) - std::lgamma(static_cast<double>(count) + 1.0)) / LN2 + 1.0;
    if (!admit_predicted(predicted, binomial_cost_factor(n, count), budget))
        return std::nullopt;
    return bounded_integer(binomial(n, count));
}

Outcome perm_fn(Args args, WorkBudget& budget)
{
    if (!all_integers(args))
        return std::nullopt;
    if (args.size() == 1)
        return factorial_of(args[0], budget);
    if (args[0].sign() < 0 || args[1].sign() < 0)
        return std::nullopt;
    const mpz_class n = args[0].to_mpz();
    const mpz_class k = args[1].to_mpz();
    if (k > n)
        return Value::integer(0);
    if (k == 0)
        return Value::integer(1);
    // perm(n, k) >= k!, which passes the bound long before k reaches this.
    if (k > static_cast<long>(FACTORIAL_ARGUMENT_LIMIT))
        return std::nullopt;
    const unsigned long count = mpz_get_ui(k.get_mpz_t());
    const double predicted = ln_falling_factorial(n, count) / LN2 + 1.0;
    // n! / (n-k)! = C(n, k) * k!, both of which GMP computes quickly.
    const mpz_class complement = n - k;
    const unsigned long smaller = complement < k ? mpz_get_ui(complement.get_mpz_t()) : count;
    const std::uint64_t cost_factor = binomial_cost_factor(n, smaller) + FACTORIAL_COST_FACTOR + MULTIPLY_COST_FACTOR;
    if (!admit_predicted(predicted, cost_factor, budget))
        return std::nullopt;
    mpz_class factorial;
    mpz_fac_ui(factorial.get_mpz_t(), count);
    return bounded_integer(binomial(n, smaller) * factorial);
}

Outcome isqrt_fn(Args args, WorkBudget& budget)
{
    const Value& n = args[0];
    if (!n.is_integer() || n.sign() < 0)
        return std::nullopt;
    const std::size_t bits = n.bit_length();
    if (bits > FREE_BITS && !admit_integer_work(bits / 2 + 1, ISQRT_COST_FACTOR * bits, budget))
        return std::nullopt;
    mpz_class r;
    mpz_sqrt(r.get_mpz_t(), n.to_mpz().get_mpz_t());
    return Value::integer(std::move(r));
}

Outcome gcd_fn(Args args, WorkBudget& budget)
{
    if (!all_integers(args))
        return std::nullopt;
    mpz_class r = 0;
    for (const Value& a : args) {
        const std::size_t a_bits = a.bit_length();
        const std::size_t r_bits = mpz_sizeinbase(r.get_mpz_t(), 2);
        const std::uint64_t units = gcd_units(std::max(a_bits, r_bits), std::min(a_bits, r_bits));
        if (units > 0 && !budget.charge(units))
            return std::nullopt;
        mpz_gcd(r.get_mpz_t(), r.get_mpz_t(), a.to_mpz().get_mpz_t());
    }
    return Value::integer(std::move(r));
}

Outcome lcm_fn(Args args, WorkBudget& budget)
{
    if (!all_integers(args))
        return std::nullopt;
    if (std::any_of(args.begin(), args.end(), [](const Value& v) { return v.sign() == 0; }))
        return Value::integer(0);
    mpz_class r = 1;
    for (const Value& arg : args) {
        const mpz_class a = abs(arg.to_mpz());
        const std::size_t a_bits = mpz_sizeinbase(a.get_mpz_t(), 2);
        const std::size_t r_bits = mpz_sizeinbase(r.get_mpz_t(), 2);
        const std::uint64_t units = gcd_units(std::max(a_bits, r_bits), std::min(a_bits, r_bits));
        if (units > 0 && !budget.charge(units))
            return std::nullopt;
        mpz_class g;
        mpz_gcd(g.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t());
        mpz_divexact(r.get_mpz_t(), r.get_mpz_t(), g.get_mpz_t());
        // The product of r / g and a has this many bits, or one fewer.
        const std::size_t product_bits = mpz_sizeinbase(r.get_mpz_t(), 2) + mpz_sizeinbase(a.get_mpz_t(), 2);
        if (product_bits > FREE_BITS &&
            !admit_integer_work(product_bits - 1, (MULTIPLY_COST_FACTOR - 1) * product_bits, budget))
            return std::nullopt;
        r *= a;
    }
    return bounded_integer(std::move(r));
}

}  // namespace quillix::arith
