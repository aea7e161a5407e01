#include "arith/result_format.h"

#include <QChar>
#include <QStringView>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// All conversions between doubles and decimal text go through <charconv>:
// it is correctly rounded (ties to even) and, unlike printf and strtod,
// ignores the locale that the desktop application sets.

namespace quillix {

namespace {

// Unlimited rendering first rounds to this many places, so that 0.1+0.2
// shows as 0.3 rather than 0.30000000000000004.
constexpr int UNLIMITED_PLACES = 10;

// A double holds at most 1074 binary, hence 1074 decimal, fraction digits,
// so places beyond this could only add zeros. Capping the text here keeps a
// settings file holding 1000000000 places from building a gigabyte line,
// while every text still shows the exact value of the double.
constexpr int MAX_TEXT_PLACES = 1074;

// Every decimal of at most this many significant digits is the shortest
// text of the double nearest to it (DBL_DIG).
constexpr int ROUND_TRIP_DIGITS = 15;

constexpr double TWO_POW_52 = 4503599627370496.0;
constexpr double TWO_POW_53 = 9007199254740992.0;

// Up to 10^22 the powers of ten are exact doubles.
constexpr int MAX_EXACT_POWER_OF_TEN = 22;

// "-", the 309 integer digits of the largest double with their 102 commas,
// ".", the fraction.
using TextBuffer = std::array<char, 1 + 309 + 102 + 1 + MAX_TEXT_PLACES + 16>;

constexpr auto EXACT_POWERS_OF_TEN = [] {
    std::array<double, MAX_EXACT_POWER_OF_TEN + 1> powers{};
    double p = 1.0;
    for (double& power : powers) {
        power = p;
        p *= 10.0;
    }
    return powers;
}();

// A decimal d0.d1d2... × 10^exponent without trailing zero digits; no digits
// at all means zero.
struct Decimal {
    bool negative = false;
    int exponent = 0;
    int count = 0;
    std::array<char, 24> digits{};
};

QString non_finite_text(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
}

// Every double of magnitude 2^52 or more is integral.
bool is_integral(double finite_value)
{
    if (std::fabs(finite_value) >= TWO_POW_52)
        return true;
    return finite_value == static_cast<double>(static_cast<std::int64_t>(finite_value));
}

// The exact integer digits of an integral double; both zeros give "0".
char* write_integer(char* out, char* end, double integral)
{
    if (integral == 0) {
        *out = '0';
        return out + 1;
    }
    if (std::fabs(integral) <= TWO_POW_53)
        return std::to_chars(out, end, static_cast<std::int64_t>(integral)).ptr;
    return std::to_chars(out, end, integral, std::chars_format::fixed, 0).ptr;
}

double parse_double(const char* first, const char* last)
{
    double value = 0.0;
    std::from_chars(first, last, value);
    return value;
}

// Most results are short decimals n / 10^k with n below 10^15. When such a
// decimal reads back to the value it is its shortest text, since no two
// decimals of at most 15 significant digits share a double; finding it with
// a few exact products and one correctly rounded division is several times
// cheaper than the general shortest conversion.
bool short_decimal(double value, Decimal& d)
{
    constexpr double LIMIT = 1e15;
    const double magnitude = std::fabs(value);
    for (int k = 0; k <= MAX_EXACT_POWER_OF_TEN; ++k) {
        const double scaled = magnitude * EXACT_POWERS_OF_TEN[k];
        if (scaled >= LIMIT)
            return false;
        const double n = std::nearbyint(scaled);
        if (n == 0.0 || n / EXACT_POWERS_OF_TEN[k] != magnitude)
            continue;
        std::array<char, 24> digits;
        const char* last =
            std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::int64_t>(n)).ptr;
        const int length = static_cast<int>(last - digits.data());
        d.negative = value < 0;
        d.exponent = length - 1 - k;
        d.count = length;
        std::copy(static_cast<const char*>(digits.data()), last, d.digits.begin());
        while (d.count > 0 && d.digits[d.count - 1] == '0')
            --d.count;
        return true;
    }
    return false;
}

// The shortest digits that read back to `value` (a finite non-zero double);
// among equally short ones charconv takes the one nearest to the value.
Decimal shortest_decimal(double value)
{
    Decimal fast;
    if (short_decimal(value, fast))
        return fast;

    std::array<char, 32> buffer;
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const char* p = buffer.data();
    Decimal d;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p != 'e'; ++p) {
        if (*p != '.')
            d.digits[d.count++] = *p;
    }
    ++p;
    const bool negative_exponent = *p == '-';
    std::from_chars(p + 1, end, d.exponent);
    if (negative_exponent)
        d.exponent = -d.exponent;
    while (d.count > 0 && d.digits[d.count - 1] == '0')
        --d.count;
    return d;
}

