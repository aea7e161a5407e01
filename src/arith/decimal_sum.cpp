/*
 * Adds decimal texts exactly in GMP integers and renders the total the way a result is shown. scan
 * checks a text and marks where its digits, fraction and exponent lie, read_digits turns those
 * digits into one integer, and Exact keeps the total as mantissa × 10^-scale, raising the coarser
 * side before each addition. render divides by the divisor and a power of ten in integers, rounds
 * by the mode and lays out the digits. A DecimalSum has no Exact until its first addition, and an
 * absent Exact counts as zero.
 */
#include "arith/decimal_sum.h"

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quillix {

namespace {

// The renderings format_result gives: unlimited results are rounded to ten
// places, and no double needs more than 1074 places.
constexpr int UNLIMITED_PLACES = DecimalSum::UNLIMITED_PLACES;
constexpr int MAX_TEXT_PLACES = 1074;

// Up to this many decimal digits always fit an unsigned long, so short texts
// and small powers of ten need no big-integer temporaries.
constexpr int ULONG_DIGITS = sizeof(unsigned long) >= 8 ? 19 : 9;

// Powers 10^0 through 10^ULONG_DIGITS, indexed by the exponent, for the short path of scale_up.
constexpr auto ULONG_POWERS_OF_TEN = [] {
    std::array<unsigned long, ULONG_DIGITS + 1> powers{};
    unsigned long p = 1;
    for (unsigned long& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// A fourth exponent digit refuses the text, so the exponent stays within ±999 and, with
// MAX_TEXT_LENGTH, bounds every power of ten taken.
constexpr int MAX_EXPONENT_DIGITS = 3;

bool is_ascii_digit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Where the parts of a decimal text lie: its digits (with any "," and ".")
// are text[first, end), followed by the exponent, if any.
struct DecimalText {
    bool negative = false;
    qsizetype first = 0;
    qsizetype end = 0;
    int digits = 0;
    int fraction_digits = 0;
    int exponent = 0;
};

// Fills a default DecimalText, whose counters start at zero, and is true only when the whole text
// is one number; «1,234.50e2» gives first 0, end 8, digits 6, fraction_digits 2 and exponent 2,
// and a leading "-" sets negative and moves first to 1.
bool scan(QStringView text, DecimalText& d)
{
    const qsizetype n = text.size();
    if (n == 0 || n > DecimalSum::MAX_TEXT_LENGTH)
        return false;
    qsizetype p = 0;
    if (text[0] == u'-') {
        d.negative = true;
        ++p;
    }
    d.first = p;
    // A "," is skipped only between a digit and another digit; any other character ends the
    // integer part, and what follows must be a ".", an exponent or the end.
    while (p < n) {
        const char16_t c = text[p].unicode();
        if (is_ascii_digit(c)) {
            ++d.digits;
        } else if (c != u',' || d.digits == 0 || text[p - 1] == u',' || p + 1 == n ||
                   !is_ascii_digit(text[p + 1].unicode())) {
            break;
        }
        ++p;
    }
    if (d.digits == 0)
        return false;
    if (p < n && text[p] == u'.') {
        ++p;
        while (p < n && is_ascii_digit(text[p].unicode())) {
            ++d.fraction_digits;
            ++p;
        }
        if (d.fraction_digits == 0)
            return false;
        d.digits += d.fraction_digits;
    }
    d.end = p;
    if (p < n && (text[p] == u'e' || text[p] == u'E')) {
        ++p;
        const bool negative = p < n && text[p] == u'-';
        if (p < n && (text[p] == u'-' || text[p] == u'+'))
            ++p;
        int count = 0;
        for (; p < n && is_ascii_digit(text[p].unicode()); ++p, ++count) {
            if (count == MAX_EXPONENT_DIGITS)
                return false;
            d.exponent = d.exponent * 10 + (text[p].unicode() - u'0');
        }
        if (count == 0)
            return false;
        if (negative)
            d.exponent = -d.exponent;
    }
    return p == n;
}

void set_uint64(mpz_class& z, std::uint64_t value)
{
    if constexpr (sizeof(unsigned long) >= sizeof(std::uint64_t))
        mpz_set_ui(z.get_mpz_t(), static_cast<unsigned long>(value));
    else
        mpz_import(z.get_mpz_t(), 1, -1, sizeof value, 0, 0, &value);
}

// The digits of a scanned text as one integer, ignoring "," and ".".
void read_digits(QStringView text, const DecimalText& d, mpz_class& out)
{
    // Nineteen digits stay below 10^19, which fits in 64 bits, so short texts are read without a
    // string.
    if (d.digits <= 19) {
        std::uint64_t value = 0;
        for (qsizetype p = d.first; p < d.end; ++p) {
            const char16_t c = text[p].unicode();
            if (is_ascii_digit(c))
                value = value * 10 + (c - u'0');
        }
        set_uint64(out, value);
        return;
    }
    // Each character adds at most one digit, so MAX_TEXT_LENGTH plus the terminator always
    // suffices.
    std::array<char, DecimalSum::MAX_TEXT_LENGTH + 1> buffer;
    char* o = buffer.data();
    for (qsizetype p = d.first; p < d.end; ++p) {
        const char16_t c = text[p].unicode();
        if (is_ascii_digit(c))
            *o++ = static_cast<char>(c);
    }
    *o = '\0';
    mpz_set_str(out.get_mpz_t(), buffer.data(), 10);
}

// z × 10^k; `power` is scratch space for the large powers.
void scale_up(mpz_class& z, long k, mpz_class& power)
{
    if (k == 0)
        return;
    // Every caller passes k >= 0; exponents up to ULONG_DIGITS use the table, larger ones build
    // 10^k in `power`.
    if (k <= ULONG_DIGITS) {
        mpz_mul_ui(z.get_mpz_t(), z.get_mpz_t(), ULONG_POWERS_OF_TEN[k]);
        return;
    }
    mpz_ui_pow_ui(power.get_mpz_t(), 10, static_cast<unsigned long>(k));
    mpz_mul(z.get_mpz_t(), z.get_mpz_t(), power.get_mpz_t());
}

// Groups the integer digits in[0, count) with "," by threes into `out`.
void append_grouped(std::string& out, const char* digits, std::size_t count, bool grouped)
{
    if (!grouped) {
        out.append(digits, count);
        return;
    }
    // A "," goes before each digit with a multiple of three digits after it: «1234567» becomes
    // «1,234,567».
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
}

// mantissa × 10^-scale / divisor as format_result would render it. The
// rounding is exact integer division: q = value × 10^places, rounded by the
// mode, then written with its point `places` digits from the right.
QString render(const mpz_class& mantissa, long scale, const ResultFormat& format, qint64 divisor,
               int unlimited_places)
{
    // Unlimited places round half away from zero at unlimited_places clamped to 0–10; a fixed
    // count is capped at 1074 and keeps its own mode.
    const bool unlimited = format.decimal_places < 0;
    const int places = unlimited ? std::clamp(unlimited_places, 0, UNLIMITED_PLACES)
                                 : std::min(format.decimal_places, MAX_TEXT_PLACES);
    const RoundMode mode = unlimited ? RoundMode::Round : format.round_mode;

    mpz_class numerator = mantissa;
    mpz_class denominator;
    mpz_class power;
    set_uint64(denominator, static_cast<std::uint64_t>(std::max<qint64>(divisor, 1)));
    // Scaling makes q = mantissa × 10^places / (divisor × 10^scale): 12.345 as mantissa 12345,
    // scale 3, at two places gives denominator 10 and q 1234.5, rounded to 1235 and shown as
    // «12.35».
    if (places >= scale)
        scale_up(numerator, places - scale, power);
    else
        scale_up(denominator, scale - places, power);

    mpz_class q;
    switch (mode) {
    case RoundMode::Floor:
        mpz_fdiv_q(q.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
        break;
    case RoundMode::Ceil:
        mpz_cdiv_q(q.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
        break;
    case RoundMode::Round: {
        mpz_class r;
        // Truncating division, then twice the remainder against the positive denominator: half or
        // more moves q one away from zero by the numerator's sign; −12345/10 gives q −1234, r −5,
        // 2|r| = 10, so q becomes −1235.
        mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
        mpz_abs(r.get_mpz_t(), r.get_mpz_t());
        mpz_mul_2exp(r.get_mpz_t(), r.get_mpz_t(), 1);
        if (mpz_cmp(r.get_mpz_t(), denominator.get_mpz_t()) >= 0) {
            if (mpz_sgn(numerator.get_mpz_t()) > 0)
                mpz_add_ui(q.get_mpz_t(), q.get_mpz_t(), 1);
            else
                mpz_sub_ui(q.get_mpz_t(), q.get_mpz_t(), 1);
        }
        break;
    }
    }

    const int sign = mpz_sgn(q.get_mpz_t());
    if (unlimited && sign == 0)
        return QStringLiteral("0");

    // mpz_sizeinbase may count one digit too many, and two more bytes hold a "-" and the
    // terminator; strlen then trims to the real length.
    std::string digits(mpz_sizeinbase(q.get_mpz_t(), 10) + 2, '\0');
    mpz_get_str(digits.data(), 10, q.get_mpz_t());
    digits.resize(std::strlen(digits.data()));
    if (sign < 0)
        digits.erase(0, 1);
    // At least one integer digit in front of the places.
    if (digits.size() < static_cast<std::size_t>(places) + 1)
        digits.insert(0, places + 1 - digits.size(), '0');
    // After padding, q = 5 at two places reads «005», leaving one integer digit and giving «0.05».
    const std::size_t integer_digits = digits.size() - places;

    std::string text;
    text.reserve(digits.size() + digits.size() / 3 + 8);
    // A sum that rounds to zero shows no sign, as a result does.
    if (sign < 0)
        text += '-';

    if (!unlimited) {
        append_grouped(text, digits.data(), integer_digits, format.use_thousands_separator);
        if (places > 0) {
            text += '.';
            text.append(digits, integer_digits, std::string::npos);
        }
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }

    const std::size_t last = digits.find_last_not_of('0') + 1;  // q != 0, so a digit is not zero
    const std::size_t leading = digits.find_first_not_of('0');
    // The leading digit's place: 0 for the units, -5 for 0.00001.
    const long exponent = static_cast<long>(integer_digits) - 1 - static_cast<long>(leading);
    // Trailing zeros are dropped first; q = 12 at ten places pads to «00000000012», leading 9,
    // exponent −9, written «1.2e-09», while 0.00012 has exponent −4 and stays fixed.
    if (exponent >= -4) {
        append_grouped(text, digits.data(), integer_digits, format.use_thousands_separator);
        if (last > integer_digits) {
            text += '.';
            text.append(digits, integer_digits, last - integer_digits);
        }
    } else {
        text += digits[leading];
        if (last > leading + 1) {
            text += '.';
            text.append(digits, leading + 1, last - leading - 1);
        }
        text += "e-";
        if (-exponent < 10)
            text += '0';
        text += std::to_string(-exponent);
    }
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The value is mantissa × 10^-scale with scale >= 0; a zero sum has scale 0,
// so subtracting what was added does not leave long fractions behind.
struct DecimalSum::Exact {
    mpz_class mantissa;
    long scale = 0;
    // Kept between calls so that adding a line's figure reuses their limbs.
    mpz_class operand;
    mpz_class power;

    Exact() = default;
    // Copies carry only the value; the scratch integers start empty.
    Exact(const Exact& other) : mantissa(other.mantissa), scale(other.scale) { }
    Exact& operator=(const Exact& other)
    {
        mantissa = other.mantissa;
        scale = other.scale;
        return *this;
    }

    // Adds or subtracts value × 10^-value_scale; `value` may be scaled up.
    void add_operand(mpz_class& value, long value_scale, bool subtract)
    {
        // The coarser side is raised to the finer scale: 1.5 (15, scale 1) plus 0.25 (25, scale 2)
        // makes the mantissa 150 at scale 2, and adding gives 175, that is 1.75.
        if (value_scale > scale) {
            scale_up(mantissa, value_scale - scale, power);
            scale = value_scale;
        } else {
            scale_up(value, scale - value_scale, power);
        }
        if (subtract)
            mpz_sub(mantissa.get_mpz_t(), mantissa.get_mpz_t(), value.get_mpz_t());
        else
            mpz_add(mantissa.get_mpz_t(), mantissa.get_mpz_t(), value.get_mpz_t());
        if (mpz_sgn(mantissa.get_mpz_t()) == 0)
            scale = 0;
    }

    void add_text(QStringView text, const DecimalText& d, bool subtract)
    {
        read_digits(text, d, operand);
        // A zero figure such as «-0.000» changes nothing, not even the scale.
        if (mpz_sgn(operand.get_mpz_t()) == 0)
            return;
        // A negative scale means the exponent passes the fraction: «12e3» is 12 at scale −3,
        // raised to 12000 at scale 0, which keeps scale >= 0.
        long operand_scale = static_cast<long>(d.fraction_digits) - d.exponent;
        if (operand_scale < 0) {
            scale_up(operand, -operand_scale, power);
            operand_scale = 0;
        }
        // Subtracting a negative figure adds it, as the two signs cancel.
        add_operand(operand, operand_scale, subtract != d.negative);
    }

    void add_sum(const Exact& other, bool subtract)
    {
        // A sum added to itself is handled directly: subtracting leaves zero at scale 0, adding
        // doubles the mantissa by a one-bit shift with the scale unchanged.
        if (&other == this) {
            if (subtract) {
                mantissa = 0;
                scale = 0;
            } else {
                mpz_mul_2exp(mantissa.get_mpz_t(), mantissa.get_mpz_t(), 1);
            }
            return;
        }
        operand = other.mantissa;
        add_operand(operand, other.scale, subtract);
    }
};

DecimalSum::DecimalSum() = default;
DecimalSum::~DecimalSum() = default;
DecimalSum::DecimalSum(DecimalSum&& other) noexcept = default;
DecimalSum& DecimalSum::operator=(DecimalSum&& other) noexcept = default;

DecimalSum::DecimalSum(const DecimalSum& other)
    : exact_(other.exact_ ? std::make_unique<Exact>(*other.exact_) : nullptr)
{
}

DecimalSum& DecimalSum::operator=(const DecimalSum& other)
{
    if (this == &other)
        return *this;
    // A zero source drops this Exact; an existing one is assigned in place, reusing its limbs.
    if (!other.exact_)
        exact_.reset();
    else if (exact_)
        *exact_ = *other.exact_;
    else
        exact_ = std::make_unique<Exact>(*other.exact_);
    return *this;
}

bool DecimalSum::is_decimal(QStringView text)
{
    DecimalText d;
    return scan(text, d);
}

bool DecimalSum::add(QStringView text)
{
    DecimalText d;
    if (!scan(text, d))
        return false;
    // The text was checked before anything is allocated, so a refused text leaves the sum as it
    // was; the Exact appears with the first accepted text.
    if (!exact_)
        exact_ = std::make_unique<Exact>();
    exact_->add_text(text, d, false);
    return true;
}

bool DecimalSum::subtract(QStringView text)
{
    DecimalText d;
    if (!scan(text, d))
        return false;
    if (!exact_)
        exact_ = std::make_unique<Exact>();
    exact_->add_text(text, d, true);
    return true;
}

DecimalSum& DecimalSum::operator+=(const DecimalSum& other)
{
    // A sum with no Exact is zero, so adding or subtracting it leaves this one untouched.
    if (other.exact_) {
        if (!exact_)
            exact_ = std::make_unique<Exact>();
        exact_->add_sum(*other.exact_, false);
    }
    return *this;
}

DecimalSum& DecimalSum::operator-=(const DecimalSum& other)
{
    if (other.exact_) {
        if (!exact_)
            exact_ = std::make_unique<Exact>();
        exact_->add_sum(*other.exact_, true);
    }
    return *this;
}

bool DecimalSum::is_zero() const
{
    return !exact_ || mpz_sgn(exact_->mantissa.get_mpz_t()) == 0;
}

bool operator==(const DecimalSum& a, const DecimalSum& b)
{
    // An absent Exact and a zero mantissa both mean zero, so zero is settled before any mantissa
    // is read.
    if (a.is_zero() || b.is_zero())
        return a.is_zero() == b.is_zero();
    const DecimalSum::Exact& x = *a.exact_;
    const DecimalSum::Exact& y = *b.exact_;
    if (x.scale == y.scale)
        return x.mantissa == y.mantissa;
    // Equal values at different scales differ by trailing zeros only.
    const bool x_finer = x.scale > y.scale;
    mpz_class coarser = x_finer ? y.mantissa : x.mantissa;
    mpz_class power;
    // 1.50 as (150, 2) and 1.5 as (15, 1): 15 raised by one place is 150, so the two are equal.
    scale_up(coarser, std::abs(x.scale - y.scale), power);
    return coarser == (x_finer ? x.mantissa : y.mantissa);
}

QString DecimalSum::format(const ResultFormat& format, qint64 divisor, int unlimited_places) const
{
    if (!exact_)
        return render(mpz_class(), 0, format, divisor, unlimited_places);
    return render(exact_->mantissa, exact_->scale, format, divisor, unlimited_places);
}

}  // namespace quillix
