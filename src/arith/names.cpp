/*
 * Maps each name an expression may use to either a constant or a function with its allowed
 * argument counts, all held in one table that is checked at compile time for order and size.
 * find_name looks a name up by binary search and returns a pointer into the table, or null if the
 * name is not there. call_function takes such an entry, refuses constants and calls with the wrong
 * number of arguments, and otherwise runs the function with the shared work budget. Five names
 * (dist, frexp, fsum, modf and prod) point to always_fails, so they are found as known names yet
 * never give a result.
 */
#include "arith/detail/names.h"

#include "arith/detail/integer_functions.h"
#include "arith/detail/real_functions.h"
#include "arith/detail/rounding.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace quillix::arith {

namespace {

using Args = std::span<const Value>;
using Outcome = std::optional<Value>;

// Gives no result for any arguments, so a call to one of its names fails the same way as a call
// with the wrong arguments.
Outcome always_fails(Args /*args*/, WorkBudget& /*budget*/)
{
    return std::nullopt;
}

// A constant has no function and zero argument bounds; call_function refuses it on is_constant
// before the bounds are ever looked at.
constexpr NameEntry constant_entry(std::string_view name, double value)
{
    return NameEntry{name, true, value, nullptr, 0, 0};
}

constexpr NameEntry function_entry(std::string_view name, NameFunction f, int min_args, int max_args)
{
    return NameEntry{name, false, 0.0, f, min_args, max_args};
}

// Marks a max_args with no upper limit. call_function tests for it before comparing, because -1
// taken as a real maximum would reject every call.
constexpr int UNBOUNDED = -1;

// Sorted by name for the binary search in find_name (checked below).
constexpr NameEntry NAME_TABLE[] = {
    function_entry("abs", abs_fn, 1, 1),
    function_entry("acos", real_unary<[](double x) { return std::acos(x); }>, 1, 1),
    function_entry("acosh", real_unary<[](double x) { return std::acosh(x); }>, 1, 1),
    function_entry("asin", real_unary<[](double x) { return std::asin(x); }>, 1, 1),
    function_entry("asinh", real_unary<[](double x) { return std::asinh(x); }>, 1, 1),
    function_entry("atan", real_unary<[](double x) { return std::atan(x); }>, 1, 1),
    function_entry("atan2", real_binary<[](double y, double x) { return std::atan2(y, x); }>, 2, 2),
    function_entry("atanh", real_unary<[](double x) { return std::atanh(x); }>, 1, 1),
    function_entry("ceil", integral_fn<[](double x) { return std::ceil(x); }>, 1, 1),
    function_entry("comb", comb_fn, 2, 2),
    function_entry("copysign", copysign_fn, 2, 2),
    function_entry("cos", real_unary<[](double x) { return std::cos(x); }>, 1, 1),
    function_entry("cosh", real_unary<[](double x) { return std::cosh(x); }>, 1, 1),
    function_entry("degrees", degrees_fn, 1, 1),
    function_entry("dist", always_fails, 2, 2),
    constant_entry("e", std::numbers::e),
    function_entry("erf", real_unary<[](double x) { return std::erf(x); }>, 1, 1),
    function_entry("erfc", real_unary<[](double x) { return std::erfc(x); }>, 1, 1),
    function_entry("exp", real_unary<[](double x) { return std::exp(x); }>, 1, 1),
    function_entry("expm1", real_unary<[](double x) { return std::expm1(x); }>, 1, 1),
    function_entry("fabs", fabs_fn, 1, 1),
    function_entry("factorial", factorial_fn, 1, 1),
    function_entry("floor", integral_fn<[](double x) { return std::floor(x); }>, 1, 1),
    function_entry("fmod", real_binary<[](double x, double y) { return std::fmod(x, y); }>, 2, 2),
    function_entry("frexp", always_fails, 1, 1),
    function_entry("fsum", always_fails, 1, 1),
    function_entry("gamma", real_unary<[](double x) { return std::tgamma(x); }>, 1, 1),
    function_entry("gcd", gcd_fn, 0, UNBOUNDED),
    function_entry("hypot", hypot_fn, 0, UNBOUNDED),
    constant_entry("inf", INF),
    function_entry("isclose", isclose_fn, 2, 2),
    function_entry("isfinite", real_test<[](double x) { return std::isfinite(x); }>, 1, 1),
    function_entry("isinf", real_test<[](double x) { return std::isinf(x); }>, 1, 1),
    function_entry("isnan", real_test<[](double x) { return std::isnan(x); }>, 1, 1),
    function_entry("isqrt", isqrt_fn, 1, 1),
    function_entry("lcm", lcm_fn, 0, UNBOUNDED),
    function_entry("ldexp", ldexp_fn, 2, 2),
    // lgamma is +inf at the poles 0, -1, -2, ..., which the finite-argument rule refuses.
    function_entry("lgamma", real_unary<[](double x) { return std::lgamma(x); }>, 1, 1),
    function_entry("log", log_fn, 1, 2),
    function_entry("log10", log_base_fn<LogBase::Ten>, 1, 1),
    function_entry("log1p", real_unary<[](double x) { return std::log1p(x); }>, 1, 1),
    function_entry("log2", log_base_fn<LogBase::Two>, 1, 1),
    function_entry("max", choose_fn<1>, 2, UNBOUNDED),
    function_entry("min", choose_fn<-1>, 2, UNBOUNDED),
    function_entry("modf", always_fails, 1, 1),
    constant_entry("nan", NAN_VALUE),
    function_entry("nextafter", nextafter_fn, 2, 2),
    function_entry("perm", perm_fn, 1, 2),
    constant_entry("pi", std::numbers::pi),
    function_entry("pow", pow_fn, 2, 3),
    function_entry("prod", always_fails, 1, 1),
    function_entry("radians", real_unary<[](double x) { return x * DEGREES_TO_RADIANS; }>, 1, 1),
    function_entry("remainder", real_binary<[](double x, double y) { return std::remainder(x, y); }>, 2, 2),
    function_entry("round", round_fn, 1, 2),
    function_entry("sin", real_unary<[](double x) { return std::sin(x); }>, 1, 1),
    function_entry("sinh", real_unary<[](double x) { return std::sinh(x); }>, 1, 1),
    function_entry("sqrt", real_unary<[](double x) { return std::sqrt(x); }>, 1, 1),
    function_entry("tan", real_unary<[](double x) { return std::tan(x); }>, 1, 1),
    function_entry("tanh", real_unary<[](double x) { return std::tanh(x); }>, 1, 1),
    constant_entry("tau", 2.0 * std::numbers::pi),
    function_entry("trunc", integral_fn<[](double x) { return std::trunc(x); }>, 1, 1),
    function_entry("ulp", ulp_fn, 1, 1),
};

// The count must be updated whenever a name is added or removed, or the build stops here.
static_assert(std::size(NAME_TABLE) == 62);
// Order is plain std::string_view comparison, the same one find_name's lower_bound uses: "atan"
// sorts before "atan2" as its prefix, "atan2" before "atanh" since '2' precedes 'h', and "log10"
// before "log1p" before "log2".
static_assert(std::is_sorted(std::begin(NAME_TABLE), std::end(NAME_TABLE),
                             [](const NameEntry& a, const NameEntry& b) { return a.name < b.name; }));

}  // namespace