// The layout of unlimited results: fixed notation from 0.0001 up, otherwise
// the digits with a point behind the first, "e-" and at least two exponent
// digits. An integral decimal gets no point.
char* write_decimal(char* out, const Decimal& d)
{
    if (d.count == 0) {
        *out = '0';
        return out + 1;
    }
    if (d.negative)
        *out++ = '-';
    if (d.exponent >= 0) {
        const int integer_digits = d.exponent + 1;
        for (int i = 0; i < integer_digits; ++i)
            *out++ = i < d.count ? d.digits[i] : '0';
        if (d.count > integer_digits) {
            *out++ = '.';
            out = std::copy(d.digits.begin() + integer_digits, d.digits.begin() + d.count, out);
        }
        return out;
    }
    if (d.exponent >= -4) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -d.exponent - 1, '0');
        return std::copy(d.digits.begin(), d.digits.begin() + d.count, out);
    }
    *out++ = d.digits[0];
    if (d.count > 1) {
        *out++ = '.';
        out = std::copy(d.digits.begin() + 1, d.digits.begin() + d.count, out);
    }
    *out++ = 'e';
    *out++ = '-';
    if (-d.exponent < 10)
        *out++ = '0';
    return std::to_chars(out, out + 8, -d.exponent).ptr;
}

char* write_full_precision(char* out, char* end, double finite_value)
{
    if (is_integral(finite_value))
        return write_integer(out, end, finite_value);
    return write_decimal(out, shortest_decimal(finite_value));
}

// Rounds the shortest digits of x at UNLIMITED_PLACES places. This equals
// rounding x itself: no decimal with fewer places than the shortest text
// lies between x and that text, or charconv would have picked it. The one
// exception is a text whose only digit past the cut is a 5, which may sit on
// either side of the true midpoint; false then.
bool round_shortest(const Decimal& s, Decimal& rounded)
{
    const int keep = s.exponent + 1 + UNLIMITED_PLACES;
    rounded.negative = s.negative;
    rounded.exponent = s.exponent;
    rounded.count = 0;
    if (keep < 0)
        return true;
    const char cut = s.digits[keep];
    const bool more = keep + 1 < s.count;
    if (cut == '5' && !more)
        return false;
    std::copy(s.digits.begin(), s.digits.begin() + keep, rounded.digits.begin());
    rounded.count = keep;
    if (cut >= '5') {
        int i = keep - 1;
        while (i >= 0 && rounded.digits[i] == '9')
            rounded.digits[i--] = '0';
        if (i >= 0) {
            ++rounded.digits[i];
        } else {
            rounded.digits[0] = '1';
            rounded.count = 1;
            ++rounded.exponent;
        }
    }
    while (rounded.count > 0 && rounded.digits[rounded.count - 1] == '0')
        --rounded.count;
    return true;
}

char* write_unlimited(char* out, char* end, double x)
{
    if (is_integral(x))
        return write_integer(out, end, x);
    const Decimal shortest = shortest_decimal(x);
    if (shortest.count - 1 - shortest.exponent <= UNLIMITED_PLACES)
        return write_decimal(out, shortest);  // x is already its own rounding

    Decimal rounded;
    if (!round_shortest(shortest, rounded)) {
        const char* last = std::to_chars(out, end, x, std::chars_format::fixed, UNLIMITED_PLACES).ptr;
        return write_full_precision(out, end, parse_double(out, last));
    }
    if (rounded.count <= ROUND_TRIP_DIGITS)
        return write_decimal(out, rounded);

    // A longer decimal need not be the shortest text of the double nearest
    // to it, so that double is rendered afresh.

    std::array<char, 48> literal;
    char* p = literal.data();
    if (rounded.negative)
        *p++ = '-';
    p = std::copy(rounded.digits.begin(), rounded.digits.begin() + rounded.count, p);
    *p++ = 'e';
    p = std::to_chars(p, literal.data() + literal.size(), rounded.exponent - rounded.count + 1).ptr;
    return write_full_precision(out, end, parse_double(literal.data(), p));
}

