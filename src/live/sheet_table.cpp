#include "live/sheet_table.h"

#include "arith/evaluator.h"

#include <QChar>

namespace quillix {

namespace {

constexpr char16_t TAB = u'\t';
constexpr char16_t NEW_ROW = u'\n';

bool is_ascii_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A cell holds no tab: one would move the rest of the row a column on.
QString cell(QStringView text)
{
    QString out = text.toString();
    out.replace(TAB, u' ');
    return out;
}

// `number` (a decimal as DecimalSum takes it) without its exponent, the
// point moved instead: «1e-05» is 0.00001. The figure reader takes no
// exponent, so the table's numbers read back the same there as in a
// spreadsheet.
QString without_exponent(QStringView number)
{
    const qsizetype e = number.indexOf(u'e', 0, Qt::CaseInsensitive);
    if (e < 0)
        return number.toString();
    QStringView mantissa = number.left(e);
    const bool negative = mantissa.startsWith(u'-');
    if (negative)
        mantissa = mantissa.mid(1);
    const qsizetype point = mantissa.indexOf(u'.');
    QString digits = (point < 0 ? mantissa : mantissa.left(point)).toString();
    digits.remove(u',');
    qsizetype integer_digits = digits.size();
    if (point >= 0)
        digits += mantissa.mid(point + 1);
    integer_digits += number.mid(e + 1).toInt();  // at most three digits, so no overflow
    QString out;
    if (integer_digits <= 0)
        out = QStringLiteral("0.") + QString(-integer_digits, u'0') + digits;
    else if (integer_digits >= digits.size())
        out = digits + QString(integer_digits - digits.size(), u'0');
    else
        out = digits.left(integer_digits) + u'.' + digits.mid(integer_digits);
    qsizetype zeros = 0;
    while (zeros + 1 < out.size() && out[zeros] == u'0' && out[zeros + 1] != u'.')
        ++zeros;
    out.remove(0, zeros);
    if (negative)
        out.prepend(u'-');
    return out;
}

}  // namespace

const QString SheetTable::STALE_MARK = QStringLiteral("已过期");
const QString SheetTable::TOTAL_LABEL = QStringLiteral("合计");

SheetTable::SheetTable(const ResultFormat& total_format, TableSeparators separators)
    : total_format_(total_format), separators_(separators)
{
}

// A "," between two digits is a separator wherever it stands: the evaluator
// reads «1,234» as 1234, so an expression keeps its value without them.
QString SheetTable::number_cell(QStringView text) const
{
    QString out = cell(text);
    if (separators_ == TableSeparators::AsWritten)
        return out;
    for (qsizetype i = out.size() - 2; i > 0; --i) {
        if (out[i] == u',' && is_ascii_digit(out[i - 1]) && is_ascii_digit(out[i + 1]))
            out.remove(i, 1);
    }
    return out;
}

void SheetTable::add_line(QStringView line, const LineFigure& figure)
{
    totals_.add(line, figure);
    const qsizetype first_eq = line.indexOf(u'=');
    // A line whose "=" gives no number («1÷0=», «=inf») has no result to
    // put in a cell of its own.
    const bool has_result =
        (figure.kind == FigureKind::Figure || figure.kind == FigureKind::Stale) && first_eq >= 0;
    if (has_result) {
        rows_ += number_cell(trimmed_segment(line.left(first_eq)));
        rows_ += TAB;
        rows_ += number_cell(without_exponent(line.mid(figure.start, figure.length)));
        if (figure.kind == FigureKind::Stale) {
            rows_ += TAB;
            rows_ += STALE_MARK;
        }
    } else if (figure.kind == FigureKind::Figure) {
        // A figure pasted alone: its own cell, read as the number it is.
        rows_ += number_cell(trimmed_segment(line));
    } else {
        // Text: as it stands, its commas perhaps no separators at all.
        rows_ += cell(trimmed_segment(line));
    }
    rows_ += NEW_ROW;
}

QString SheetTable::text() const
{
    return rows_ + TOTAL_LABEL + TAB + totals_.sum.format(total_format_) + NEW_ROW;
}

}  // namespace quillix
