#include "live/line_figure.h"

#include "live/line_pass.h"
#include "live/stale_results.h"

#include <QChar>

namespace quillix {

namespace {

// Separates the parts of the totals text, as wide as one of its characters.
constexpr char16_t IDEOGRAPHIC_SPACE = u'\u3000';

bool is_ascii_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A number as a spreadsheet column holds it: "-", ASCII digits ungrouped or
// grouped by "," in threes, a fraction. Stricter than a result number, so
// that «1,5» or a list «12,3456» is not taken for a figure.
bool is_plain_number(QStringView text)
{
    qsizetype p = text.startsWith(u'-') ? 1 : 0;
    qsizetype group = 0;  // digits since the start or the last ","
    bool grouped = false;
    for (; p < text.size() && text[p] != u'.'; ++p) {
        if (is_ascii_digit(text[p])) {
            ++group;
            continue;
        }
        if (text[p] != u',' || group == 0 || group > 3 || (grouped && group != 3))
            return false;
        grouped = true;
        group = 0;
    }
    if (group == 0 || (grouped && group != 3))
        return false;
    if (p == text.size())
        return true;
    const qsizetype fraction = ++p;
    while (p < text.size() && is_ascii_digit(text[p]))
        ++p;
    return p > fraction && p == text.size();
}

// A count reads like the figures beside it: grouped when they are.
QString count_text(qint64 count, const ResultFormat& format)
{
    const QString digits = QString::number(count);
    return format.use_thousands_separator ? _add_thousands_sep(digits) : digits;
}

LineFigure figure_alone(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && is_trimmed_space(line[begin].unicode()))
        ++begin;
    while (end > begin && is_trimmed_space(line[end - 1].unicode()))
        --end;
    if (!is_plain_number(line.mid(begin, end - begin)))
        return {};
    return {FigureKind::Figure, begin, end - begin};
}

}  // namespace

LineFigure line_figure(QStringView line, const ResultFormat& format, WorkAllowance& allowance)
{
    const qsizetype eq = line.lastIndexOf(u'=');
    if (eq < 0)
        return figure_alone(line);

    const qsizetype start = eq + 1;
    const qsizetype number = result_number_length(line, start);
    if (number == 0 || !DecimalSum::is_decimal(line.mid(start, number)))
        return {};

    // Only the last segment is judged: the view begins behind the "=" before
    // it, so earlier results are not evaluated again.
    const qsizetype segment = line.left(eq).lastIndexOf(u'=') + 1;
    if (!find_stale_results(line.mid(segment), format, allowance).empty())
        return {FigureKind::Stale, start, number};
    return {FigureKind::Figure, start, number};
}

void FigureTotals::add(QStringView line, const LineFigure& figure)
{
    if (figure.kind == FigureKind::Stale)
        ++stale;
    else if (figure.kind == FigureKind::Figure && sum.add(line.mid(figure.start, figure.length)))
        ++count;
}

void FigureTotals::remove(QStringView line, const LineFigure& figure)
{
    if (figure.kind == FigureKind::Stale)
        --stale;
    else if (figure.kind == FigureKind::Figure && sum.subtract(line.mid(figure.start, figure.length)))
        --count;
}

FigureTotals& FigureTotals::operator+=(const FigureTotals& other)
{
    sum += other.sum;
    count += other.count;
    stale += other.stale;
    return *this;
}

FigureTotals& FigureTotals::operator-=(const FigureTotals& other)
{
    sum -= other.sum;
    count -= other.count;
    stale -= other.stale;
    return *this;
}

QString totals_scope_text(int selected_lines, const ResultFormat& format)
{
    if (selected_lines < 2)
        return QStringLiteral("全部");
    return QStringLiteral("选中 %1 行").arg(count_text(selected_lines, format));
}

QString totals_text(const FigureTotals& totals, const ResultFormat& format, int selected_lines)
{
    QString text = totals_scope_text(selected_lines, format);
    if (totals.count > 0) {
        text += IDEOGRAPHIC_SPACE;
        text += QStringLiteral("合计 ") + totals.sum.format(format);
        text += IDEOGRAPHIC_SPACE;
        text += QStringLiteral("计数 ") + count_text(totals.count, format);
        text += IDEOGRAPHIC_SPACE;
        text += QStringLiteral("平均 ") + totals.sum.format(format, totals.count);
    }
    if (totals.stale > 0) {
        text += IDEOGRAPHIC_SPACE;
        text += count_text(totals.stale, format) + QStringLiteral(" 行结果已过期");
    }
    return text;
}

}  // namespace quillix