// The decimal of a finite positive double rounded to ROUND_TRIP_DIGITS
// significant digits, ties to even: digits[0].digits[1]... × 10^exponent.
// `text` keeps charconv's scientific form of it for reading it back.
struct FifteenDigits {
    std::array<char, ROUND_TRIP_DIGITS> digits{};
    int exponent = 0;
    std::array<char, 32> text{};
    const char* text_end = nullptr;
};

FifteenDigits fifteen_digits(double magnitude)
{
    FifteenDigits d;
    d.text_end = std::to_chars(d.text.data(), d.text.data() + d.text.size(), magnitude, std::chars_format::scientific,
                               ROUND_TRIP_DIGITS - 1)
                     .ptr;
    const char* p = d.text.data();
    d.digits[0] = *p;
    std::copy_n(p + 2, ROUND_TRIP_DIGITS - 1, d.digits.begin() + 1);  // past "d."
    p += ROUND_TRIP_DIGITS + 1;  // at "e"
    std::from_chars(p + 1 + (p[1] == '+'), d.text_end, d.exponent);
    return d;
}

bool is_power_of_ten(const FifteenDigits& d)
{
    return d.digits[0] == '1' && std::all_of(d.digits.begin() + 1, d.digits.end(), [](char c) { return c == '0'; });
}

// The sign of d - v, exactly, for a positive double v. `nearest` is the
// double nearest to d. When it is not v, it decides: d lies closer to it
// than to any other double, so on its side of v. Otherwise v's exact digits
// are compared, which is rare enough to afford printing all of them.
int compare_exactly(const FifteenDigits& d, double nearest, double v)
{
    if (nearest != v)
        return nearest < v ? -1 : 1;

    // Every double is a decimal of at most 767 significant digits.
    constexpr int EXACT_DIGITS = 767;
    std::array<char, EXACT_DIGITS + 16> exact;
    char* const end =
        std::to_chars(exact.data(), exact.data() + exact.size(), v, std::chars_format::scientific, EXACT_DIGITS - 1)
            .ptr;
    char* const e = std::find(exact.data(), end, 'e');
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    if (exponent != d.exponent)
        return d.exponent < exponent ? -1 : 1;
    char* p = exact.data();
    for (int i = 0; i < ROUND_TRIP_DIGITS; ++i, ++p) {
        if (*p == '.')
            ++p;
        if (d.digits[i] != *p)
            return d.digits[i] < *p ? -1 : 1;
    }
    return std::any_of(p, e, [](char c) { return c != '0' && c != '.'; }) ? -1 : 0;
}

// Results at n places are rounded from the 15-digit decimal of the double
// rather than from its binary value, so that 0.29 floors to 0.29 and 2.675
// is a half that rounds up: a double holds 15 significant decimal digits, and
// what lies beyond them is representation error. That reading holds only
// where place n lies within those 15 digits, and where the decimal is within
// 16 ulps of the double (sums and products of short decimals drift from them
// by a few ulps; a double with more digits may lie up to 22 ulps from its
// 15). Everywhere else the exact binary value is rounded: 1/3 at 20 places
// shows its true digits.
bool rounds_from_fifteen_digits(double magnitude, int places, FifteenDigits& d)
{
    if (magnitude == 0)
        return false;
    d = fifteen_digits(magnitude);

    // Place n is within the 15 digits when n <= 14 - e, e the exponent of the
    // double's leading digit: d.exponent, or one less when rounding carried
    // the digits into the power of ten above the double.
    const int last_place = ROUND_TRIP_DIGITS - 1 - d.exponent;
    if (places > last_place + 1)
        return false;
    double nearest = 0.0;
    std::from_chars(d.text.data(), d.text_end, nearest);
    if (places == last_place + 1 && !(is_power_of_ten(d) && compare_exactly(d, nearest, magnitude) > 0))
        return false;

    // a = nearest - magnitude is exact (the two lie within a factor of two),
    // and d - magnitude = a + (d - nearest), the last term at most half the
    // spacing of the doubles at nearest. a and 16 ulp are multiples of the
    // spacing at the smaller of nearest and magnitude, so |a| decides unless
    // it is 16 ulp (d halfway between two doubles above magnitude's binade
    // would need more digits than d has); then the side of nearest d is on.
    const double ulp = std::ldexp(1.0, std::max(std::ilogb(magnitude), DBL_MIN_EXP - 1) - (DBL_MANT_DIG - 1));
    const double bound = 16 * ulp;
    const double a = nearest - magnitude;
    if (std::fabs(a) != bound)
        return std::fabs(a) < bound;
    const int side = compare_exactly(d, nearest, nearest);
    return side == 0 || (side < 0) == (a > 0);
}

