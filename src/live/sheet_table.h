#pragma once

// The sheet as a table a spreadsheet pastes into cells: one row a line,
// tab-separated, then a row with the total, so a calculation done here can
// go on in a spreadsheet without copying line by line.

#include "arith/result_format.h"
#include "live/line_figure.h"

#include <QString>
#include <QStringView>

namespace quillix {

// Whether the numbers of the table keep their thousands separators.
enum class TableSeparators { AsWritten, Dropped };

class SheetTable {
public:
    // The total is rendered under `total_format`, as the totals bar renders
    // it; `separators` says what becomes of the "," in the numbers.
    SheetTable(const ResultFormat& total_format, TableSeparators separators);

    // Adds the row of `line`, whose figure line_figure gave as `figure`. A
    // line with a result gives its expression (the text in front of its
    // first "=") and its last result (an exponent written out: «0.00001»),
    // with «已过期» in a third column when that result is stale; any other line is one cell holding its text. A
    // tab in a line becomes a space, so that the line stays in its cells.
    void add_line(QStringView line, const LineFigure& figure);

    // The rows added, one a line, then «合计» and the exact total of the
    // figures that counted; rows end with "\n".
    [[nodiscard]] QString text() const;
    [[nodiscard]] const FigureTotals& totals() const { return totals_; }

    // The mark in the third column of a stale result.
    static const QString STALE_MARK;
    static const QString TOTAL_LABEL;

private:
    [[nodiscard]] QString number_cell(QStringView text) const;

    ResultFormat total_format_;
    TableSeparators separators_;
    QString rows_;
    FigureTotals totals_;
};

}  // namespace quillix
