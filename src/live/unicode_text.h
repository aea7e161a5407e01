#pragma once

// Code-point access to UTF-16 text. Columns are UTF-16 positions, as the
// text widget counts them, but a digit may be a surrogate pair, so patterns
// read whole code points.

#include <QString>
#include <QStringView>

namespace quillix::live {

struct CodePoint {
    char32_t value;
    int length;  // 1, or 2 for a surrogate pair
};

// The code point that starts at `pos` (< text.size()); a lone surrogate
// reads as itself.
[[nodiscard]] inline CodePoint code_point_at(QStringView text, qsizetype pos)
{
    const char16_t c = text.at(pos).unicode();
    if (QChar::isHighSurrogate(c) && pos + 1 < text.size()) {
        const char16_t low = text.at(pos + 1).unicode();
        if (QChar::isLowSurrogate(low))
            return {QChar::surrogateToUcs4(c, low), 2};
    }
    return {c, 1};
}

// Any character Unicode classes as a decimal digit, not only 0 to 9.
[[nodiscard]] inline bool is_unicode_digit(char32_t c)
{
    if (c < 0x80)
        return c >= U'0' && c <= U'9';
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

// Whether a digit scan passes over "," as part of the number.
enum class Commas { Stop, Skip };

// Length of the digit at `pos` (< text.size()), a surrogate pair counting as
// one, or of a "," where `commas` skips them; 0 when neither stands there.
[[nodiscard]] inline qsizetype digit_length_at(QStringView text, qsizetype pos, Commas commas)
{
    if (commas == Commas::Skip && text.at(pos) == u',')
        return 1;
    const CodePoint code_point = code_point_at(text, pos);
    return is_unicode_digit(code_point.value) ? code_point.length : 0;
}

// The end of the digits (and commas, where `commas` skips them) from `pos`.
[[nodiscard]] inline qsizetype skip_digits(QStringView text, qsizetype pos, Commas commas)
{
    while (pos < text.size()) {
        const qsizetype length = digit_length_at(text, pos, commas);
        if (length == 0)
            break;
        pos += length;
    }
    return pos;
}

// True when `pos` falls between the two halves of a surrogate pair.
[[nodiscard]] inline bool splits_surrogate_pair(QStringView text, qsizetype pos)
{
    return pos > 0 && pos < text.size() && text.at(pos - 1).isHighSurrogate() && text.at(pos).isLowSurrogate();
}

}  // namespace quillix::live
