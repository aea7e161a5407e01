/*
 * Checks the table of named constants and functions from three sides: lookups through find_name,
 * whole expressions through calculate_expression compared bit for bit, and direct call_function
 * calls whose result kind (exact integer or double) is checked. A few helpers in the anonymous
 * namespace turn test text into Value arguments and turn a Value back into text that names its
 * kind, so two results with equal numbers but different kinds still compare unequal. The last test
 * runs the heavy integer functions with a default WorkBudget and then with a small one, so both
 * the charge and the refusal are seen.
 */
#include "arith/evaluator.h"
#include "arith/detail/names.h"

#include <QStringList>
#include <QTest>

#include <bit>
#include <cmath>
#include <string_view>
#include <vector>

using quillix::arith::call_function;
using quillix::arith::find_name;
using quillix::arith::NameEntry;
using quillix::arith::Value;
using quillix::arith::WorkBudget;

namespace {

// "none" stands for no result; otherwise a literal that QString::toDouble reads
// ("inf", "-inf" and "nan" included).
constexpr auto NONE = "none";

double parse_double(const QString& text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        qFatal("bad double literal in test data: %s", qPrintable(text));
    return d;
}

// An argument literal: with a point, an exponent, "inf" or "nan" it is a
// double, otherwise an exact integer of any length.
Value parse_value(const QString& text)
{
    // The kind is chosen from the text alone: "2.0", "1e308" and "-inf" become doubles, while "2"
    // or "-9223372036854775808" become exact integers of any length.
    if (text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e')) || text.contains(QLatin1String("inf")) ||
        text.contains(QLatin1String("nan")))
        return Value::real(parse_double(text));
    return Value::integer(mpz_class(text.toStdString()));
}

// Puts the kind in front of the number, so two results with equal values but different kinds give
// different text and QCOMPARE tells them apart; doubles print with 17 significant digits, integers
// with every digit.
QString describe(const Value& v)
{
    if (v.is_real())
        return QStringLiteral("double %1").arg(v.real(), 0, 'g', 17);
    return QStringLiteral("integer %1").arg(QString::fromStdString(v.to_mpz().get_str()));
}

// Looks the name up and gives an empty optional for an unknown name; otherwise each argument is
// read with parse_value and passed with the caller's budget, so the test can inspect how much it
// was charged.
std::optional<Value> call(const QString& name, const QStringList& arguments, WorkBudget& budget)
{
    const NameEntry* entry = find_name(name.toStdString());
    if (!entry)
        return std::nullopt;
    std::vector<Value> values;
    for (const QString& a : arguments)
        values.push_back(parse_value(a));
    return call_function(*entry, values, budget);
}

// Decimal text of 10**exponent, for example tens(3) is "1000", used for integer arguments far too
// long to write out.
QString tens(int exponent)
{
    return QLatin1Char('1') + QString(exponent, QLatin1Char('0'));
}

}  // namespace

class TestNames : public QObject {
    Q_OBJECT

private slots:
    // Every listed name must be found, with the constant flag set for constants and a function
    // pointer for functions.
    void every_name_is_in_the_table();
    void lookup_is_exact_and_case_sensitive_data();
    void lookup_is_exact_and_case_sensitive();
    void evaluate_data();
    void evaluate();
    void call_gives_the_kind_of_value_data();
    void call_gives_the_kind_of_value();
    void integer_functions_charge_the_work_budget();
};

void TestNames::every_name_is_in_the_table()
{
    static constexpr std::string_view CONSTANTS[] = {"e", "inf", "nan", "pi", "tau"};
    static constexpr std::string_view FUNCTIONS[] = {
        "abs",       "acos",  "acosh", "asin",      "asinh", "atan",   "atan2", "atanh",   "ceil",      "comb",
        "copysign",  "cos",   "cosh",  "degrees",   "dist",  "erf",    "erfc",  "exp",     "expm1",     "fabs",
        "factorial", "floor", "fmod",  "frexp",     "fsum",  "gamma",  "gcd",   "hypot",   "isclose",   "isfinite",
        "isinf",     "isnan", "isqrt", "lcm",       "ldexp", "lgamma", "log",   "log10",   "log1p",     "log2",
        "max",       "min",   "modf",  "nextafter", "perm",  "pow",    "prod",  "radians", "remainder", "round",
        "sin",       "sinh",  "sqrt",  "tan",       "tanh",  "trunc",  "ulp"};
    // 5 constants plus 57 functions; adding or removing a name in either list breaks the build
    // until this count is changed.
    static_assert(std::size(CONSTANTS) + std::size(FUNCTIONS) == 62);

    for (const std::string_view name : CONSTANTS) {
        const NameEntry* entry = find_name(name);
        // Checking the stored name against the query means a lookup must not return some other
        // entry; data() works as a message because these views come from string literals.
        QVERIFY2(entry && entry->is_constant && entry->name == name, name.data());
    }
    for (const std::string_view name : FUNCTIONS) {
        const NameEntry* entry = find_name(name);
        QVERIFY2(entry && !entry->is_constant && entry->function && entry->name == name, name.data());
    }
}

// Each of these names must find no entry at all.
void TestNames::lookup_is_exact_and_case_sensitive_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("upper case constant") << "PI";
    QTest::newRow("capitalised constant") << "Pi";
    QTest::newRow("upper case function") << "SQRT";
    QTest::newRow("prefix of a name") << "fact";
    QTest::newRow("name with a suffix") << "sqrtx";
    QTest::newRow("sum is not a name") << "sum";
    QTest::newRow("exp2 is not a name") << "exp2";
    QTest::newRow("empty name") << "";
    // "a" sorts before every name in the lists and "zeta" after every one, so both ends of the
    // table are probed.
    QTest::newRow("before the first name") << "a";
    QTest::newRow("after the last name") << "zeta";
}