// lower_bound gives the first entry not less than the name, and only an equal one counts as found;
// "at" lands on "atan" and yields null. The match is case-sensitive, so "PI" is not found.
const NameEntry* find_name(std::string_view name)
{
    const auto* it = std::lower_bound(std::begin(NAME_TABLE), std::end(NAME_TABLE), name,
                                      [](const NameEntry& entry, std::string_view key) { return entry.name < key; });
    if (it == std::end(NAME_TABLE) || it->name != name)
        return nullptr;
    return it;
}

// Arguments must number from min_args to max_args, with UNBOUNDED lifting the top: "max" with one
// argument fails here because its minimum is 2, while "gcd" with none reaches gcd_fn. Each
// function still checks the types of its arguments.
std::optional<Value> call_function(const NameEntry& entry, std::span<const Value> args, WorkBudget& budget)
{
    if (entry.is_constant || entry.function == nullptr)
        return std::nullopt;
    // Signed, so it compares with the int bounds, including the -1 of UNBOUNDED, without an
    // unsigned conversion.
    const auto count = static_cast<std::ptrdiff_t>(args.size());
    if (count < entry.min_args || (entry.max_args != UNBOUNDED && count > entry.max_args))
        return std::nullopt;
    return entry.function(args, budget);
}

}  // namespace quillix::arith
