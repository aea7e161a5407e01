/*
 * Finds where a row may wrap by reading the whole code point on each side of a column, refusing a
 * break between two number characters, inside a surrogate pair or before a combining mark.
 */
#include "live/line_wrap.h"

#include "live/unicode_text.h"

#include <QChar>

namespace quillix {

namespace {

using live::code_point_at;
using live::is_unicode_digit;
using live::splits_surrogate_pair;

bool is_number_character(char32_t c)
{
    // Commas and points join digits, so «1,234.5» counts as one unbroken number.
    return c == U',' || c == U'.' || is_unicode_digit(c);
}

// The code point that ends at `pos` (> 0); a lone surrogate reads as itself.
char32_t code_point_before(QStringView line, qsizetype pos)
{
    const char16_t last = line.at(pos - 1).unicode();
    if (QChar::isLowSurrogate(last) && pos >= 2 && line.at(pos - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(line.at(pos - 2).unicode(), last);
    return last;
}

}  // namespace

bool may_wrap_before(QStringView line, qsizetype column)
{
    if (column <= 0 || column >= line.size() || splits_surrogate_pair(line, column))
        return false;
    const char32_t next = code_point_at(line, column).value;
    if (QChar::isMark(next))
        return false;
    // Both sides must be number characters to refuse: «3|.5» gives false, while «3|+» gives true.
    return !is_number_character(next) || !is_number_character(code_point_before(line, column));
}

}  // namespace quillix