void TestNames::lookup_is_exact_and_case_sensitive()
{
    QFETCH(QString, name);
    QCOMPARE(find_name(name.toStdString()), nullptr);
}

// The expected column is a double literal or NONE. Here "2" and "2.0" read as the same double, so
// this table checks values only; call_gives_the_kind_of_value checks kinds.
void TestNames::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pi") << "pi"
                        << "3.141592653589793";
    QTest::newRow("e") << "e"
                       << "2.718281828459045";
    QTest::newRow("tau") << "tau"
                         << "6.283185307179586";
    QTest::newRow("inf") << "inf"
                         << "inf";
    QTest::newRow("negated inf") << "-inf"
                                 << "-inf";
    QTest::newRow("nan") << "nan"
                         << "nan";
    QTest::newRow("inf minus inf is nan") << "inf-inf"
                                          << "nan";
    // Case matters, a constant cannot be called and a function cannot stand as a value.
    QTest::newRow("names are case-sensitive") << "PI" << NONE;
    QTest::newRow("a constant cannot be called") << "pi(2)" << NONE;
    QTest::newRow("a function alone is no number") << "sqrt" << NONE;
    QTest::newRow("a function alone in a sum") << "sqrt+1" << NONE;

    // Argument counts outside each function's range give no result, with a lower and an upper
    // limit for log, round, pow and perm.
    QTest::newRow("too few arguments") << "sqrt()" << NONE;
    QTest::newRow("too many arguments") << "sqrt(1, 2)" << NONE;
    QTest::newRow("atan2 needs two arguments") << "atan2(1)" << NONE;
    QTest::newRow("log takes at most two") << "log(8, 2, 3)" << NONE;
    QTest::newRow("round takes at most two") << "round(1, 2, 3)" << NONE;
    QTest::newRow("pow takes at least two") << "pow(2)" << NONE;
    QTest::newRow("pow takes at most three") << "pow(2, 3, 4, 5)" << NONE;
    QTest::newRow("perm takes at least one") << "perm()" << NONE;
    QTest::newRow("one trailing comma is allowed") << "sqrt(4,)"
                                                   << "2.0";
    QTest::newRow("trailing comma behind several arguments") << "max(1, 2,)"
                                                             << "2";

    QTest::newRow("sqrt") << "sqrt(2)"
                          << "1.4142135623730951";
    QTest::newRow("sqrt keeps negative zero") << "sqrt(-0.0)"
                                              << "-0.0";
    // The double pi is not exactly π, so sin(pi) is a small nonzero number.
    QTest::newRow("sin of pi is not zero") << "sin(pi)"
                                           << "1.2246467991473532e-16";
    QTest::newRow("tan of a quarter pi") << "tan(pi/4)"
                                         << "0.9999999999999999";
    QTest::newRow("gamma of an integer") << "gamma(5)"
                                         << "24.0";
    QTest::newRow("erfc of a large value") << "erfc(10)"
                                           << "2.088487583762545e-45";
    QTest::newRow("degrees of pi") << "degrees(pi)"
                                   << "180.0";
    QTest::newRow("radians of 180") << "radians(180)"
                                    << "3.141592653589793";
    // An integer argument is turned into a double before the function runs.
    QTest::newRow("integer argument becomes a double") << "sqrt(16)"
                                                       << "4.0";

    QTest::newRow("nan in gives nan") << "sqrt(nan)"
                                      << "nan";
    QTest::newRow("nan in gives nan for two arguments") << "atan2(nan, 1)"
                                                        << "nan";
    // A NaN argument gives NaN even where fmod(1, 0) would fail, so NaN takes precedence over the
    // zero divisor.
    QTest::newRow("nan beats a zero divisor") << "fmod(nan, 0)"
                                              << "nan";
    QTest::newRow("nan to a function with a pole") << "gamma(nan)"
                                                   << "nan";

    // Overflow to infinity and a pole both give no result here rather than an infinite value.
    QTest::newRow("overflow fails: exp") << "exp(1000)" << NONE;
    QTest::newRow("overflow fails: cosh") << "cosh(1000)" << NONE;
    QTest::newRow("overflow fails: expm1") << "expm1(1000)" << NONE;
    QTest::newRow("overflow fails: gamma") << "gamma(172)" << NONE;
    QTest::newRow("pole fails: log of zero") << "log(0)" << NONE;
    QTest::newRow("pole fails: atanh of one") << "atanh(1)" << NONE;
    QTest::newRow("pole fails: gamma of zero") << "gamma(0)" << NONE;
    QTest::newRow("pole fails: gamma of negative zero") << "gamma(-0.0)" << NONE;
    QTest::newRow("pole fails: lgamma of a negative integer") << "lgamma(-1)" << NONE;
    QTest::newRow("pole fails: lgamma of zero") << "lgamma(0)" << NONE;
    QTest::newRow("pole fails: log1p of minus one") << "log1p(-1)" << NONE;
    // degrees of a huge value is an exception: its product overflows to infinity and that is
    // returned.
    QTest::newRow("degrees overflows to infinity") << "degrees(1e308)"
                                                   << "inf";

    // Arguments outside a function's domain give no result rather than NaN, including sin(inf) and
    // fmod with an infinite dividend or a zero divisor.
    QTest::newRow("domain fails: sqrt") << "sqrt(-1)" << NONE;
    QTest::newRow("domain fails: acos") << "acos(2)" << NONE;
    QTest::newRow("domain fails: asin") << "asin(2)" << NONE;
    QTest::newRow("domain fails: acosh") << "acosh(0.5)" << NONE;
    QTest::newRow("domain fails: gamma of a negative integer") << "gamma(-1)" << NONE;
    QTest::newRow("domain fails: sin of infinity") << "sin(inf)" << NONE;
    QTest::newRow("domain fails: fmod of infinity") << "fmod(inf, 1)" << NONE;
    QTest::newRow("domain fails: fmod by zero") << "fmod(1, 0)" << NONE;
    QTest::newRow("domain fails: remainder by zero") << "remainder(1, 0)" << NONE;
    // Converting an integer beyond the doubles into a double argument fails, so sqrt(10**400)
    // gives no result.
    QTest::newRow("an integer beyond the doubles fails") << "sqrt(10**400)" << NONE;

    // An infinite argument with a finite or infinite limit gives that limit rather than failing.
    QTest::newRow("limit: exp of infinity") << "exp(inf)"
                                            << "inf";
    QTest::newRow("limit: exp of minus infinity") << "exp(-inf)"
                                                  << "0.0";
    QTest::newRow("limit: atan of infinity") << "atan(inf)"
                                             << "1.5707963267948966";
    QTest::newRow("limit: tanh of infinity") << "tanh(inf)"
                                             << "1.0";
    QTest::newRow("limit: sqrt of infinity") << "sqrt(inf)"
                                             << "inf";
    QTest::newRow("limit: log of infinity") << "log(inf)"
                                            << "inf";
    QTest::newRow("limit: fmod by infinity") << "fmod(1, inf)"
                                             << "1.0";
    QTest::newRow("limit: lgamma of minus infinity") << "lgamma(-inf)"
                                                     << "inf";
    QTest::newRow("limit: erfc of infinity") << "erfc(inf)"
                                             << "0.0";
    QTest::newRow("underflow is zero") << "exp(-1000)"
                                       << "0.0";

    QTest::newRow("copysign takes the sign of negative zero") << "copysign(1, -0.0)"
                                                              << "-1.0";
    QTest::newRow("copysign takes the sign of a nan") << "copysign(2, -nan)"
                                                      << "-2.0";
    // fmod takes the sign of the dividend, unlike the % operator, where 7%-2 is -1.
    QTest::newRow("fmod has the sign of the dividend") << "fmod(7, -2)"
                                                       << "1.0";
    QTest::newRow("fmod of a negative dividend") << "fmod(-7, 2)"
                                                 << "-1.0";
    // remainder rounds the quotient to even: 7/2 = 3.5 rounds to 4 and 7-8 = -1; 5/2 = 2.5 rounds
    // to 2 and 5-4 = 1.
    QTest::newRow("remainder rounds the quotient to even down") << "remainder(7, 2)"
                                                                << "-1.0";
    QTest::newRow("remainder rounds the quotient to even up") << "remainder(5, 2)"
                                                              << "1.0";
    QTest::newRow("nextafter steps up") << "nextafter(1, 2)"
                                        << "1.0000000000000002";
    QTest::newRow("nextafter of equal values") << "nextafter(1, 1)"
                                               << "1.0";
    // Stepping down from 0 gives the smallest negative subnormal.
    QTest::newRow("nextafter below zero") << "nextafter(0, -1)"
                                          << "-5e-324";
    QTest::newRow("nextafter past the largest double") << "nextafter(1.7976931348623157e308, inf)"
                                                       << "inf";

    // ulp(0) is the smallest subnormal, and the ulp of a negative value is positive.
    QTest::newRow("ulp of zero") << "ulp(0)"
                                 << "5e-324";
    QTest::newRow("ulp of one") << "ulp(1)"
                                << "2.220446049250313e-16";
    QTest::newRow("ulp of a negative value") << "ulp(-1)"
                                             << "2.220446049250313e-16";
    // At the largest double the spacing is 2**971, about 1.99584030953472e292.
    QTest::newRow("ulp of the largest double") << "ulp(1.7976931348623157e308)"
                                               << "1.99584030953472e292";
    QTest::newRow("ulp of infinity") << "ulp(-inf)"
                                     << "inf";
    QTest::newRow("ulp of nan") << "ulp(nan)"
                                << "nan";

    QTest::newRow("ldexp") << "ldexp(1, 10)"
                           << "1024.0";
    // ldexp needs an integer exponent, even when the double is integral like 2.0.
    QTest::newRow("ldexp refuses a double exponent") << "ldexp(1, 2.0)" << NONE;
    QTest::newRow("ldexp overflow fails") << "ldexp(1, 10000)" << NONE;
    QTest::newRow("ldexp to the largest power") << "ldexp(1, 1023)"
                                                << "8.98846567431158e307";
    QTest::newRow("ldexp to the smallest subnormal") << "ldexp(1, -1074)"
                                                     << "5e-324";
    // 3·2**-1075 is 1.5 subnormal steps, which ties to the even 2 steps.
    QTest::newRow("ldexp rounds a subnormal to even") << "ldexp(3, -1075)"
                                                      << "1e-323";
    QTest::newRow("ldexp underflows to zero") << "ldexp(1, -1075)"
                                              << "0.0";
    // With a huge exponent a nonzero value overflows and fails, a negative one underflows to -0.0
    // when the exponent is hugely negative, and zero stays 0.0.
    QTest::newRow("ldexp with a huge exponent fails") << "ldexp(1, 10**30)" << NONE;
    QTest::newRow("ldexp with a huge negative exponent") << "ldexp(-1, -10**30)"
                                                         << "-0.0";
    QTest::newRow("ldexp of zero with a huge exponent") << "ldexp(0, 10**30)"
                                                        << "0.0";
    QTest::newRow("ldexp of infinity") << "ldexp(inf, -5)"
                                       << "inf";

    // log(8, 2) is 3. A base of 1 gives a zero denominator and fails, as do bases of zero or
    // below.
    QTest::newRow("log with a base") << "log(8, 2)"
                                     << "3.0";
    QTest::newRow("log to base one fails") << "log(8, 1)" << NONE;
    QTest::newRow("log to base zero fails") << "log(8, 0)" << NONE;
    QTest::newRow("log to a negative base fails") << "log(8, -2)" << NONE;
    QTest::newRow("log of zero to a base fails") << "log(0, 2)" << NONE;
    QTest::newRow("log of negative fails") << "log(-1)" << NONE;
    QTest::newRow("log of nan to a base") << "log(nan, 2)"
                                          << "nan";
    // log(inf, inf) fails, while log(inf, 10) is inf and log(10, inf) is 0.0.
    QTest::newRow("log of infinity to base infinity fails") << "log(inf, inf)" << NONE;
    QTest::newRow("log of infinity to a base") << "log(inf, 10)"
                                               << "inf";
    QTest::newRow("log to base infinity") << "log(10, inf)"
                                          << "0.0";
    // The logarithms accept integers beyond the doubles, unlike sqrt, and give exact powers of ten
    // and two.
    QTest::newRow("log10 of a huge integer") << "log10(10**400)"
                                             << "400.0";
    QTest::newRow("log2 of a huge integer") << "log2(2**2000)"
                                            << "2000.0";
    QTest::newRow("log of a huge integer") << "log(10**400)"
                                           << "921.0340371976182";
    // The last digit shows that log with a base divides the two logarithms rather than taking log2
    // directly.
    QTest::newRow("log to a base divides the logarithms") << "log(2**2000, 2)"
                                                          << "2000.0000000000002";
    QTest::newRow("log of a huge negative integer fails") << "log(-10**400)" << NONE;
    QTest::newRow("log10 of integer zero fails") << "log10(0)" << NONE;
    QTest::newRow("log2 of a power of two") << "log2(8)"
                                            << "3.0";

    // hypot of no arguments is 0.0 and of one argument is its magnitude.
    QTest::newRow("hypot without arguments") << "hypot()"
                                             << "0.0";
    QTest::newRow("hypot of one is its magnitude") << "hypot(-3)"
                                                   << "3.0";
    QTest::newRow("hypot of two") << "hypot(3, 4)"
                                  << "5.0";
    QTest::newRow("hypot of three") << "hypot(3, 4, 12)"
                                    << "13.0";
    // Three values of 1e308 give about 1.73e308, which fits; squaring them first would have
    // overflowed.
    QTest::newRow("hypot without intermediate overflow") << "hypot(1e308, 1e308, 1e308)"
                                                         << "1.7320508075688772e308";
    QTest::newRow("hypot without intermediate underflow") << "hypot(1e-300, 1e-300, 1e-300)"
                                                          << "1.7320508075688774e-300";
    QTest::newRow("hypot of subnormals") << "hypot(3e-323, 4e-323, 0)"
                                         << "5e-323";
    // When the true result is beyond the largest double, hypot returns inf rather than failing.
    QTest::newRow("hypot beyond the doubles is infinity") << "hypot(1.5e308, 1.5e308, 1.5e308)"
                                                          << "inf";
    // An infinite argument gives inf even with a NaN among the arguments; without an infinity, a
    // NaN gives NaN.
    QTest::newRow("hypot infinity beats nan") << "hypot(nan, 1, -inf)"
                                              << "inf";
    QTest::newRow("hypot nan") << "hypot(nan, 1, 2)"
                               << "nan";
    QTest::newRow("hypot of a huge integer fails") << "hypot(10**400, 1)" << NONE;
    // Commas between digits are dropped before parsing, so hypot(3,4) has the one argument 34.
    QTest::newRow("digit commas join arguments") << "hypot(3,4)"
                                                 << "34.0";

    // floor, ceil and trunc give integers; floor of 1e300 is the exact value the double holds,
    // hence the digits 5250 after the leading 1.
    QTest::newRow("floor rounds down") << "floor(-2.5)"
                                       << "-3";
    QTest::newRow("ceil rounds up") << "ceil(2.1)"
                                    << "3";
    QTest::newRow("trunc rounds towards zero") << "trunc(-2.7)"
                                               << "-2";
    QTest::newRow("floor of a large double is exact") << "floor(1e300)//10**280"
                                                      << "100000000000000005250";
    QTest::newRow("floor keeps a huge integer") << "floor(10**400)//10**399"
                                                << "10";
    // An infinite or NaN argument has no integer to give, so these fail.
    QTest::newRow("floor of infinity fails") << "floor(inf)" << NONE;
    QTest::newRow("ceil of nan fails") << "ceil(nan)" << NONE;

    // Without places, round ties to even and gives an integer: 2.5 gives 2, 3.5 gives 4, -2.5
    // gives -2.
    QTest::newRow("round a half to even down") << "round(2.5)"
                                               << "2";
    QTest::newRow("round a half to even up") << "round(3.5)"
                                             << "4";
    QTest::newRow("round a negative half") << "round(-2.5)"
                                           << "-2";
    QTest::newRow("round of infinity fails") << "round(inf)" << NONE;
    QTest::newRow("round of nan fails") << "round(nan)" << NONE;
    // The place count must be an integer for both double and integer values.
    QTest::newRow("round refuses a double place count") << "round(1.5, 2.0)" << NONE;
    QTest::newRow("round refuses a double place count for an integer") << "round(5, 2.0)" << NONE;
    // The double 2.675 is held slightly below 2.675, so it rounds down to 2.67.
    QTest::newRow("round at places uses the held value") << "round(2.675, 2)"
                                                         << "2.67";
    QTest::newRow("round pi at four places") << "round(pi, 4)"
                                             << "3.1416";
    // 0.125 and 0.375 are held exactly, so their ties go to the even last digit: 0.12 and 0.38.
    QTest::newRow("round an exact half at places to even down") << "round(0.125, 2)"
                                                                << "0.12";
    QTest::newRow("round an exact half at places to even up") << "round(0.375, 2)"
                                                              << "0.38";
    // The multiple of ten nearest 2.5 is 0, so no tie arises; 15 ties between 10 and 20 and goes
    // to 20.
    QTest::newRow("round to tens, half to even zero") << "round(2.5, -1)"
                                                      << "0.0";
    QTest::newRow("round to tens, half to even twenty") << "round(15.0, -1)"
                                                        << "20.0";
    // 25 ties between 20 and 30 and goes to the even multiple 20.
    QTest::newRow("round to tens, twenty-five down") << "round(25.0, -1)"
                                                     << "20.0";
    // A negative value that rounds to zero keeps its sign, giving -0.0.
    QTest::newRow("round to zero keeps the sign") << "round(-0.4, 0)"
                                                  << "-0.0";
    // With a place count the result is a double, even at 0 places.
    QTest::newRow("round at zero places gives a double") << "round(2.5, 0)"
                                                         << "2.0";
    QTest::newRow("round at many places keeps the double") << "round(0.1, 20)"
                                                           << "0.1";
    // The smallest subnormal, about 4.94e-324, is under half of 1e-323 and rounds to 0 at 323
    // places; at 324 places it rounds to 5e-324, the same double.
    QTest::newRow("round a subnormal at 323 places") << "round(5e-324, 323)"
                                                     << "0.0";
    QTest::newRow("round a subnormal at 324 places") << "round(5e-324, 324)"
                                                     << "5e-324";
    // A huge positive place count leaves the value as it is; a huge negative one rounds to zero
    // and keeps the sign.
    QTest::newRow("round at a huge place count") << "round(123.456, 10**30)"
                                                 << "123.456";
    QTest::newRow("round at a huge negative place count") << "round(-123.456, -10**30)"
                                                          << "-0.0";
    QTest::newRow("round a large double to its own power") << "round(1e22, -22)"
                                                           << "1e22";
    // 1.7e308 rounded to a multiple of 1e308 is 2e308, beyond the doubles, so it fails; at -309
    // places it rounds to 0.
    QTest::newRow("round beyond the doubles fails") << "round(1.7e308, -308)" << NONE;
    QTest::newRow("round below every double is zero") << "round(1.7e308, -309)"
                                                      << "0.0";
    QTest::newRow("round of infinity at places") << "round(-inf, 2)"
                                                 << "-inf";
    QTest::newRow("round of nan at places") << "round(nan, 2)"
                                            << "nan";
    // Integer values round to even multiples: 1250 ties between 1200 and 1300 and gives 1200, 1350
    // gives 1400 and 1251 gives 1300.
    QTest::newRow("round an integer to hundreds down") << "round(1250, -2)"
                                                       << "1200";
    QTest::newRow("round an integer to hundreds up") << "round(1350, -2)"
                                                     << "1400";
    QTest::newRow("round an integer past the half") << "round(1251, -2)"
                                                    << "1300";
    QTest::newRow("round a negative integer half") << "round(-1250, -2)"
                                                   << "-1200";
    QTest::newRow("round an integer at positive places") << "round(1234, 2)"
                                                         << "1234";
    QTest::newRow("round an integer at a huge negative place count") << "round(12345, -10**30)"
                                                                     << "0";
    // 25·10**399 is 2.5·10**400, a tie that goes to the even 2·10**400.
    QTest::newRow("round a huge integer half to even") << "round(25*10**399, -400)//10**400"
                                                       << "2";
    // The comma between digits is dropped, so this is round(2.6752), which gives 3.
    QTest::newRow("digit commas join round's arguments") << "round(2.675,2)"
                                                         << "3";

    QTest::newRow("min of three") << "min(3, 1, 2)"
                                  << "1";
    // min and max need at least two arguments.
    QTest::newRow("max of one fails") << "max(12)" << NONE;
    QTest::newRow("max without arguments fails") << "max()" << NONE;
    // With digit commas dropped, max(1,2) has only the argument 12 and fails; a comma before a
    // sign still separates arguments.
    QTest::newRow("digit commas make max take one argument") << "max(1,2)" << NONE;
    QTest::newRow("a comma next to a sign separates arguments") << "max(1,-2)"
                                                                << "1";
    // A leading NaN is kept and a later NaN is passed over, so the order of the arguments decides.
    QTest::newRow("max keeps a leading nan") << "max(nan, 1)"
                                             << "nan";
    QTest::newRow("max passes over a later nan") << "max(1, nan)"
                                                 << "1";
    // Of equal values the first is kept, so the sign of zero depends on the argument order.
    QTest::newRow("max keeps the first of equal zeros") << "max(-0.0, 0.0)"
                                                        << "-0.0";
    QTest::newRow("min keeps the first of equal zeros") << "min(0.0, -0.0)"
                                                        << "0.0";
    QTest::newRow("max compares a huge integer exactly") << "max(10**400, 1e308)//10**399"
                                                         << "10";
    // Integer and double are compared exactly: 2**53+1 beats the double 2**53, and min gives that
    // double, so the difference is the double 0.0.
    QTest::newRow("max picks the exact integer above a double") << "max(2**53+1, 2.0**53)-2**53"
                                                                << "1";
    QTest::newRow("min picks the double below an integer") << "min(2**53+1, 2.0**53)-2**53"
                                                           << "0.0";

    QTest::newRow("pow of integers") << "pow(2, 10)"
                                     << "1024";
    QTest::newRow("pow with a negative exponent") << "pow(2, -1)"
                                                  << "0.5";
    QTest::newRow("pow stays exact beyond the doubles") << "pow(10, 400)//10**399"
                                                        << "10";
    QTest::newRow("pow of a negative base to a fraction fails") << "pow(-8, 1/3)" << NONE;
    QTest::newRow("pow overflow fails") << "pow(10.0, 400)" << NONE;
    QTest::newRow("modular pow") << "pow(2, 3, 5)"
                                 << "3";
    // The result takes the sign of the modulus: 8 mod -5 is -2 and -8 mod 5 is 2.
    QTest::newRow("modular pow takes the sign of the modulus") << "pow(2, 3, -5)"
                                                               << "-2";
    QTest::newRow("modular pow of a negative base") << "pow(-2, 3, 5)"
                                                    << "2";
    // 3·5 = 15 ≡ 1 (mod 7), so the inverse of 3 is 5.
    QTest::newRow("modular inverse") << "pow(3, -1, 7)"
                                     << "5";
    // 9 ≡ 2 (mod 7), and the inverse of 2 is 4; with the negative modulus, 4-7 = -3.
    QTest::newRow("modular inverse squared, negative modulus") << "pow(3, -2, -7)"
                                                               << "-3";
    // 6 and 9 share the factor 3, so there is no inverse, and 0 never has one.
    QTest::newRow("modular pow without an inverse fails") << "pow(6, -1, 9)" << NONE;
    QTest::newRow("modular inverse of zero fails") << "pow(0, -1, 7)" << NONE;
    QTest::newRow("modular pow by zero fails") << "pow(2, 3, 0)" << NONE;
    QTest::newRow("modular pow refuses a double") << "pow(2.0, 3, 5)" << NONE;
    QTest::newRow("modular pow modulo one") << "pow(2, 3, 1)"
                                            << "0";
    QTest::newRow("modular pow modulo minus one") << "pow(2, 3, -1)"
                                                  << "0";
    QTest::newRow("modular pow to the zeroth power") << "pow(5, 0, 7)"
                                                     << "1";
    // The expected value is small although 2**(10**100) itself is far beyond the million-bit size
    // bound, so the modulus must apply as the power is built.
    QTest::newRow("modular pow with a huge exponent") << "pow(2, 10**100, 10**9+7)"
                                                      << "314344290";

    QTest::newRow("factorial") << "factorial(5)"
                               << "120";
    QTest::newRow("factorial of zero") << "factorial(0)"
                                       << "1";
    QTest::newRow("factorial refuses a double") << "factorial(5.0)" << NONE;
    QTest::newRow("factorial of a negative fails") << "factorial(-1)" << NONE;
    QTest::newRow("factorial is exact") << "factorial(30)%999983"
                                        << "216627";
    QTest::newRow("factorial of a thousand") << "factorial(1000)//factorial(999)"
                                             << "1000";
    // 60000! has about 866,000 bits and passes, while 70000! would need about 1,026,000 bits and
    // fails.
    QTest::newRow("factorial near the size bound") << "factorial(60000)//factorial(59999)"
                                                   << "60000";
    QTest::newRow("factorial past the size bound fails") << "factorial(70000)" << NONE;
    QTest::newRow("factorial of ten million fails") << "factorial(10**7)" << NONE;
    QTest::newRow("factorial of a huge integer fails") << "factorial(10**30)" << NONE;
    QTest::newRow("comb") << "comb(5, 2)"
                          << "10";
    // Choosing more items than there are gives 0, and so does perm(5, 6).
    QTest::newRow("comb of more than n is zero") << "comb(2, 5)"
                                                 << "0";
    QTest::newRow("comb of a negative k fails") << "comb(5, -1)" << NONE;
    QTest::newRow("comb of a negative n fails") << "comb(-5, 2)" << NONE;
    QTest::newRow("comb refuses a double") << "comb(5.0, 2)" << NONE;
    // comb(10**30, 10**30-1) equals comb(10**30, 1) = 10**30, and floor dividing by 10**28 gives
    // 100.
    QTest::newRow("comb is symmetric for a huge k") << "comb(10**30, 10**30-1)//10**28"
                                                    << "100";
    // comb(10**20, 3) is about 1.667e59, so floor dividing by 10**50 gives 1666666666.
    QTest::newRow("comb of a huge n") << "comb(10**20, 3)//10**50"
                                      << "1666666666";
    // comb(10**6, 5·10**5) has just under a million bits and still passes; the next row is about
    // ten times larger and fails.
    QTest::newRow("comb near the size bound") << "comb(10**6, 5*10**5)%1000003"
                                              << "375001";
    QTest::newRow("comb past the size bound fails") << "comb(10**7, 5*10**6)" << NONE;
    QTest::newRow("comb of huge n and k fails") << "comb(10**30, 10**29)" << NONE;
    QTest::newRow("perm of one argument is the factorial") << "perm(5)"
                                                           << "120";
    QTest::newRow("perm") << "perm(5, 2)"
                          << "20";
    QTest::newRow("perm of more than n is zero") << "perm(5, 6)"
                                                 << "0";
    QTest::newRow("perm of none") << "perm(5, 0)"
                                  << "1";
    QTest::newRow("perm of all") << "perm(20, 20)"
                                 << "2432902008176640000";
    // perm(10**20, 2) = 10**20(10**20-1), just under 10**40, so floor dividing by 10**30 gives
    // 9999999999.
    QTest::newRow("perm of a huge n") << "perm(10**20, 2)//10**30"
                                      << "9999999999";
    QTest::newRow("perm past the size bound fails") << "perm(10**20, 10**5)" << NONE;
    QTest::newRow("perm of a negative fails") << "perm(-1)" << NONE;
    QTest::newRow("isqrt of a huge integer") << "isqrt(10**400)//10**199"
                                             << "10";
    QTest::newRow("isqrt rounds down") << "isqrt(15)"
                                       << "3";
    QTest::newRow("isqrt of a square") << "isqrt(16)"
                                       << "4";
    QTest::newRow("isqrt of a negative fails") << "isqrt(-1)" << NONE;
    QTest::newRow("isqrt refuses a double") << "isqrt(4.0)" << NONE;
    // gcd of no arguments is 0, and of one argument is its magnitude.
    QTest::newRow("gcd without arguments") << "gcd()"
                                           << "0";
    QTest::newRow("gcd") << "gcd(12, 18)"
                         << "6";
    QTest::newRow("gcd of three") << "gcd(12, 18, 8)"
                                  << "2";
    QTest::newRow("gcd of one is its magnitude") << "gcd(-5)"
                                                 << "5";
    QTest::newRow("gcd of zeros") << "gcd(0, 0)"
                                  << "0";
    QTest::newRow("gcd refuses a double") << "gcd(12.0, 18)" << NONE;
    // With the digit comma dropped there is one argument, 1218, which is its own gcd.
    QTest::newRow("digit commas join gcd's arguments") << "gcd(12,18)"
                                                       << "1218";
    // lcm of no arguments is 1, its result is never negative, and a zero argument makes it 0.
    QTest::newRow("lcm without arguments") << "lcm()"
                                           << "1";
    QTest::newRow("lcm") << "lcm(4, 6)"
                         << "12";
    QTest::newRow("lcm is never negative") << "lcm(-4, 6)"
                                           << "12";
    QTest::newRow("lcm with a zero") << "lcm(4, 0, 6)"
                                     << "0";
    // A double argument is refused even after a zero has already fixed the result.
    QTest::newRow("lcm refuses a double after a zero") << "lcm(0, 2.5)" << NONE;
    // Equal huge arguments give lcm 2**200000 without growing, so floor dividing by 2**199999
    // gives 2.
    QTest::newRow("lcm of huge equal values stays small") << "lcm(2**200000, 2**200000)//2**199999"
                                                          << "2";
    // The lcm of these coprime values would need about 1,234,000 bits, past the size bound.
    QTest::newRow("lcm past the size bound fails") << "lcm(3**400000, 2**600000)" << NONE;

    QTest::newRow("isclose within the tolerance") << "isclose(1, 1.0000000001)"
                                                  << "1";
    // The comparison is relative only, so 0 and 1e-10 are not close; the answers are the integers
    // 0 and 1.
    QTest::newRow("isclose has no absolute tolerance") << "isclose(0, 1e-10)"
                                                       << "0";
    QTest::newRow("isclose of zeros") << "isclose(0, -0.0)"
                                      << "1";
    QTest::newRow("isclose of equal infinities") << "isclose(inf, inf)"
                                                 << "1";
    QTest::newRow("isclose of infinity and a finite value") << "isclose(inf, 1e308)"
                                                            << "0";
    QTest::newRow("isclose of nans") << "isclose(nan, nan)"
                                     << "0";
    QTest::newRow("isclose of far values") << "isclose(1e308, -1e308)"
                                           << "0";
    QTest::newRow("isnan") << "isnan(nan)"
                           << "1";
    // The predicates give integers, so isnan(nan)+1 is the integer 2.
    QTest::newRow("isnan gives an integer") << "isnan(nan)+1"
                                            << "2";
    QTest::newRow("isnan of a number") << "isnan(1)"
                                       << "0";
    QTest::newRow("isfinite of infinity") << "isfinite(inf)"
                                          << "0";
    QTest::newRow("isinf of minus infinity") << "isinf(-inf)"
                                             << "1";
    // A predicate still needs a double argument, and 10**400 cannot become one.
    QTest::newRow("isfinite of a huge integer fails") << "isfinite(10**400)" << NONE;

    // abs keeps an integer an integer, even beyond the doubles, while fabs gives a double and so
    // fails on 10**400.
    QTest::newRow("abs of an integer") << "abs(-5)"
                                       << "5";
    QTest::newRow("abs of negative zero") << "abs(-0.0)"
                                          << "0.0";
    QTest::newRow("abs of minus infinity") << "abs(-inf)"
                                           << "inf";
    QTest::newRow("abs of nan") << "abs(nan)"
                                << "nan";
    QTest::newRow("abs keeps a huge integer") << "abs(-10**400)//10**399"
                                              << "10";
    QTest::newRow("fabs of a huge integer fails") << "fabs(-10**400)" << NONE;
    QTest::newRow("fabs gives a double") << "fabs(-2)"
                                         << "2.0";

    // These names are in the table but every call shown here gives no result.
    QTest::newRow("frexp always fails") << "frexp(8)" << NONE;
    QTest::newRow("modf always fails") << "modf(2.5)" << NONE;
    QTest::newRow("fsum always fails") << "fsum(1)" << NONE;
    QTest::newRow("prod always fails") << "prod(5)" << NONE;
    QTest::newRow("dist always fails") << "dist(1, 2)" << NONE;
}

