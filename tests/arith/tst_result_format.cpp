/*
 * Checks quillix's result text against hand-written rows and against independent references built
 * from std::to_chars and std::from_chars. The functions under test are format_result (decimal
 * places, round mode and separators), format_full_precision, _add_thousands_sep and
 * round_mode_from_text. Each `_data` slot fills a QTest table, and its partner slot runs once per
 * row via QFETCH. The property slots loop over fixed pseudo-random samples. They check read-back
 * values, digit counts, grouping, the 16-ulp rounding bound and floor/round/ceil bracketing. The
 * helpers in the anonymous namespace supply the reference texts and the exact decimal comparisons
 * these checks need.
 */
#include "arith/result_format.h"

#include <QString>
#include <QTest>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using quillix::ResultFormat;
using quillix::RoundMode;

// Registers RoundMode with Qt's meta-type system; addColumn<RoundMode> and QFETCH(RoundMode, ...)
// need this to store the enum in a test table.
Q_DECLARE_METATYPE(quillix::RoundMode)

namespace {

// Passed as places, this selects the unlimited rendering; the rows show that it rounds at ten
// places, and that INT_MIN is treated the same way.
constexpr int UNLIMITED = -1;
constexpr bool SEP_ON = true;
constexpr bool SEP_OFF = false;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
// The gap between 1.0 and the next double, 2^-52, which is also one ulp anywhere in [1, 2); the
// 16- and 17-ulp rows build values from multiples of it.
constexpr double ULP_OF_ONE = std::numeric_limits<double>::epsilon();

// The exact integer that the double nearest 1e300 holds.
const QString E300_DIGITS =
    QStringLiteral("1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375"
                   "0804478640437044438328838781769425232353604305756447921847867069828483872009265758037378302"
                   "3379478809005936895323497079994508111903896764088007465274278014249457925878882005684283811"
                   "5669472196386865459400540160");

// The exact decimal value of the double nearest 0.1.
const QString POINT_ONE_EXACT = QStringLiteral("0.1000000000000000055511151231257827021181583404541015625");

// Independent reference for rounding at n places: charconv's fixed text
// read back, which is the rounding step taken literally.
double rounded_at(double x, int places)
{
    // A fixed double has at most 309 integer digits plus sign and point, so 400 characters leave
    // room before the `places` fraction digits.
    std::string text(400 + places, '\0');
    // With a precision, to_chars behaves like printf and rounds the exact binary value at that
    // place, so ties exist only for dyadic values.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, places).ptr;
    double value = 0.0;
    // Reads the rounded text back to the nearest double, which is the reference each rendered text
    // must match.
    std::from_chars(text.data(), end, value);
    return value;
}

// Same conversion as rounded_at but keeps the text, for expected strings such as a value written
// with all 1074 places.
QString fixed_text(double x, int places)
{
    std::string text(400 + places, '\0');
    const auto end = std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed, places).ptr;
    // The length end - data drops the unused NUL padding of the buffer.
    return QString::fromLatin1(text.data(), end - text.data());
}

// Parses a rendered text back to a double after dropping group commas; any parse error or
// unconsumed character yields NaN, which no finite sample matches.
double read_back(const QString& text)
{
    // Copies the text first because remove() changes the string in place and the argument is
    // const.
    const QByteArray bytes = QString(text).remove(u',').toLatin1();
    double value = std::numeric_limits<double>::quiet_NaN();
    const auto [end, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (ec != std::errc() || end != bytes.data() + bytes.size())
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

// Counts the significant digits in charconv's shortest round-trip form, for example
// 0.30000000000000004 gives "3.0000000000000004e-01", which is 17 digits; 64 bytes hold 17 digits
// plus point, sign and exponent.
int shortest_digit_count(double x)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific).ptr;
    int count = 0;
    for (const char* p = buffer; p != end && *p != 'e'; ++p)
        count += *p >= '0' && *p <= '9';
    return count;
}

// Counts significant digits of a rendered text: keep the part before 'e', drop sign, point and
// commas, then strip leading and trailing zeros, always leaving at least one character. For
// example "0.0001" gives "1" (1), and "1.234e-05" gives "1234" (4).
int digit_count(const QString& text)
{
    QString mantissa = text.section(u'e', 0, 0);
    mantissa.remove(u'-').remove(u'.').remove(u',');
    while (mantissa.size() > 1 && mantissa.startsWith(u'0'))
        mantissa.remove(0, 1);
    while (mantissa.size() > 1 && mantissa.endsWith(u'0'))
        mantissa.chop(1);
    return int(mantissa.size());
}

// Integral means finite with no fractional part; such values are rendered with all their held
// integer digits rather than shortest digits.
bool is_integral(double x)
{
    return std::isfinite(x) && x == std::trunc(x);
}

