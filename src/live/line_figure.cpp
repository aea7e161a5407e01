#include "live/line_figure.h"

#include "live/line_pass.h"
#include "live/stale_results.h"

#include "arith/operator_glyphs.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <array>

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

// The marks of an amount's currency, in front of it or behind it.
constexpr std::array<QStringView, 6> CURRENCY_MARKS = {u"¥", u"￥", u"RMB", u"CNY", u"元", u"人民币"};

// The marks some bank statements and PDFs group digits by instead of ",".
bool is_space_group_mark(QChar c)
{
    return c == u'\u2009' || c == u'\u202F' || c == u'\u00A0';
}

// A full-width digit or mark of a figure as its ASCII one.
QChar half_width(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'０' && u <= u'９')
        return QChar(u'0' + (u - u'０'));
    switch (u) {
    case u'，':
        return QChar(u',');
    case u'．':
        return QChar(u'.');
    case u'（':
        return QChar(u'(');
    case u'）':
        return QChar(u')');
    case u'－':
        return QChar(u'-');
    default:
        return c;
    }
}

bool holds_digit(QStringView line)
{
    return std::ranges::any_of(line, [](QChar c) { return is_ascii_digit(half_width(c)); });
}

// The places a decimal text has behind its point, its exponent counted:
// 2 for «1,234.50», 5 for «1e-05», 0 for «1.5e3».
int places_of(QStringView text)
{
    const qsizetype exponent_at = std::max(text.indexOf(u'e'), text.indexOf(u'E'));
    const QStringView mantissa = exponent_at < 0 ? text : text.left(exponent_at);
    const qsizetype point = mantissa.indexOf(u'.');
    qint64 places = point < 0 ? 0 : mantissa.size() - point - 1;
    if (exponent_at >= 0)
        places -= text.mid(exponent_at + 1).toInt();
    return static_cast<int>(std::clamp<qint64>(places, 0, DecimalSum::UNLIMITED_PLACES));
}

// The digits of a number as a finance document groups them, `text` being
// its characters turned half-width: the digits alone (integer part and
// fraction), or false when it is not one such number.
bool read_grouped_number(QStringView text, QString& integer, QString& fraction)
{
    QChar group_mark;  // the one mark the groups are split by, null while ungrouped
    qsizetype group = 0;  // digits since the start or the last mark
    qsizetype p = 0;
    for (; p < text.size() && text[p] != u'.'; ++p) {
        const QChar c = text[p];
        if (is_ascii_digit(c)) {
            integer += c;
            ++group;
            continue;
        }
        const bool mark = c == u',' || is_space_group_mark(c);
        if (!mark || group == 0 || group > 3 || (!group_mark.isNull() && (group != 3 || c != group_mark)))
            return false;
        group_mark = c;
        group = 0;
    }
    if (group == 0 || (!group_mark.isNull() && group != 3))
        return false;
    if (p == text.size())
        return true;
    for (++p; p < text.size(); ++p) {
        if (!is_ascii_digit(text[p]))
            return false;
        fraction += text[p];
    }
    return !fraction.isEmpty();
}

// A count reads like the figures beside it: grouped when they are.
QString count_text(qint64 count, const ResultFormat& format)
{
    const QString digits = QString::number(count);
    return format.use_thousands_separator ? _add_thousands_sep(digits) : digits;
}

LineFigure unread_or_none(QStringView line)
{
    return {holds_digit(line) ? FigureKind::Unread : FigureKind::None};
}

LineFigure figure_alone(QStringView line)
{
    const QStringView text = trimmed_segment(line);
    const qsizetype start = text.data() - line.data();
    if (is_plain_number(text) && DecimalSum::is_decimal(text))
        return {FigureKind::Figure, true, start, text.size()};
    if (!read_figure(text).isEmpty())
        return {FigureKind::Figure, false, start, text.size()};
    return unread_or_none(line);
}

// The amount a figure of `line` stands for, as DecimalSum takes it: the
// figure's own text when it is plain, else its reading, kept in `read`.
QStringView amount_of(QStringView line, const LineFigure& figure, QString& read)
{
    const QStringView text = line.mid(figure.start, figure.length);
    if (figure.plain)
        return text;
    read = read_figure(text);
    return read;
}

// Strips one currency mark from the front (or, with `back`, the end) of
// `text`, and the white space between it and the rest.
bool strip_currency_mark(QStringView& text, bool back)
{
    for (const QStringView mark : CURRENCY_MARKS) {
        if (back ? text.endsWith(mark) : text.startsWith(mark)) {
            text = trimmed_segment(back ? text.chopped(mark.size()) : text.sliced(mark.size()));
            return true;
        }
    }
    return false;
}

}  // namespace

bool is_plain_figure(QStringView text)
{
    return is_plain_number(trimmed_segment(text));
}