// Runs one expression and checks it against the expected text: NONE means no value, a NaN
// expectation needs any NaN, and anything else must match bit for bit.
void TestNames::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);

    const std::optional<double> result = quillix::calculate_expression(expression);
    // NONE is compared as text, so an expected column that reads "none" means no result.
    if (expected == QLatin1String(NONE)) {
        QVERIFY2(!result, qPrintable(QStringLiteral("gave %1").arg(result.value_or(0.0), 0, 'g', 17)));
        return;
    }
    QVERIFY(result);
    const double want = parse_double(expected);
    // NaN is checked with isnan because its bit pattern is not pinned.
    if (std::isnan(want)) {
        QVERIFY2(std::isnan(*result), qPrintable(QString::number(*result, 'g', 17)));
        return;
    }
    QVERIFY2(std::bit_cast<quint64>(*result) == std::bit_cast<quint64>(want),
             qPrintable(QStringLiteral("gave %1").arg(*result, 0, 'g', 17)));
}

// The expected text also fixes the kind: digits only mean an exact integer, and a point means a
// double.
void TestNames::call_gives_the_kind_of_value_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");  // integer digits, a double literal with a point, or "none"

    // Of equal values max keeps the first, with its kind: integer 2 in one order, double 2.0 in
    // the other.
    QTest::newRow("max keeps the first of equal values, an integer") << "max" << QStringList{"2", "2.0"} << "2";
    QTest::newRow("max keeps the first of equal values, a double") << "max" << QStringList{"2.0", "2"} << "2.0";
    // The huge integer is returned as it is, with all its digits, even when compared against a
    // double and -inf.
    QTest::newRow("max returns a huge integer unchanged")
        << "max" << QStringList{"1e308", tens(400), "-inf"} << tens(400);
    QTest::newRow("round of a double is an integer") << "round" << QStringList{"2.5"} << "2";
    QTest::newRow("round at places keeps a double") << "round" << QStringList{"2.5", "0"} << "2.0";
    QTest::newRow("floor of a double is an integer") << "floor" << QStringList{"-2.5"} << "-3";
    // The magnitude of the most negative int64 is 2**63, one more than int64 holds, and it is
    // still given exactly.
    QTest::newRow("abs of the most negative int64")
        << "abs" << QStringList{"-9223372036854775808"} << "9223372036854775808";
    // gcd with 0 is the magnitude, so this also gives 2**63.
    QTest::newRow("gcd of the most negative int64")
        << "gcd" << QStringList{"-9223372036854775808", "0"} << "9223372036854775808";
    QTest::newRow("isnan gives the integer one") << "isnan" << QStringList{"nan"} << "1";
    QTest::newRow("pow of integers is exact") << "pow" << QStringList{"2", "100"} << "1267650600228229401496703205376";
    QTest::newRow("factorial of 25 in full") << "factorial" << QStringList{"25"} << "15511210043330985984000000";
    QTest::newRow("comb of a huge n is exact") << "comb" << QStringList{"100000000000000000000", "3"}
                                               << "166666666666666666661666666666666666666700000000000000000000";
    QTest::newRow("perm of a huge n is exact")
        << "perm" << QStringList{"100000000000000000000", "2"} << "9999999999999999999900000000000000000000";
    // The arguments are 2**64+1 and 2**64-1, two odd numbers 2 apart and so coprime; their lcm is
    // their product, 2**128-1.
    QTest::newRow("lcm of coprime big integers") << "lcm" << QStringList{"18446744073709551617", "18446744073709551615"}
                                                 << "340282366920938463463374607431768211455";
    QTest::newRow("gcd of big integers") << "gcd"
                                         << QStringList{"515377520732011331036461129765621272702107522001",
                                                        "717897987691852588770249"}
                                         << "717897987691852588770249";
    // ceil of a double at least 2**53 is the double's exact value, written out here in full.
    QTest::newRow("ceil of a huge double")
        << "ceil" << QStringList{"1e300"}
        << "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043"
           "7044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689532349"
           "70799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160";
    // -35 ties between -30 and -40, and -40 is the even multiple of ten.
    QTest::newRow("round an integer to a multiple of ten, half to even")
        << "round" << QStringList{"-35", "-1"} << "-40";
    // pi is found by the lookup, so this row tests call_function's refusal to call a constant.
    QTest::newRow("call of a constant fails") << "pi" << QStringList{} << "none";
    QTest::newRow("wrong number of arguments fails") << "sqrt" << QStringList{} << "none";
    // hypot with no arguments is the double 0.0, so the kind check wants a double.
    QTest::newRow("hypot of no arguments") << "hypot" << QStringList{} << "0.0";
}