// Zeros compare equal whatever their sign: the texts show no negative zero
// outside fixed places.
bool same_value(double a, double b)
{
    // For nonzero values the bit comparison demands the same sign and exact value, and unlike ==
    // it also matches a NaN with the identical bit pattern.
    return a == 0 ? b == 0 : std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// A fixed mix that reaches every path of the renderer: arbitrary bit
// patterns, ordinary magnitudes, decimals with eleven places (ties at the
// tenth place when they end in 5) and dyadic fractions (exact ties).
std::vector<double> sample_values()
{
    // The fixed seed makes the engine's sequence repeatable; the standard fixes mt19937_64's
    // output, but the uniform distributions map it in a library-specific way.
    std::mt19937_64 random(20240611);
    std::vector<double> values;
    for (int i = 0; i < 1500; ++i) {
        // Random bit patterns reach subnormals and extreme exponents; those with an all-ones
        // exponent (infinities and NaNs) are dropped, so fewer than 1500 are kept.
        const double x = std::bit_cast<double>(random());
        if (std::isfinite(x))
            values.push_back(x);
    }
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> decade(-14, 17);
    for (int i = 0; i < 1500; ++i)
        values.push_back((i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, decade(random)));
    std::uniform_int_distribution<long long> eleven_places(0, 100'000'000'000'000LL);
    for (int i = 0; i < 1000; ++i) {
        const long long n = eleven_places(random);
        // The values lie in [0, 1000] with eleven decimal places. Odd i keeps n as drawn. Even i
        // forces the last digit to 5: n = 12345678901234 becomes 12345678901235, giving
        // 123.45678901235, whose text is a tie at ten places.
        values.push_back(double(i % 2 ? n : n / 10 * 10 + 5) / 1e11);
    }
    std::uniform_int_distribution<long long> numerator(1, 1LL << 40);
    std::uniform_int_distribution<int> shift(1, 45);
    for (int i = 0; i < 1000; ++i)
        values.push_back(std::ldexp(double(numerator(random)), -shift(random)));
    return values;
}

// Doubles up to 40 steps either side of random 15-digit decimals at many
// magnitudes, so that the 16-ulp bound falls on both sides and on its edge.
std::vector<double> values_near_fifteen_digits()
{
    std::mt19937_64 random(20250611);
    // Fifteen-digit integers times 10^(e-14) give decimals d.dddddddddddddd×10^e with e from -60
    // to 14, all positive.
    std::uniform_int_distribution<long long> digits(100'000'000'000'000LL, 999'999'999'999'999LL);
    std::uniform_int_distribution<int> exponent(-60, 14);
    std::vector<double> values;
    for (int i = 0; i < 400; ++i) {
        const std::string decimal = std::to_string(digits(random)) + "e" + std::to_string(exponent(random) - 14);
        double nearest = 0.0;
        // from_chars returns the double nearest the decimal; the walks then take 40 neighbours
        // above and 40 below it, so each decimal adds 81 values.
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), nearest);
        double up = nearest;
        double down = nearest;
        values.push_back(nearest);
        for (int step = 0; step < 40; ++step) {
            values.push_back(up = std::nextafter(up, INF));
            // Moving toward 0.0 steps downward because every value here is positive.
            values.push_back(down = std::nextafter(down, 0.0));
        }
    }
    return values;
}

std::string scientific_text(double x, int precision)
{
    // Precision counts digits after the point, so there are precision+1 significant digits; the 16
    // extra bytes hold the sign, leading digit, point and an exponent such as "e-324".
    std::string text(precision + 16, '\0');
    // Shrinks the string to what to_chars wrote.
    text.resize(std::to_chars(text.data(), text.data() + text.size(), x, std::chars_format::scientific, precision).ptr -
                text.data());
    return text;
}

// Every double is a decimal of at most 767 significant digits.
std::string exact_text(double x)
{
    // With 766 digits after the point, the scientific text has 767 significant digits, which is
    // the exact decimal value padded with zeros.
    return scientific_text(x, 766);
}

// The sign of a - b for two positive decimals in scientific form.
int compare_decimals(const std::string& a, const std::string& b)
{
    // Splits "d.ddde±x" into its integer exponent and its digit string without the point.
    const auto split = [](const std::string& text) {
        const std::size_t e = text.find('e');
        std::string digits = text.substr(0, e);
        digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
        return std::pair{std::stoi(text.substr(e + 1)), digits};
    };
    auto [a_exponent, a_digits] = split(a);
    auto [b_exponent, b_digits] = split(b);
    // For positive normalized mantissas in [1, 10), a larger exponent always means a larger value.
    if (a_exponent != b_exponent)
        return a_exponent < b_exponent ? -1 : 1;
    const std::size_t length = std::max(a_digits.size(), b_digits.size());
    a_digits.resize(length, '0');
    // Pads the shorter digit string with trailing zeros, so that a lexical comparison of
    // equal-length strings is a numeric one. For example, "15" against "149999" becomes "150000"
    // against "149999", giving 1.
    b_digits.resize(length, '0');
    return a_digits.compare(b_digits) < 0 ? -1 : a_digits == b_digits ? 0 : 1;
}

// Significant digits of a fixed-point text through its last place.
int significant_digits(const QString& text)
{
    // Drops the sign, point and commas, then the leading zeros; trailing zeros stay because they
    // are places the text shows. For example "0.0100" counts 3 and "-0.00" counts 0.
    QString digits = QString(text).remove(u'-').remove(u'.').remove(u',');
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    return int(digits.size());
}

}  // namespace

