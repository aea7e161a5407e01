#include "arith/capital_amount.h"

#include <QChar>

#include <array>
#include <cstdint>
#include <string>

namespace quillix {

namespace {

// The amount is counted in fen. A whole part below 10^16 yuan keeps every
// amount, the fen carried in by rounding included, far within 64 bits.
constexpr std::uint64_t FEN_LIMIT = 1'000'000'000'000'000'000;  // 10^16 yuan
constexpr std::int64_t LIMIT_PLACE = 16;

// An exponent this large already puts any digit of the text far above the
// limit or far below half a fen; clamping it keeps the place arithmetic in
// 64 bits however long the exponent's digits run.
constexpr std::int64_t EXPONENT_CLAMP = 1'000'000'000'000'000;

constexpr std::array<char16_t, 10> DIGITS = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
constexpr char16_t ZERO = u'零';

// The decimal value digits × 10^(exponent - fraction digits), kept as text
// so that no digit of it is lost to a binary value.
struct Decimal {
    bool negative = false;
    std::string digits;  // the integer digits, then the fraction digits
    std::int64_t integer_digits = 0;
    std::int64_t exponent = 0;
};

bool is_ascii_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<Decimal> parse(QStringView text)
{
    text = text.trimmed();
    const qsizetype size = text.size();
    qsizetype i = 0;
    Decimal d;
    if (i < size && text[i] == u'-') {
        d.negative = true;
        ++i;
    }
    const qsizetype integer_start = i;
    while (i < size) {
        if (is_ascii_digit(text[i])) {
            d.digits += static_cast<char>(text[i].unicode());
        } else if (text[i] != u',' || i == integer_start || !is_ascii_digit(text[i - 1]) || i + 1 == size ||
                   !is_ascii_digit(text[i + 1])) {
            break;
        }
        ++i;
    }
    if (d.digits.empty())
        return std::nullopt;
    d.integer_digits = static_cast<std::int64_t>(d.digits.size());
    if (i < size && text[i] == u'.') {
        ++i;
        const std::size_t before = d.digits.size();
        for (; i < size && is_ascii_digit(text[i]); ++i)
            d.digits += static_cast<char>(text[i].unicode());
        if (d.digits.size() == before)
            return std::nullopt;
    }
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        const bool negative_exponent = i < size && text[i] == u'-';
        if (i < size && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype exponent_start = i;
        for (; i < size && is_ascii_digit(text[i]); ++i) {
            if (d.exponent < EXPONENT_CLAMP)
                d.exponent = d.exponent * 10 + (text[i].unicode() - u'0');
        }
        if (i == exponent_start)
            return std::nullopt;
        if (negative_exponent)
            d.exponent = -d.exponent;
    }
    if (i != size)
        return std::nullopt;
    return d;
}

// The magnitude in fen, rounded half away from zero; nullopt when its whole
// part reaches the limit. Only the digits from the leading one down to the
// thousandth of a yuan are read, so the work does not grow with the exponent.
std::optional<std::uint64_t> rounded_fen(const Decimal& d)
{
    const auto first = d.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    const auto size = static_cast<std::int64_t>(d.digits.size());
    // The digit for the place 10^p stands at index units_index - p.
    const std::int64_t units_index = d.integer_digits - 1 + d.exponent;
    const std::int64_t top_place = units_index - static_cast<std::int64_t>(first);
    if (top_place >= LIMIT_PLACE)
        return std::nullopt;
    if (top_place < -3)
        return 0;
    std::uint64_t fen = 0;
    for (std::int64_t place = top_place; place >= -2; --place) {
        const std::int64_t index = units_index - place;
        fen = fen * 10 + (index < size ? static_cast<std::uint64_t>(d.digits[index] - '0') : 0);
    }
    const std::int64_t thousandth_index = units_index + 3;
    if (thousandth_index < size && d.digits[thousandth_index] >= '5')
        ++fen;
    if (fen >= FEN_LIMIT)
        return std::nullopt;
    return fen;
}

// Reads 0 < group < 10^4. A run of zeros between two digits gives one 零;
// zeros in front and behind give nothing, the caller deciding about those.
void append_group(QString& out, unsigned group)
{
    static constexpr std::array<char16_t, 3> UNITS = {u'仟', u'佰', u'拾'};
    bool started = false;
    bool zero_run = false;
    unsigned divisor = 1000;
    for (std::size_t k = 0; k < 4; ++k, divisor /= 10) {
        const unsigned digit = group / divisor % 10;
        if (digit == 0) {
            zero_run = started;
            continue;
        }
        if (zero_run)
            out += ZERO;
        out += DIGITS[digit];
        if (k < UNITS.size())
            out += UNITS[k];
        started = true;
        zero_run = false;
    }
}

// Reads 0 < value < 10^(4 * 2^level): level 0 is one group of four digits,
// level 1 splits off a number of 万, level 2 a number of 亿, which is read as
// a number of its own (10^12 is 壹万亿). Zeros closing the upper part stay
// silent, as the unit behind it marks its place (壹拾万柒仟); a lower part
// that begins with a zero gets one 零 (壹万零伍佰, 壹亿零壹仟).
void append_whole(QString& out, std::uint64_t value, int level)
{
    if (level == 0) {
        append_group(out, static_cast<unsigned>(value));
        return;
    }
    const std::uint64_t base = level == 1 ? 10'000 : 100'000'000;
    const std::uint64_t high = value / base;
    const std::uint64_t low = value % base;
    if (high != 0) {
        append_whole(out, high, level - 1);
        out += level == 1 ? u'万' : u'亿';
    }
    if (low != 0) {
        if (high != 0 && low < base / 10)
            out += ZERO;
        append_whole(out, low, level - 1);
    }
}

QString capital_text(bool negative, std::uint64_t fen)
{
    if (fen == 0)
        return QStringLiteral(u"零元整");
    QString out;
    if (negative)
        out += u'负';
    const std::uint64_t whole = fen / 100;
    const auto jiao = static_cast<std::size_t>(fen / 10 % 10);
    const auto cents = static_cast<std::size_t>(fen % 10);
    if (whole != 0) {
        append_whole(out, whole, 2);
        out += u'元';
        if (jiao == 0 && cents == 0)
            return out + u'整';
        // Bills always write 零 for a zero jiao before fen; for a zero yuan
        // digit before jiao the bank rules allow both forms and we take 零.
        if (jiao == 0 || whole % 10 == 0)
            out += ZERO;
    }
    if (jiao != 0) {
        out += DIGITS[jiao];
        out += u'角';
    }
    if (cents != 0) {
        out += DIGITS[cents];
        out += u'分';
    }
    return out;
}

}  // namespace

std::optional<QString> capital_amount(QStringView result_text)
{
    const auto decimal = parse(result_text);
    if (!decimal)
        return std::nullopt;
    const auto fen = rounded_fen(*decimal);
    if (!fen)
        return std::nullopt;
    return capital_text(decimal->negative, *fen);
}

}  // namespace quillix