// Digits behind the point that the exact value of a finite double needs.
int exact_fraction_digits(double magnitude)
{
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    constexpr int FRACTION_BITS = DBL_MANT_DIG - 1;
    constexpr std::uint64_t FRACTION_MASK = (std::uint64_t{1} << FRACTION_BITS) - 1;
    // The value is mantissa · 2^(max(biased, 1) - bias - FRACTION_BITS).
    constexpr int BIAS = DBL_MAX_EXP - 1;
    const int biased = static_cast<int>(bits >> FRACTION_BITS);
    std::uint64_t mantissa = bits & FRACTION_MASK;
    if (mantissa == 0 && biased == 0)
        return 0;
    if (biased != 0)
        mantissa |= std::uint64_t{1} << FRACTION_BITS;
    const int lowest_bit = std::max(biased, 1) - BIAS - FRACTION_BITS + std::countr_zero(mantissa);
    return std::max(0, -lowest_bit);
}

// The fifteen digits in fixed notation, with at least `places` digits behind
// the point.
char* write_fifteen_digits(char* out, const FifteenDigits& d, int places)
{
    char* fraction = nullptr;
    if (d.exponent >= 0) {
        for (int i = 0; i <= d.exponent; ++i)
            *out++ = i < ROUND_TRIP_DIGITS ? d.digits[i] : '0';
        *out++ = '.';
        fraction = out;
        if (d.exponent + 1 < ROUND_TRIP_DIGITS)
            out = std::copy(d.digits.begin() + d.exponent + 1, d.digits.end(), out);
    } else {
        *out++ = '0';
        *out++ = '.';
        fraction = out;
        out = std::fill_n(out, -d.exponent - 1, '0');
        out = std::copy(d.digits.begin(), d.digits.end(), out);
    }
    if (out - fraction < places)
        out = std::fill_n(out, places - (out - fraction), '0');
    return out;
}

// Adds one unit in the last place to a run of digits that may hold a point;
// a carry out of the first digit writes a "1" in front of it.
char* increment(char* first, char* last)
{
    for (char* p = last; p != first;) {
        --p;
        if (*p == '.')
            continue;
        if (*p != '9') {
            ++*p;
            return first;
        }
        *p = '0';
    }
    *--first = '1';
    return first;
}

// Fixed-point text of a finite value with exactly `places` digits behind
// the point (none and no point at 0), rounded down, up, or to the nearest
// with halves away from zero, on the decimal that rounds_from_fifteen_digits
// picks. The work is done on digit strings, so no product with a power of
// ten brings in an error of its own.
char* write_rounded(char* const out, char* const end, double x, int places, RoundMode mode)
{
    places = std::min(places, MAX_TEXT_PLACES);
    const bool negative = std::signbit(x);
    const double magnitude = std::fabs(x);

    // Two characters in front for a carry and the sign.
    char* first = out + 2;
    char* last = nullptr;
    FifteenDigits d;
    if (rounds_from_fifteen_digits(magnitude, places, d)) {
        last = write_fifteen_digits(first, d, places);
    } else {
        last = std::to_chars(first, end, magnitude, std::chars_format::fixed,
                             std::max(places, exact_fraction_digits(magnitude)))
                   .ptr;
    }

    char* const point = std::find(first, last, '.');
    const char* const cut = point == last ? last : point + 1 + places;
    const bool inexact = std::any_of(cut, static_cast<const char*>(last), [](char c) { return c != '0'; });
    bool away_from_zero = false;
    switch (mode) {
    case RoundMode::Floor:
        away_from_zero = negative && inexact;
        break;
    case RoundMode::Ceil:
        away_from_zero = !negative && inexact;
        break;
    case RoundMode::Round:
        away_from_zero = cut != last && *cut >= '5';
        break;
    }
    last = places == 0 ? point : point + 1 + places;
    if (away_from_zero)
        first = increment(first, last);

    // A zero shows no sign, whatever the value was before rounding: «-0.00»
    // reads as a loss where there is none, and a figure copied on from it
    // would carry the sign along.
    const bool zero = std::all_of(first, last, [](char c) { return c == '0' || c == '.'; });
    if (negative && !zero)
        *--first = '-';
    return std::copy(first, last, out);
}