// Each private slot is one test; QTest runs a slot's `_data` partner first and then calls the slot
// once per table row.
class TestResultFormat : public QObject {
    Q_OBJECT

private slots:
    void renders_result_text_data();
    void renders_result_text();
    void caps_absurd_places_at_the_digits_a_double_holds_data();
    void caps_absurd_places_at_the_digits_a_double_holds();
    void full_precision_text_data();
    void full_precision_text();
    void groups_integer_digits_data();
    void groups_integer_digits();
    void round_mode_from_text_data();
    void round_mode_from_text();
    void unlimited_text_reads_back_as_the_value_rounded_at_ten_places();
    void full_precision_text_is_the_shortest_that_reads_back();
    void separators_group_the_rendered_text();
    void fifteen_digits_are_rounded_only_within_sixteen_ulps();
    void modes_bracket_and_render_again_unchanged();
};

void TestResultFormat::renders_result_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<RoundMode>("mode");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<QString>("expected");

    // Pushes one row in column order; because expected is a QString, plain string literals convert
    // in the calls below.
    const auto row = [](const char* tag, double value, int places, RoundMode mode, bool separators,
                        const QString& expected) {
        QTest::newRow(tag) << value << places << mode << separators << expected;
    };
    // Single-letter aliases keep each row on one line.
    const RoundMode R = RoundMode::Round;
    const RoundMode F = RoundMode::Floor;
    const RoundMode C = RoundMode::Ceil;

    // 0.1 + 0.2 holds 0.30000000000000004, and at ten places that becomes 0.3000000000 with its
    // trailing zeros dropped.
    row("unlimited rounds 0.1+0.2 at ten places", 0.1 + 0.2, UNLIMITED, R, SEP_OFF, "0.3");
    row("INT_MIN places is unlimited", 1.0 / 3.0, INT_MIN, R, SEP_OFF, "0.3333333333");
    row("unlimited one third", 1.0 / 3.0, UNLIMITED, R, SEP_OFF, "0.3333333333");
    row("unlimited two thirds rounds up", 2.0 / 3.0, UNLIMITED, R, SEP_OFF, "0.6666666667");
    row("one third at 4 places", 1.0 / 3.0, 4, R, SEP_ON, "0.3333");
    // Round takes halves away from zero: 2.5 becomes 3, 3.5 becomes 4 and -2.5 becomes -3.
    row("a half at 0 places rounds away from zero", 10.0 / 4.0, 0, R, SEP_OFF, "3");
    row("3.5 at 0 places rounds up to 4", 3.5, 0, R, SEP_OFF, "4");
    row("-2.5 at 0 places rounds away from zero", -2.5, 0, R, SEP_OFF, "-3");
    row("2.5 floor at 0 places", 2.5, 0, F, SEP_OFF, "2");
    row("-2.5 ceil at 0 places", -2.5, 0, C, SEP_OFF, "-2");
    // The double 1.005 lies slightly below 1.005, yet Round gives 1.01, because the renderer
    // rounds the decimal as written and not the binary value.
    row("1.005 round is a half as written", 1.005, 2, R, SEP_OFF, "1.01");
    row("1.005 floor", 1.005, 2, F, SEP_OFF, "1.00");
    row("1.005 ceil", 1.005, 2, C, SEP_OFF, "1.01");
    row("-1.234 round", -1.234, 2, R, SEP_OFF, "-1.23");
    row("-1.234 floor goes away from zero", -1.234, 2, F, SEP_OFF, "-1.24");
    row("-1.234 ceil goes toward zero", -1.234, 2, C, SEP_OFF, "-1.23");
    row("0.29 round", 0.29, 2, R, SEP_OFF, "0.29");
    // Floor and ceil also work from the short decimal, so a value a few ulps off 0.29, 8.2 or 0.3
    // (even 8.2 - 0.2 or 0.1 * 3) keeps that decimal instead of stepping one unit away.
    row("0.29 floor ignores the double's error below", 0.29, 2, F, SEP_OFF, "0.29");
    row("0.29 ceil", 0.29, 2, C, SEP_OFF, "0.29");
    row("1.1 ceil ignores the double's error above", 1.1, 2, C, SEP_OFF, "1.10");
    row("8.2 floor ignores the double's error below", 8.2, 2, F, SEP_OFF, "8.20");
    row("8.2-0.2 floor drifted ulps below 8", 8.2 - 0.2, 2, F, SEP_OFF, "8.00");
    row("0.1*3 ceil drifted ulps above 0.3", 0.1 * 3, 2, C, SEP_OFF, "0.30");
    row("2.675 round is a half as written", 2.675, 2, R, SEP_OFF, "2.68");
    row("2.675 floor", 2.675, 2, F, SEP_OFF, "2.67");
    row("2.675 ceil", 2.675, 2, C, SEP_OFF, "2.68");
    row("-2.675 round goes away from zero", -2.675, 2, R, SEP_OFF, "-2.68");
    row("exact half 0.125 rounds up", 0.125, 2, R, SEP_OFF, "0.13");
    row("exact half 0.375 rounds up", 0.375, 2, R, SEP_OFF, "0.38");
    // Carrying a rounded-up place can add an integer digit: 99.995 becomes 100.00, and -9.995 with
    // Floor becomes -10.00.
    row("99.995 carries into a new digit", 99.995, 2, R, SEP_OFF, "100.00");
    row("-9.995 floor carries into a new digit", -9.995, 2, F, SEP_OFF, "-10.00");
    row("9.999 floor cuts", 9.999, 2, F, SEP_OFF, "9.99");
    row("1234.75 round at 1 place grouped", 1234.5 + 0.25, 1, R, SEP_ON, "1,234.8");
    row("1234.75 floor at 1 place grouped", 1234.5 + 0.25, 1, F, SEP_ON, "1,234.7");
    row("unlimited grouped with fraction", 1234567.891, UNLIMITED, R, SEP_ON, "1,234,567.891");
    row("unlimited grouped negative integer", -1234.0, UNLIMITED, R, SEP_ON, "-1,234");
    row("unlimited integer without separators", 2468.0, UNLIMITED, R, SEP_OFF, "2468");
    // Large integral values are written as the full integer the double holds, not in exponent
    // form, and are grouped when separators are on.
    row("1e23 shows its held integer", 1e23, UNLIMITED, R, SEP_OFF, "99999999999999991611392");
    row("1e23 grouped", 1e23, UNLIMITED, R, SEP_ON, "99,999,999,999,999,991,611,392");
    row("2^53 grouped", 9007199254740992.0, UNLIMITED, R, SEP_ON, "9,007,199,254,740,992");
    row("1e20 in full", 1e20, UNLIMITED, R, SEP_OFF, "100000000000000000000");
    // Small magnitudes switch to exponent form with at least two exponent digits, and separators
    // never touch that form.
    row("exponent text is not grouped", 1.0 / 100000.0, UNLIMITED, R, SEP_ON, "1e-05");
    row("exponent text with a point", 0.00001234, UNLIMITED, R, SEP_OFF, "1.234e-05");
    row("exponent text with a point negative", -0.000015, UNLIMITED, R, SEP_OFF, "-1.5e-05");
    // At ten places 0.0000123456789 is 0.0000123457, which is then shown as 1.23457e-05.
    row("exponent text after rounding at ten places", 0.0000123456789, UNLIMITED, R, SEP_OFF, "1.23457e-05");
    row("0.0001 is fixed", 0.0001, UNLIMITED, R, SEP_OFF, "0.0001");
    row("just below 0.0001 is exponent", 0.00009999, UNLIMITED, R, SEP_OFF, "9.999e-05");
    // The choice between fixed and exponent form uses the rounded value: 9.99999999999e-05 rounds
    // to 0.0001, so it is written fixed.
    row("rounding up to 0.0001 turns fixed", 9.99999999999e-05, UNLIMITED, R, SEP_OFF, "0.0001");
    // At ten places the smallest nonzero result is 1e-10; anything that rounds below it prints
    // "0", without a sign even when negative.
    row("1e-10 is the smallest unlimited text", 1e-10, UNLIMITED, R, SEP_OFF, "1e-10");
    row("5e-11 is held above the half", 0.00000000005, UNLIMITED, R, SEP_OFF, "1e-10");
    row("4e-11 rounds to zero", 0.00000000004, UNLIMITED, R, SEP_OFF, "0");
    row("tiny negative rounds to unsigned zero", -4e-11, UNLIMITED, R, SEP_OFF, "0");
    row("unlimited rounding carries to an integer", 0.99999999999, UNLIMITED, R, SEP_OFF, "1");
    row("unlimited rounding carries to a negative integer", -0.99999999999, UNLIMITED, R, SEP_OFF, "-1");
    // 2^-11 is exactly 0.00048828125, a true tie at the eleventh place, and it resolves to the
    // even digit 2.
    row("exact tie at the 11th place goes to even", std::ldexp(1.0, -11), UNLIMITED, R, SEP_OFF, "0.0004882812");
    row("negative exact tie at the 11th place", -std::ldexp(1.0, -11), UNLIMITED, R, SEP_OFF, "-0.0004882812");
    // 3 * 2^-12 is 0.000732421875; the digits past the tenth place are 75, above half, so the
    // result rounds up to ...219.
    row("12 places rounded up at ten", 3 * std::ldexp(1.0, -12), UNLIMITED, R, SEP_OFF, "0.0007324219");
    row("rounding to 16 digits reads back", 123456.789012345678, UNLIMITED, R, SEP_OFF, "123456.7890123457");
    row("rounding to 15 digits", 98765.43210987654321, UNLIMITED, R, SEP_OFF, "98765.4321098766");
    row("largest fraction digits in fixed", 1234567890123456.8, UNLIMITED, R, SEP_OFF, "1234567890123456.8");
    // Just below 2^52 the spacing of doubles is 0.5, so 4503599627370495.5 is held exactly and its
    // half is shown.
    row("last half before 2^52", 4503599627370495.5, UNLIMITED, R, SEP_OFF, "4503599627370495.5");
    row("power results", 0.5, UNLIMITED, R, SEP_OFF, "0.5");
    row("negative integer", -4.0, UNLIMITED, R, SEP_OFF, "-4");
    row("integer 512", 512.0, UNLIMITED, R, SEP_OFF, "512");
    row("floor division result 9.0", 9.0, UNLIMITED, R, SEP_OFF, "9");
    row("7.5", 7.5, UNLIMITED, R, SEP_OFF, "7.5");
    // A result that rounds to zero shows no minus sign in any mode, whereas Floor of -0.001 moves
    // away from zero to -0.01.
    row("-0.001 round gives an unsigned zero", -0.001, 2, R, SEP_OFF, "0.00");
    row("-0.001 floor", -0.001, 2, F, SEP_OFF, "-0.01");
    row("-0.001 ceil gives an unsigned zero", -0.001, 2, C, SEP_OFF, "0.00");
    row("-0.005 round is a half away from zero", -0.005, 2, R, SEP_OFF, "-0.01");
    row("-0.004 round gives an unsigned zero", -0.004, 2, R, SEP_OFF, "0.00");
    row("a tiny negative value at 20 places", -1e-25, 20, R, SEP_OFF, "0.00000000000000000000");
    row("-0.4 round at 0 places drops the sign", -0.4, 0, R, SEP_OFF, "0");
    row("-0.5 ceil at 0 places", -0.5, 0, C, SEP_OFF, "0");
    row("negative zero unlimited", -0.0, UNLIMITED, R, SEP_OFF, "0");
    row("negative zero at 0 places round", -0.0, 0, R, SEP_OFF, "0");
    row("negative zero at 0 places floor", -0.0, 0, F, SEP_OFF, "0");
    row("negative zero at 2 places round", -0.0, 2, R, SEP_OFF, "0.00");
    row("negative zero at 2 places floor", -0.0, 2, F, SEP_OFF, "0.00");
    row("negative zero at 2 places ceil", -0.0, 2, C, SEP_OFF, "0.00");
    row("negative zero grouped", -0.0, 2, R, SEP_ON, "0.00");
    // E300_DIGITS is what the fixed text of 1e300 must show before its fraction places.
    row("1e300 at 0 places", 1e300, 0, R, SEP_OFF, E300_DIGITS);
    row("1e300 at 2 places", 1e300, 2, R, SEP_OFF, E300_DIGITS + ".00");
    row("1e300 floor at 10 places", 1e300, 10, F, SEP_OFF, E300_DIGITS + ".0000000000");
    row("1e300 grouped at 0 places", 1e300, 0, R, SEP_ON, quillix::_add_thousands_sep(E300_DIGITS));
    // Past 17 digits the places show the exact binary value of 0.1, here cut at the 25th digit of
    // POINT_ONE_EXACT.
    row("0.1 at 25 places shows held digits", 0.1, 25, R, SEP_OFF, "0.1000000000000000055511151");
    row("floor of a tiny value at 25 places", 1.23456789e-20, 25, F, SEP_OFF, "0.0000000000000000000123456");
    row("ceil of a tiny value at 25 places", 1.23456789e-20, 25, C, SEP_OFF, "0.0000000000000000000123457");
    row("negative floor of a tiny value at 25 places", -1.23456789e-20, 25, F, SEP_OFF, "-0.0000000000000000000123457");
    // When the place lies beyond the value's 15 significant digits, floor and ceil act on the
    // exact binary value, so 2.202 becomes ...199999....
    row("floor past the 15 digits cuts the binary value", 2.202, 23, F, SEP_OFF, "2.20199999999999995736743");
    row("floor of a 17-digit value at 10 places cuts the binary value", 12345678.123456789, 10, F, SEP_OFF,
        "12345678.1234567891");
    row("round past the 15 digits shows the binary digits", 1234567890.1234567, 10, R, SEP_OFF,
        "1234567890.1234567165");
    row("one third at 20 places shows the binary digits", 1.0 / 3.0, 20, R, SEP_OFF, "0.33333333333333331483");
    // 0.1 + 0.2 has its 15th significant digit at place 15, so Ceil there rounds from the decimal
    // 0.3; at place 16 it sees the binary value just above 0.3.
    row("ceil at the 15th digit rounds the decimal", 0.1 + 0.2, 15, C, SEP_OFF, "0.300000000000000");
    row("ceil at the 16th digit sees the binary value", 0.1 + 0.2, 16, C, SEP_OFF, "0.3000000000000001");
    // This double is about 0.09999999999999999167, whose leading digit sits at place 2, so its 15
    // significant digits end at place 16 and round to 0.1.
    row("a double just below 0.1 has its 15th digit at place 16", std::nextafter(0.1, 0.0), 16, F, SEP_OFF,
        "0.1000000000000000");
    row("a double just below 0.1 at 17 places", std::nextafter(0.1, 0.0), 17, F, SEP_OFF, "0.09999999999999999");
    // The 15 digits of 0.1 end at place 15, so place 16 lies past them and Ceil acts on the binary
    // value, which is slightly above 0.1.
    row("0.1 at 16 places is past its 15 digits", 0.1, 16, C, SEP_OFF, "0.1000000000000001");
    // At 14 places the value 1 has 15 digits. A value 16 ulps away still counts as the decimal; at
    // 17 ulps the binary value decides, on either side of 1 and of 2.
    row("16 ulps above the decimal round from it", 1 + 16 * ULP_OF_ONE, 14, C, SEP_OFF, "1.00000000000000");
    row("17 ulps above the decimal see the binary value", 1 + 17 * ULP_OF_ONE, 14, C, SEP_OFF, "1.00000000000001");
    row("16 ulps below a decimal across a binade", 2 - 16 * ULP_OF_ONE, 14, F, SEP_OFF, "2.00000000000000");
    row("17 ulps below a decimal across a binade", 2 - 17 * ULP_OF_ONE, 14, F, SEP_OFF, "1.99999999999999");
    // 1.5e-308 is subnormal, and its first nonzero digit is at place 308.
    row("floor of a subnormal at 308 places", 1.5e-308, 308, F, SEP_OFF, "0." + QString(307, u'0') + "1");
    row("round grouped negative", -1234567.891, 2, R, SEP_ON, "-1,234,567.89");
    // Infinities and NaN ignore places, mode and separators, and a NaN's sign bit is never shown.
    row("inf unlimited", INF, UNLIMITED, R, SEP_ON, "inf");
    row("inf at 2 places", INF, 2, R, SEP_ON, "inf");
    row("inf at 0 places", INF, 0, R, SEP_OFF, "inf");
    row("-inf at 0 places floor", -INF, 0, F, SEP_OFF, "-inf");
    row("-inf at 3 places ceil", -INF, 3, C, SEP_ON, "-inf");
    row("nan unlimited", NAN_VALUE, UNLIMITED, R, SEP_ON, "nan");
    row("nan at 0 places", NAN_VALUE, 0, R, SEP_OFF, "nan");
    row("negative nan shows no sign", -NAN_VALUE, 2, F, SEP_OFF, "nan");
}

