#include "live/line_pass.h"

#include "live/digit_grouping.h"
#include "live/unicode_text.h"

#include "arith/evaluator.h"
#include "arith/operator_glyphs.h"

#include <algorithm>
#include <iterator>

namespace quillix {

namespace {

using live::Commas;
using live::digit_length_at;

// The result of a segment, or nullopt when it has no result. All the
// segments of one pass share `allowance`, so a line of many heavy segments
// cannot hold up a keystroke for long: once it is spent, later segments
// have no result and the cascade stops there. The value goes with the text
// the line shows, as a copy may be rendered in a format of its own.
struct SegmentResult {
    double value;
    QString text;
};

std::optional<SegmentResult> evaluate_segment(QStringView segment, const ResultFormat& format,
                                              WorkAllowance& allowance)
{
    const auto value = calculate_expression(segment.toString(), allowance);
    if (!value)
        return std::nullopt;
    return SegmentResult{*value, format_result(*value, format)};
}

std::optional<QString> evaluate(QStringView segment, const ResultFormat& format, WorkAllowance& allowance)
{
    auto result = evaluate_segment(segment, format, allowance);
    if (!result)
        return std::nullopt;
    return std::move(result->text);
}

// Whether an exponent mark may begin a result text.
enum class LeadingExponent { No, Yes };

// Length of one piece of a result text at `pos`, 0 when none starts there:
// a digit, "," or "."; "inf" or "nan"; or an exponent mark ("e" or "E", a
// sign if any) together with the digit behind it, which begins a result
// only where `leading` allows.
qsizetype result_piece_length(QStringView text, qsizetype pos, bool first, LeadingExponent leading)
{
    const char16_t c = text.at(pos).unicode();
    if (c == u'.')
        return 1;
    if (const qsizetype digit = digit_length_at(text, pos, Commas::Skip); digit > 0)
        return digit;
    const QStringView rest = text.mid(pos);
    if (rest.startsWith(u"inf") || rest.startsWith(u"nan"))
        return 3;
    if ((first && leading == LeadingExponent::No) || (c != u'e' && c != u'E'))
        return 0;
    qsizetype p = pos + 1;
    if (p < text.size() && (text.at(p) == u'+' || text.at(p) == u'-'))
        ++p;
    if (p == text.size())
        return 0;
    const qsizetype digit = digit_length_at(text, p, Commas::Stop);
    return digit > 0 ? p + digit - pos : 0;
}

qsizetype result_text_length(QStringView text, qsizetype pos, LeadingExponent leading)
{
    const qsizetype sign = pos < text.size() && text.at(pos) == u'-' ? 1 : 0;
    qsizetype p = pos + sign;
    while (p < text.size()) {
        const qsizetype piece = result_piece_length(text, p, p == pos + sign, leading);
        if (piece == 0)
            break;
        p += piece;
    }
    return p == pos + sign ? 0 : p - pos;
}

// What a result written behind the "=" at `eq` takes the place of: its
// result number, or text that begins like an exponent («=e+5», the constant
// e plus five), which the result would otherwise join («=3e+5») and which
// the next pass would then take for part of it.
qsizetype replaced_length(QStringView line, qsizetype eq)
{
    return result_text_length(line, eq + 1, LeadingExponent::Yes);
}

// True when the whole text is a result number and nothing else.
bool is_bare_number(const QString& text)
{
    return !text.isEmpty() && result_number_length(text, 0) == text.size();
}

// Writes a result text behind the "=" at `eq` and recomputes every later
// result of the chain. The line is rebuilt from left to right: `out` holds
// the finished text up to and including the current result, `rest` what
// follows it in the old line, so the whole cascade is linear in the line.
// The "=" behind which a segment's own result was written go to `fresh`.
QString _cascade_update(const QString& line, qsizetype eq, QString result, const ResultFormat& format,
                        WorkAllowance& allowance, std::vector<qsizetype>& fresh)
{
    QString out = line.left(eq + 1);
    out += result;
    fresh.push_back(eq);
    QStringView rest = QStringView(line).mid(eq + 1 + replaced_length(line, eq));
    qsizetype result_start = eq + 1;
    for (;;) {
        const qsizetype next = rest.indexOf(u'=');
        if (next < 0) {
            // The tail: the result just written and whatever follows it.
            QString tail = result;
            tail += rest;
            if (is_bare_number(tail))
                return out += rest;
            const auto tail_result = evaluate(tail, format, allowance);
            if (!tail_result)
                return out += rest;
            // The tail's value is no result of the segment in front.
            fresh.pop_back();
            out.truncate(result_start);
            return out += *tail_result;
        }
        QString segment = result;
        segment += rest.left(next);
        const auto next_result = evaluate(segment, format, allowance);
        if (!next_result)
            return out += rest;
        out += rest.left(next + 1);
        fresh.push_back(out.size() - 1);
        result_start = out.size();
        out += *next_result;
        rest = rest.mid(next + 1 + replaced_length(rest, next));
        result = *next_result;
    }
}

}  // namespace

qsizetype result_number_length(QStringView text, qsizetype pos)
{
    // «=e+1» is the constant e plus one, typed behind a result's sign.
    return result_text_length(text, pos, LeadingExponent::No);
}

std::optional<LinePassResult> changing_line_pass(const QString& line, int cursor, const LinePassOptions& options)
{
    LinePassResult pass = run_line_pass(line, cursor, options);
    if (pass.line == line)
        return std::nullopt;
    return pass;
}

bool holds_written_result(QStringView line)
{
    bool found = false;
    for_each_written_result(line, [&found](const WrittenResult& result) {
        found = result.length > 0;
        return !found;
    });
    return found;
}

bool holds_operator_between_numbers(QStringView line)
{
    static constexpr char16_t OPERATORS[] = {u'+',          u'-',        u'*', u'/', u'%', MULTIPLICATION_SIGN,
                                             DIVISION_SIGN, PERCENT_SIGN};
    bool digit_before = false;
    bool operator_after_digit = false;
    for (const QChar c : line) {
        if (c >= u'0' && c <= u'9') {
            if (operator_after_digit)
                return true;
            digit_before = true;
        } else if (digit_before && std::ranges::find(OPERATORS, c.unicode()) != std::end(OPERATORS)) {
            operator_after_digit = true;
        }
    }
    return false;
}

int map_selection_end(const QString& line, const QString& new_line, int column)
{
    if (column >= line.size())
        return static_cast<int>(new_line.size());
    return map_column_past_commas(line, new_line, std::max(column, 0));
}

LinePassResult run_line_pass(const QString& line, int cursor, const LinePassOptions& options)
{
    int c = std::clamp(cursor, 0, static_cast<int>(line.size()));
    if (live::splits_surrogate_pair(line, c))
        --c;
    LinePassResult pass{line, c, std::nullopt, std::nullopt, {}};
    if (line.isEmpty())
        return pass;

    if (options.format.use_thousands_separator) {
        GroupedLine grouped = group_digits(line, c);
        if (grouped.changed) {
            pass.line = std::move(grouped.line);
            pass.cursor = c = grouped.cursor;
        }
    }
    const QString& text = pass.line;
    WorkAllowance allowance;

    // The previous "=" lies before the cursor, the next one at or behind it.
    const qsizetype previous = c > 0 ? text.lastIndexOf(u'=', c - 1) : -1;
    const qsizetype next = text.indexOf(u'=', c);

    std::optional<SegmentResult> result;
    if (previous >= 0) {
        const qsizetype number = result_number_length(text, previous + 1);
        if (number > 0 && c >= previous + 1 && c <= previous + 1 + number) {
            // The cursor stands in a result: recompute it from the segment in front.
            const qsizetype start = previous > 0 ? text.lastIndexOf(u'=', previous - 1) + 1 : 0;
            result = evaluate_segment(QStringView(text).mid(start, previous - start), options.format, allowance);
            if (!result)
                return pass;
            pass.line =
                _cascade_update(text, previous, result->text, options.format, allowance, pass.fresh_results);
        }
    }
    if (!result) {
        const qsizetype start = previous + 1;
        const qsizetype end = next >= 0 ? next : text.size();
        result = evaluate_segment(QStringView(text).mid(start, end - start), options.format, allowance);
        if (!result)
            return pass;
        if (next < 0) {
            pass.fresh_results.push_back(text.size());
            pass.line = text + u'=' + result->text;
        } else {
            pass.line = _cascade_update(text, next, result->text, options.format, allowance, pass.fresh_results);
        }
    }

    if (options.auto_copy_result) {
        pass.clipboard = result->text;
        pass.clipboard_value = result->value;
    }
    pass.cursor = std::min(c, static_cast<int>(pass.line.size()));
    if (live::splits_surrogate_pair(pass.line, pass.cursor))
        --pass.cursor;
    return pass;
}

}  // namespace quillix