QString read_figure(QStringView text)
{
    // No amount DecimalSum takes is written longer, its group marks and
    // currency marks included; a line of megabytes is not copied to find so.
    const QStringView figure = trimmed_segment(text);
    if (figure.size() > 2 * DecimalSum::MAX_TEXT_LENGTH)
        return {};
    QString half;
    half.reserve(figure.size());
    for (const QChar c : figure)
        half += half_width(c);
    QStringView rest = half;

    // The marks around the number come off one at a time, each kind once,
    // in whatever order the document put them.
    int negatives = 0;
    bool parentheses = false;
    bool mark_in_front = false;
    bool mark_behind = false;
    for (bool stripped = true; stripped && !rest.isEmpty();) {
        stripped = true;
        if (!parentheses && rest.size() >= 2 && rest.front() == u'(' && rest.back() == u')') {
            parentheses = true;
            ++negatives;
            rest = trimmed_segment(rest.sliced(1, rest.size() - 2));
        } else if (rest.front() == u'-') {
            ++negatives;
            rest = rest.sliced(1);
        } else if (rest.back() == u'-') {
            ++negatives;
            rest.chop(1);
        } else if (!mark_in_front && strip_currency_mark(rest, false)) {
            mark_in_front = true;
        } else if (!mark_behind && strip_currency_mark(rest, true)) {
            mark_behind = true;
        } else {
            stripped = false;
        }
        if (negatives > 1)
            return {};
    }

    int places = 0;
    if (rest.endsWith(TEN_THOUSAND_SIGN))
        places = 4;
    else if (rest.endsWith(HUNDRED_MILLION_SIGN))
        places = 8;
    if (places > 0)
        rest.chop(1);

    QString integer;
    QString fraction;
    if (!read_grouped_number(rest, integer, fraction))
        return {};
    // 万 and 亿 move the point in the text, so the amount stays exact.
    const qsizetype moved = std::min<qsizetype>(places, fraction.size());
    integer += fraction.left(moved);
    integer += QString(places - moved, u'0');
    fraction.remove(0, moved);
    qsizetype leading_zeros = 0;
    while (leading_zeros + 1 < integer.size() && integer[leading_zeros] == u'0')
        ++leading_zeros;
    integer.remove(0, leading_zeros);

    QString amount = negatives > 0 ? QStringLiteral("-") : QString();
    amount += integer;
    if (!fraction.isEmpty())
        amount += u'.' + fraction;
    if (!DecimalSum::is_decimal(amount))
        return {};
    return amount;
}

bool is_calculated_when_pasted(QStringView line)
{
    return holds_operator_between_numbers(line) && read_figure(line).isEmpty();
}

LineFigure line_figure(QStringView line, const ResultFormat& format, WorkAllowance& allowance)
{
    const qsizetype eq = line.lastIndexOf(u'=');
    if (eq < 0)
        return figure_alone(line);

    const qsizetype start = eq + 1;
    const qsizetype number = result_number_length(line, start);
    if (number == 0 || !DecimalSum::is_decimal(line.mid(start, number)))
        return unread_or_none(line);

    // Only the last segment is judged: the view begins behind the "=" before
    // it, so earlier results are not evaluated again.
    const qsizetype segment = line.left(eq).lastIndexOf(u'=') + 1;
    if (!find_stale_results(line.mid(segment), format, allowance).empty())
        return {FigureKind::Stale, true, start, number};
    return {FigureKind::Figure, true, start, number};
}

void FigureTotals::add(QStringView line, const LineFigure& figure)
{
    switch (figure.kind) {
    case FigureKind::None:
        break;
    case FigureKind::Stale:
        ++stale;
        break;
    case FigureKind::Unread:
        ++unread;
        break;
    case FigureKind::Figure: {
        QString read;
        const QStringView amount = amount_of(line, figure, read);
        if (sum.add(amount)) {
            ++count;
            ++places[std::min<std::size_t>(places_of(amount), places.size() - 1)];
        }
        break;
    }
    }
}

void FigureTotals::remove(QStringView line, const LineFigure& figure)
{
    switch (figure.kind) {
    case FigureKind::None:
        break;
    case FigureKind::Stale:
        --stale;
        break;
    case FigureKind::Unread:
        --unread;
        break;
    case FigureKind::Figure: {
        QString read;
        const QStringView amount = amount_of(line, figure, read);
        if (sum.subtract(amount)) {
            --count;
            --places[std::min<std::size_t>(places_of(amount), places.size() - 1)];
        }
        break;
    }
    }
}

int FigureTotals::average_places() const
{
    for (std::size_t most = places.size(); most-- > 0;) {
        if (places[most] > 0)
            return std::min(static_cast<int>(most) + 2, DecimalSum::UNLIMITED_PLACES);
    }
    return DecimalSum::UNLIMITED_PLACES;
}

FigureTotals& FigureTotals::operator+=(const FigureTotals& other)
{
    sum += other.sum;
    count += other.count;
    stale += other.stale;
    unread += other.unread;
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] += other.places[i];
    return *this;
}

FigureTotals& FigureTotals::operator-=(const FigureTotals& other)
{
    sum -= other.sum;
    count -= other.count;
    stale -= other.stale;
    unread -= other.unread;
    for (std::size_t i = 0; i < places.size(); ++i)
        places[i] -= other.places[i];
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
    }
    // Beside the count, so a column that lost lines never reads complete.
    if (totals.unread > 0) {
        text += IDEOGRAPHIC_SPACE;
        text += count_text(totals.unread, format) + QStringLiteral(" 行未计入");
    }
    if (totals.count > 0) {
        text += IDEOGRAPHIC_SPACE;
        text += QStringLiteral("平均 ") + totals.sum.format(format, totals.count, totals.average_places());
    }
    if (totals.stale > 0) {
        text += IDEOGRAPHIC_SPACE;
        text += count_text(totals.stale, format) + QStringLiteral(" 行结果已过期");
    }
    return text;
}

QString unread_lines_text(const QList<int>& lines, qint64 unread, const ResultFormat& format)
{
    if (lines.isEmpty() || unread <= 0)
        return {};
    QStringList numbers;
    for (const int line : lines)
        numbers.append(count_text(line, format));
    QString text = QStringLiteral("未计入：第 ") + numbers.join(u'、') + QStringLiteral(" 行");
    if (unread > lines.size())
        text += QStringLiteral("等，共 %1 行").arg(count_text(unread, format));
    return text;
}

}  // namespace quillix