void TestResultFormat::renders_result_text()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(RoundMode, mode);
    QFETCH(bool, separators);
    QFETCH(QString, expected);

    // ResultFormat is built from places, mode and separators in that order.
    QCOMPARE(quillix::format_result(value, ResultFormat{places, mode, separators}), expected);
}

void TestResultFormat::caps_absurd_places_at_the_digits_a_double_holds_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<RoundMode>("mode");
    QTest::addColumn<QString>("expected");

    // "0." followed by exactly 1074 fraction digits. 1074 is the most fraction places any double
    // has, since 2^-1074 has exactly that many, so at this width every double is exact.
    const QString point_one = POINT_ONE_EXACT.leftJustified(2 + 1074, u'0');
    QTest::newRow("1074 places are all shown") << 0.1 << 1074 << RoundMode::Round << point_one;
    // Any larger places value, up to INT_MAX, is capped to 1074 and gives the same text in every
    // mode.
    QTest::newRow("1075 places show 1074") << 0.1 << 1075 << RoundMode::Round << point_one;
    QTest::newRow("a billion places show 1074") << 0.1 << 1'000'000'000 << RoundMode::Round << point_one;
    QTest::newRow("INT_MAX places floor") << 0.1 << INT_MAX << RoundMode::Floor << point_one;
    QTest::newRow("INT_MAX places ceil") << 0.1 << INT_MAX << RoundMode::Ceil << point_one;
    // The largest double has 309 integer digits, so this text is the longest the renderer
    // produces.
    QTest::newRow("largest double at INT_MAX places")
        << -std::numeric_limits<double>::max() << INT_MAX << RoundMode::Round
        << fixed_text(-std::numeric_limits<double>::max(), 1074);
    QTest::newRow("smallest subnormal needs all 1074 places")
        << std::numeric_limits<double>::denorm_min() << INT_MAX << RoundMode::Ceil
        << fixed_text(std::numeric_limits<double>::denorm_min(), 1074);
}