// The code point at `p` and its length in units: the ASCII text that
// format_result builds, or UTF-16 with its surrogate pairs.
std::pair<char32_t, int> code_point_at(const char* p, const char*)
{
    return {static_cast<unsigned char>(*p), 1};
}

std::pair<char32_t, int> code_point_at(const char16_t* p, const char16_t* last)
{
    if (QChar::isHighSurrogate(*p) && p + 1 != last && QChar::isLowSurrogate(p[1]))
        return {QChar::surrogateToUcs4(p[0], p[1]), 2};
    return {*p, 1};
}

// Groups the integer digits of the result text in [first, last) with ","
// by threes from the right, in place; the buffer has room for the commas
// behind `last`. Gives the new end. Digits are counted by code point, so a
// digit outside the BMP is never split. A text with an exponent or a second
// point, or whose integer part (after a leading "-") holds anything but
// digits, is left as it is. One rule for both forms a result comes in: the
// buffer format_result writes, so a result costs one string, and the text
// _add_thousands_sep is given.
template <typename Char>
Char* group_in_place(Char* first, Char* last)
{
    if (std::find_if(first, last, [](Char c) { return c == 'e' || c == 'E'; }) != last)
        return last;
    Char* const digits = first + (first != last && *first == '-');
    Char* const point = std::find(digits, last, Char('.'));
    if (point != last && std::find(point + 1, last, Char('.')) != last)
        return last;
    std::ptrdiff_t count = 0;
    for (Char* p = digits; p != point; ++count) {
        const auto [c, length] = code_point_at(p, point);
        if (!QChar::isDigit(c))
            return last;
        p += length;
    }
    const std::ptrdiff_t commas = count > 0 ? (count - 1) / 3 : 0;
    if (commas == 0)
        return last;
    std::copy_backward(point, last, last + commas);
    Char* in = point;
    Char* out = point + commas;
    for (std::ptrdiff_t i = 1; in != digits; ++i) {
        // A low surrogate moves with its high one, as one digit.
        *--out = *--in;
        if (in != digits && QChar::isLowSurrogate(char16_t(*in)) && sizeof(Char) == 2)
            *--out = *--in;
        if (i % 3 == 0 && in != digits)
            *--out = ',';
    }
    return last + commas;
}

}  // namespace

RoundMode round_mode_from_text(const QString& text)
{
    if (text == u"floor")
        return RoundMode::Floor;
    if (text == u"ceil")
        return RoundMode::Ceil;
    return RoundMode::Round;
}

QString format_result(double result, const ResultFormat& format)
{
    if (!std::isfinite(result))
        return non_finite_text(result);

    TextBuffer buffer;
    char* const end = buffer.data() + buffer.size();
    const int places = format.decimal_places;
    char* last = nullptr;
    if (places < 0)
        last = write_unlimited(buffer.data(), end, result);
    else
        last = write_rounded(buffer.data(), end, result, places, format.round_mode);

    if (format.use_thousands_separator)
        last = group_in_place(buffer.data(), last);
    return QString::fromLatin1(buffer.data(), last - buffer.data());
}

QString format_full_precision(double result)
{
    if (!std::isfinite(result))
        return non_finite_text(result);
    TextBuffer buffer;
    const char* last = write_full_precision(buffer.data(), buffer.data() + buffer.size(), result);
    return QString::fromLatin1(buffer.data(), last - buffer.data());
}

QString _add_thousands_sep(const QString& s)
{
    std::u16string text(s.utf16(), s.utf16() + s.size());
    const std::size_t size = text.size();
    text.resize(size + size / 3 + 1);
    char16_t* const last = group_in_place(text.data(), text.data() + size);
    if (last == text.data() + size)
        return s;
    return QString::fromUtf16(text.data(), last - text.data());
}

}  // namespace quillix
