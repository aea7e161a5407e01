#include "live/color_scan.h"

#include "live/line_pass.h"
#include "live/unicode_text.h"

#include "arith/operator_glyphs.h"

#include <QVarLengthArray>

#include <algorithm>

namespace quillix {

namespace {

using live::Commas;
using live::skip_digits;

// Per-character rank while scanning; a higher rank shows over a lower one.
enum Rank : std::uint8_t { NONE = 0, DIGIT = 1, OPERATOR = 2, RESULT = 3 };

constexpr ColorTag tag_of_rank(std::uint8_t rank)
{
    return rank == RESULT ? ColorTag::Result : rank == OPERATOR ? ColorTag::Operator : ColorTag::Digit;
}

bool is_operator(char16_t c)
{
    switch (c) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'=':
    case u'(':
    case u')':
    case MULTIPLICATION_SIGN:
    case DIVISION_SIGN:
    case PERCENT_SIGN:
    case TEN_THOUSAND_SIGN:
    case HUNDRED_MILLION_SIGN:
        return true;
    default:
        return false;
    }
}

// Length of the number "-?[\d,]+(?:\.[\d,]*)?" matched greedily at exactly
// `pos`, 0 when none starts there.
qsizetype number_at(QStringView line, qsizetype pos)
{
    qsizetype digits_start = pos;
    if (digits_start < line.size() && line[digits_start] == u'-')
        ++digits_start;
    qsizetype end = skip_digits(line, digits_start, Commas::Skip);
    if (end == digits_start)
        return 0;
    if (end < line.size() && line[end] == u'.')
        end = skip_digits(line, end + 1, Commas::Skip);
    return end - pos;
}

// Length of the result directly behind an "=" at `pos`: the number form of
// the digit scan; or, where the pass reads a result holding letters there (an
// exponent, «inf», «nan»), all of that result, which the pass replaces as one.
qsizetype result_at(QStringView line, qsizetype pos)
{
    const qsizetype number = number_at(line, pos);
    const qsizetype result = result_number_length(line, pos);
    const bool has_letter =
        std::any_of(line.begin() + pos, line.begin() + pos + result, [](QChar c) { return c.isLetter(); });
    return has_letter ? result : number;
}

void raise_rank(QVarLengthArray<std::uint8_t, 256>& ranks, qsizetype start, qsizetype length, Rank rank)
{
    for (qsizetype i = start; i < start + length; ++i)
        ranks[i] = std::max<std::uint8_t>(ranks[i], rank);
}

}  // namespace

std::vector<TagRange> scan_color_tags(QStringView line)
{
    const qsizetype size = line.size();
    QVarLengthArray<std::uint8_t, 256> ranks(size);
    std::fill(ranks.begin(), ranks.end(), NONE);

    for (qsizetype i = 0; i < size; ++i) {
        if (is_operator(line[i].unicode()))
            ranks[i] = OPERATOR;
    }
    // Numbers are matched left to right without overlap; where none starts,
    // the scan moves on by one unit. Landing on the low half of a surrogate
    // pair is harmless: a lone low half is no digit, comma or minus.
    for (qsizetype i = 0; i < size;) {
        const qsizetype length = number_at(line, i);
        if (length > 0) {
            raise_rank(ranks, i, length, DIGIT);
            i += length;
        } else {
            ++i;
        }
    }
    // Each "=" may be followed by a result, tried at the very next
    // character only.
    for (qsizetype i = 0; i < size; ++i) {
        if (line[i] == u'=')
            raise_rank(ranks, i + 1, result_at(line, i + 1), RESULT);
    }

    std::vector<TagRange> runs;
    for (qsizetype i = 0; i < size;) {
        const std::uint8_t rank = ranks[i];
        qsizetype end = i + 1;
        while (end < size && ranks[end] == rank)
            ++end;
        if (rank != NONE)
            runs.push_back({i, end - i, tag_of_rank(rank)});
        i = end;
    }
    return runs;
}

}  // namespace quillix