void TestResultFormat::caps_absurd_places_at_the_digits_a_double_holds()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(RoundMode, mode);
    QFETCH(QString, expected);

    const QString text = quillix::format_result(value, ResultFormat{places, mode, false});
    QCOMPARE(text, expected);
    // Exactly 1074 digits must follow the point.
    QCOMPARE(text.size() - text.indexOf(u'.') - 1, 1074);
    // An exact text must read back to the identical double.
    QVERIFY(same_value(read_back(text), value));
}

// Full precision uses the shortest digits that read back, with no rounding at ten places and no
// separators; integral values still show every held integer digit.
void TestResultFormat::full_precision_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.1+0.2 unrounded") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("one third unrounded") << 1.0 / 3.0 << "0.3333333333333333";
    QTest::newRow("integral 1e20 in full") << 1e20 << "100000000000000000000";
    QTest::newRow("integral 1e23 held digits") << 1e23 << "99999999999999991611392";
    QTest::newRow("negative integral") << -1234.0 << "-1234";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("no separators") << 1234567.891 << "1234567.891";
    QTest::newRow("sin(pi) exponent form") << 1.2246467991473532e-16 << "1.2246467991473532e-16";
    QTest::newRow("single digit exponent form") << 1e-5 << "1e-05";
    QTest::newRow("three digit exponent") << -1e-100 << "-1e-100";
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "5e-324";
    // Unlike the unlimited rendering, values below 1e-10 are kept rather than rounded to zero.
    QTest::newRow("tiny values are not rounded to zero") << 4e-11 << "4e-11";
    QTest::newRow("0.0001 fixed") << 0.0001 << "0.0001";
    QTest::newRow("last half before 2^52 unrounded") << 4503599627370495.5 << "4503599627370495.5";
    QTest::newRow("inf") << INF << "inf";
    QTest::newRow("-inf") << -INF << "-inf";
    QTest::newRow("nan") << NAN_VALUE << "nan";
}