// Calls the function directly with a fresh default budget and compares the results through
// describe, so both kind and digits must match; for a double the bits are compared as well.
void TestNames::call_gives_the_kind_of_value()
{
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    WorkBudget budget;
    const std::optional<Value> result = call(name, arguments, budget);
    if (expected == QLatin1String(NONE)) {
        // If a result came back where none was expected, it is described in the message.
        QVERIFY2(!result, qPrintable(result ? describe(*result) : QString()));
        return;
    }
    QVERIFY(result);
    // parse_value applies the same text rule to the expected value, so "2.0" wants a double and
    // "2" an integer.
    const Value want = parse_value(expected);
    QCOMPARE(describe(*result), describe(want));
    if (want.is_real())
        QCOMPARE(std::bit_cast<quint64>(result->real()), std::bit_cast<quint64>(want.real()));
}

// Each call must succeed with the default budget and reduce it, then fail with a budget of 1000
// units.
void TestNames::integer_functions_charge_the_work_budget()
{
    // The same calls pass with the default budget; a small one refuses them
    // before the work is done.
    const QList<QPair<QString, QStringList>> calls = {
        {"factorial", {"60000"}},
        {"comb", {"1000000", "500000"}},
        {"perm", {"100000", "50000"}},
        {"isqrt", {tens(100000)}},
        {"gcd", {tens(100000), tens(90000)}},
        {"lcm", {tens(100000), "3"}},
        {"pow", {"3", tens(300), tens(3000)}},
        {"round", {tens(100000), "-50000"}},
    };
    // A fresh WorkBudget for each call keeps one call's charges from reaching the next.
    for (const auto& [name, arguments] : calls) {
        WorkBudget plenty;
        QVERIFY2(call(name, arguments, plenty), qPrintable(name));
        // Remaining below DEFAULT_UNITS shows that the successful call was charged.
        QVERIFY2(plenty.remaining() < WorkBudget::DEFAULT_UNITS, qPrintable(name));
        // 1000 units is too little for any call in the list, so each must give no result.
        WorkBudget scarce(1000);
        QVERIFY2(!call(name, arguments, scarce), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
