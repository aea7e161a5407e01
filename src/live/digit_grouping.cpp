#include "live/digit_grouping.h"

#include "live/unicode_text.h"

namespace quillix {

namespace {

using live::code_point_at;
using live::Commas;
using live::digit_length_at;
using live::is_unicode_digit;
using live::skip_digits;

// The value of the digits, written in ASCII without leading zeros and
// grouped by threes from the right; "0" for a value of zero.
QString regroup(const QString& digits)
{
    QString ascii;
    ascii.reserve(digits.size());
    for (qsizetype i = 0; i < digits.size();) {
        const auto cp = code_point_at(digits, i);
        const int value = QChar::digitValue(cp.value);
        if (!ascii.isEmpty() || value != 0)
            ascii.append(QChar(u'0' + value));
        i += cp.length;
    }
    if (ascii.isEmpty())
        return QStringLiteral("0");
    QString grouped;
    grouped.reserve(ascii.size() + ascii.size() / 3);
    const qsizetype lead = ascii.size() % 3 == 0 ? 3 : ascii.size() % 3;
    grouped.append(QStringView(ascii).left(lead));
    for (qsizetype i = lead; i < ascii.size(); i += 3) {
        grouped.append(u',');
        grouped.append(QStringView(ascii).mid(i, 3));
    }
    return grouped;
}

// The end of the number run that starts at `pos` (a digit or a comma).
qsizetype run_end(const QString& line, qsizetype pos)
{
    qsizetype p = skip_digits(line, pos, Commas::Skip);
    if (p < line.size() && line.at(p) == u'.')
        p = skip_digits(line, p + 1, Commas::Stop);
    return p;
}

// Length of the exponent at `pos` ("e" or "E", an optional sign, digits), 0
// when none stands there. Behind a number its digits are no number of their
// own: grouped, «1e9308» would read as «1e9,308», and «5e-06» would lose the
// zero the result text was written with, so the pass would see it change.
qsizetype exponent_length(const QString& line, qsizetype pos)
{
    if (pos >= line.size() || (line.at(pos) != u'e' && line.at(pos) != u'E'))
        return 0;
    qsizetype p = pos + 1;
    if (p < line.size() && (line.at(p) == u'+' || line.at(p) == u'-'))
        ++p;
    const qsizetype digits = p;
    p = skip_digits(line, p, Commas::Stop);
    return p == digits ? 0 : p - pos;
}

bool starts_run(const QString& line, qsizetype pos)
{
    return digit_length_at(line, pos, Commas::Skip) > 0;
}

// Counts the code points other than "," in front of `column`.
int non_commas_before(const QString& line, int column)
{
    int count = 0;
    for (qsizetype i = 0; i < line.size();) {
        const auto cp = code_point_at(line, i);
        if (i + cp.length > column)
            break;
        if (cp.value != U',')
            ++count;
        i += cp.length;
    }
    return count;
}

// The column behind the k-th code point other than ","; the end when there
// are fewer.
int column_after_non_commas(const QString& line, int k)
{
    if (k == 0)
        return 0;
    int seen = 0;
    for (qsizetype i = 0; i < line.size();) {
        const auto cp = code_point_at(line, i);
        i += cp.length;
        if (cp.value != U',' && ++seen == k)
            return static_cast<int>(i);
    }
    return static_cast<int>(line.size());
}

// True when the run is already in its rewritten form: ASCII digits without
// a leading zero, grouped by threes with commas, then the fraction as typed.
// Most runs of a line are, and recognising them costs no allocation.
bool is_regrouped(QStringView run)
{
    const qsizetype point = run.indexOf(u'.');
    const QStringView integer_part = point < 0 ? run : run.left(point);
    const qsizetype n = integer_part.size();
    if (n == 0 || (integer_part.at(0) == u'0' && n > 1))
        return false;
    for (qsizetype j = 0; j < n; ++j) {
        const QChar c = integer_part.at(n - 1 - j);
        const bool comma_place = j % 4 == 3;
        if (comma_place ? c != u',' : !(c >= u'0' && c <= u'9'))
            return false;
    }
    return integer_part.at(0) != u',';
}

}  // namespace

QString replace_match(const QString& run)
{
    QString without_commas = run;
    without_commas.remove(u',');
    bool has_digit = false;
    for (qsizetype i = 0; i < without_commas.size() && !has_digit;) {
        const auto cp = code_point_at(without_commas, i);
        has_digit = is_unicode_digit(cp.value);
        i += cp.length;
    }
    if (!has_digit)
        return run;
    const qsizetype point = without_commas.indexOf(u'.');
    if (point < 0)
        return regroup(without_commas);
    const QString integer_part = without_commas.left(point);
    const QStringView fraction = QStringView(without_commas).mid(point + 1);
    if (integer_part.isEmpty())
        return u'.' + fraction.toString();
    QString rewritten = regroup(integer_part);
    rewritten += u'.';
    rewritten += fraction;
    return rewritten;
}

GroupedLine group_digits(const QString& line, int cursor)
{
    QString grouped;
    grouped.reserve(line.size() + line.size() / 3);
    for (qsizetype i = 0; i < line.size();) {
        if (!starts_run(line, i)) {
            grouped.append(line.at(i));
            ++i;
            continue;
        }
        const qsizetype end = run_end(line, i);
        const QStringView run = QStringView(line).mid(i, end - i);
        if (is_regrouped(run))
            grouped.append(run);
        else
            grouped.append(replace_match(run.toString()));
        const qsizetype exponent = exponent_length(line, end);
        grouped.append(QStringView(line).mid(end, exponent));
        i = end + exponent;
    }
    if (grouped == line)
        return {line, cursor, false};
    return {grouped, map_column_past_commas(line, grouped, cursor), true};
}

int map_column_past_commas(const QString& line, const QString& new_line, int column)
{
    return column_after_non_commas(new_line, non_commas_before(line, column));
}

}  // namespace quillix