void TestResultFormat::full_precision_text()
{
    QFETCH(double, value);
    QFETCH(QString, expected);

    QCOMPARE(quillix::format_full_precision(value), expected);
}

// In every row, only a lone optional minus sign followed by digits and at most one point gets
// grouped, and only to the left of the point; anything else comes back unchanged.
void TestResultFormat::groups_integer_digits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("integer and fraction") << "1234567.891"
                                          << "1,234,567.891";
    QTest::newRow("fraction is never grouped") << "12345.6789012"
                                               << "12,345.6789012";
    QTest::newRow("sign set aside") << "-1234"
                                    << "-1,234";
    QTest::newRow("sign set aside with six digits") << "-123456.5"
                                                    << "-123,456.5";
    QTest::newRow("three digits unchanged") << "123"
                                            << "123";
    QTest::newRow("four digits") << "1234"
                                 << "1,234";
    QTest::newRow("small fraction unchanged") << "0.3333"
                                              << "0.3333";
    QTest::newRow("negative zero unchanged") << "-0.00"
                                             << "-0.00";
    QTest::newRow("lower-case exponent unchanged") << "1.5e-05"
                                                   << "1.5e-05";
    QTest::newRow("upper-case exponent anywhere unchanged") << "12345E5"
                                                            << "12345E5";
    QTest::newRow("two points unchanged") << "1234.5.6"
                                          << "1234.5.6";
    QTest::newRow("inf unchanged") << "inf"
                                   << "inf";
    QTest::newRow("-inf unchanged") << "-inf"
                                    << "-inf";
    QTest::newRow("nan unchanged") << "nan"
                                   << "nan";
    QTest::newRow("plus sign is not set aside") << "+1234"
                                                << "+1234";
    QTest::newRow("second minus is no digit") << "--1234"
                                              << "--1234";
    QTest::newRow("already grouped unchanged") << "1,234"
                                               << "1,234";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("point without integer digits") << "-.5"
                                                  << "-.5";
    // Non-ASCII decimal digits count as digits.
    QTest::newRow("Unicode decimal digits group")
        << QStringLiteral(u"\u0661\u0662\u0663\u0664\u0665") << QStringLiteral(u"\u0661\u0662,\u0663\u0664\u0665");
    // Each of these digits is a surrogate pair; they are grouped by code point, so no comma lands
    // inside a pair.
    QTest::newRow("digits outside the BMP are not split")
        << QStringLiteral(u"\U0001D7CF\U0001D7D0\U0001D7D1\U0001D7D2")
        << QStringLiteral(u"\U0001D7CF,\U0001D7D0\U0001D7D1\U0001D7D2");
}

void TestResultFormat::groups_integer_digits()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(quillix::_add_thousands_sep(text), expected);
}

void TestResultFormat::round_mode_from_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<RoundMode>("expected");

    // Only the exact lower-case names select Floor or Ceil; case variants, other words, whitespace
    // and the empty text all fall back to Round.
    QTest::newRow("floor") << "floor" << RoundMode::Floor;
    QTest::newRow("ceil") << "ceil" << RoundMode::Ceil;
    QTest::newRow("round") << "round" << RoundMode::Round;
    QTest::newRow("capital Round is round") << "Round" << RoundMode::Round;
    QTest::newRow("capital Floor is round") << "Floor" << RoundMode::Round;
    QTest::newRow("unknown truncate is round") << "truncate" << RoundMode::Round;
    QTest::newRow("trailing space is round") << "ceil " << RoundMode::Round;
    QTest::newRow("empty is round") << "" << RoundMode::Round;
}

void TestResultFormat::round_mode_from_text()
{
    QFETCH(QString, text);
    QFETCH(RoundMode, expected);

    QCOMPARE(quillix::round_mode_from_text(text), expected);
}

// The renderer rounds the shortest digits instead of the exact value; the
// two must agree, ties included.
void TestResultFormat::unlimited_text_reads_back_as_the_value_rounded_at_ten_places()
{
    for (const double x : sample_values()) {
        // Separators are on, so read_back's comma removal is exercised as well.
        const QString text = quillix::format_result(x, ResultFormat{UNLIMITED, RoundMode::Round, true});
        const double rounded = rounded_at(x, 10);
        // %.17g in the failure message prints enough digits to identify the sample.
        if (!same_value(read_back(text), rounded))
            QFAIL(qPrintable(QStringLiteral("%1 renders as %2").arg(x, 0, 'g', 17).arg(text)));
        // Besides matching in value, the text without commas must equal the shortest digits of the
        // rounded double.
        QCOMPARE(QString(text).remove(u','), quillix::format_full_precision(rounded));
    }
}

void TestResultFormat::full_precision_text_is_the_shortest_that_reads_back()
{
    for (const double x : sample_values()) {
        const QString text = quillix::format_full_precision(x);
        if (!same_value(read_back(text), x))
            QFAIL(qPrintable(QStringLiteral("%1 renders as %2").arg(x, 0, 'g', 17).arg(text)));
        // Integral values are skipped because they show all held digits: 1e23 is written with 23
        // digits, while its shortest form has 1.
        if (!is_integral(x))
            QCOMPARE(digit_count(text), shortest_digit_count(x));
    }
}

void TestResultFormat::separators_group_the_rendered_text()
{
    const RoundMode modes[] = {RoundMode::Round, RoundMode::Floor};
    for (const double x : sample_values()) {
        for (const int places : {UNLIMITED, 0, 3}) {
            for (const RoundMode mode : modes) {
                const QString plain = quillix::format_result(x, ResultFormat{places, mode, false});
                // With separators on, the text must be exactly the plain text passed through
                // _add_thousands_sep, for unlimited, 0 and 3 places and in two modes.
                QCOMPARE(quillix::format_result(x, ResultFormat{places, mode, true}),
                         quillix::_add_thousands_sep(plain));
            }
        }
    }
}

// Where the 15-digit decimal d lies above x, "floor" at d's last place gives d
// when d is the value rounded and one unit less when x is; "ceil" likewise
// below. The reference compares d exactly with x - 16 ulp and x + 16 ulp.
void TestResultFormat::fifteen_digits_are_rounded_only_within_sixteen_ulps()
{
    int within = 0;
    int beyond = 0;
    for (const double x : values_near_fifteen_digits()) {
        // One ulp of a normal double is 2^(exponent - 52); for example x = 1.5 has ilogb 0, giving
        // 2^-52.
        const double ulp = std::ldexp(1.0, std::ilogb(x) - (std::numeric_limits<double>::digits - 1));
        const double below = x - 16 * ulp;
        const double above = x + 16 * ulp;
        if (x - below != 16 * ulp || above - x != 16 * ulp)
            continue;  // the bound falls between two doubles
        // With 14 digits after the point this gives d, the correctly rounded 15-significant-digit
        // decimal of x.
        const std::string fifteen = scientific_text(x, 14);
        // A positive side means d lies above x.
        const int side = compare_decimals(fifteen, exact_text(x));
        // The fraction places at which d's last digit falls: for 1.23456789012345e+02 that is 12.
        // When the exponent exceeds 14 the count goes negative and the value is skipped, and so is
        // any x that equals d exactly.
        const int places = 14 - std::stoi(fifteen.substr(fifteen.find('e') + 1));
        if (side == 0 || places < 0)
            continue;
        // Compares d exactly with the exact decimals of x - 16 ulp and x + 16 ulp.
        const bool rounds_fifteen =
            compare_decimals(fifteen, exact_text(below)) >= 0 && compare_decimals(fifteen, exact_text(above)) <= 0;
        (rounds_fifteen ? within : beyond)++;

        // Floor is used when d lies above x and Ceil when it lies below, so d comes out only if
        // the renderer treats x as the decimal d; if it acts on the binary value, the result is
        // one unit short of d.
        const RoundMode mode = side > 0 ? RoundMode::Floor : RoundMode::Ceil;
        const QString text = quillix::format_result(x, ResultFormat{places, mode, false});
        double fifteen_value = 0.0;
        std::from_chars(fifteen.data(), fifteen.data() + fifteen.size(), fifteen_value);
        if ((read_back(text) == fifteen_value) != rounds_fifteen)
            QFAIL(qPrintable(QStringLiteral("%1 at %2 places renders as %3; its 15 digits %4 are %5 16 ulps")
                                 .arg(x, 0, 'g', 17)
                                 .arg(places)
                                 .arg(text, QString::fromStdString(fifteen), rounds_fifteen ? "within" : "beyond")));
    }
    // Both outcomes must occur more than 100 times, so that the bound is exercised on both sides.
    QVERIFY(within > 100 && beyond > 100);
}

// "floor" and "ceil" enclose the nearest, which is one of them; and a result
// read back renders as itself, in every mode where it holds at most 15
// significant digits, so that results re-read by the cascade do not creep.
// (Past 15 digits "floor" and "ceil" cut the binary value of the re-read
// double, which may lie below or above the text.)
void TestResultFormat::modes_bracket_and_render_again_unchanged()
{
    const RoundMode modes[] = {RoundMode::Floor, RoundMode::Round, RoundMode::Ceil};
    for (const double x : sample_values()) {
        for (const int places : {0, 1, 2, 5, 10, 12, 17}) {
            QString texts[3];
            for (int i = 0; i < 3; ++i) {
                const ResultFormat format{places, modes[i], false};
                texts[i] = quillix::format_result(x, format);
                // For Floor and Ceil, texts with more than 15 significant digits are not
                // re-rendered (see above), but they still take part in the bracketing check.
                if (modes[i] != RoundMode::Round && significant_digits(texts[i]) > 15)
                    continue;
                // Rendering the read-back value with the same format must reproduce the text.
                const QString again = quillix::format_result(read_back(texts[i]), format);
                if (again != texts[i])
                    QFAIL(qPrintable(QStringLiteral("%1 at %2 places in mode %3 renders as %4, read back as %5")
                                         .arg(x, 0, 'g', 17)
                                         .arg(places)
                                         .arg(i)
                                         .arg(texts[i], again)));
            }
            const double floor = read_back(texts[0]);
            const double nearest = read_back(texts[1]);
            const double ceil = read_back(texts[2]);
            // The three read-back values must satisfy floor ≤ nearest ≤ ceil, and nearest must
            // equal one of the other two.
            if (!(floor <= nearest && nearest <= ceil) || (nearest != floor && nearest != ceil))
                QFAIL(qPrintable(QStringLiteral("%1 at %2 places renders as %3 / %4 / %5")
                                     .arg(x, 0, 'g', 17)
                                     .arg(places)
                                     .arg(texts[0], texts[1], texts[2])));
        }
    }
}

// Generates main() with a non-GUI application object; the moc include below is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestResultFormat)
#include "tst_result_format.moc"
