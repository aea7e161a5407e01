// The sheet copied as a table: its rows, and the figures read back from
// them as a paste of the cells would read them.

#include "live/sheet_table.h"

#include <QStringList>
#include <QTest>

using namespace quillix;

Q_DECLARE_METATYPE(quillix::TableSeparators)

namespace {

// The places value these tests pass for no fixed number of places.
constexpr int UNLIMITED = -1;

// Always rounds with RoundMode::Round; separators default to on.
ResultFormat format_at(int places, bool separators = true)
{
    return ResultFormat{places, RoundMode::Round, separators};
}

// Builds the table from each line's figure, read with the given format, with all lines sharing one
// work allowance. With Dropped only the total's format loses its separator, so lines written as
// 1,000 are still read as figures.
SheetTable table_of(const QStringList& lines, const ResultFormat& format, TableSeparators separators)
{
    ResultFormat total_format = format;
    if (separators == TableSeparators::Dropped)
        total_format.use_thousands_separator = false;
    SheetTable table(total_format, separators);
    WorkAllowance allowance;
    for (const QString& line : lines)
        table.add_line(line, line_figure(line, format, allowance));
    return table;
}

}  // namespace

class TstSheetTable : public QObject {
    Q_OBJECT

private slots:
    void row_data();
    void row();
    void total_row_data();
    void total_row();
    void figures_read_back_data();
    void figures_read_back();
};

void TstSheetTable::row_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<TableSeparators>("separators");
    QTest::addColumn<QString>("row");

    const auto KEPT = TableSeparators::AsWritten;
    const auto DROPPED = TableSeparators::Dropped;
    // Rows are expression, tab, result, with a stale result marked in a third cell; lines without
    // a figure to count, such as text, 1÷0= or inf, are copied as one cell.
    QTest::newRow("calculation") << "1+2=3" << KEPT << "1+2\t3";
    QTest::newRow("expression is the text before the first equals sign") << "1+2=3+4=7" << KEPT << "1+2\t7";
    QTest::newRow("spaces around the expression") << " 12 × 3 =36" << KEPT << "12 × 3\t36";
    QTest::newRow("stale result") << "5×5=26" << KEPT << "5×5\t26\t已过期";
    QTest::newRow("separators kept") << "1,000+234.5=1,234.5" << KEPT << "1,000+234.5\t1,234.5";
    QTest::newRow("separators dropped") << "1,000+234.5=1,234.5" << DROPPED << "1000+234.5\t1234.5";
    QTest::newRow("separators dropped on a stale line") << "1,000×2=2,001" << DROPPED << "1000×2\t2001\t已过期";
    // A result in exponent form is written out in full: 1e-05 becomes 0.00001.
    QTest::newRow("exponent result written out") << "1÷100000=1e-05" << KEPT << "1÷100000\t0.00001";
    QTest::newRow("negative exponent result") << "-1÷100000=-1e-05" << KEPT << "-1÷100000\t-0.00001";
    QTest::newRow("figure alone") << " 1,234.50 " << KEPT << "1,234.50";
    QTest::newRow("figure alone without separators") << "-1,234,567.50" << DROPPED << "-1234567.50";
    QTest::newRow("text line") << "办公用品 第1页" << KEPT << "办公用品 第1页";
    QTest::newRow("text keeps its commas") << "编号 1,2,3" << DROPPED << "编号 1,2,3";
    QTest::newRow("equals sign without a result") << "1÷0=" << KEPT << "1÷0=";
    QTest::newRow("infinite result") << "1e308×10=inf" << KEPT << "1e308×10=inf";
    // Tabs inside a line become spaces so they can't open extra cells.
    QTest::newRow("tab in a text line") << "a\tb" << KEPT << "a b";
    QTest::newRow("tab in an expression") << "1\t+2=3" << KEPT << "1 +2\t3";
    QTest::newRow("empty line") << "" << KEPT << "";
}

void TstSheetTable::row()
{
    QFETCH(QString, line);
    QFETCH(TableSeparators, separators);
    QFETCH(QString, row);
    // Only the first row is compared; the line after it must be the total row, even for a single
    // line.
    const QString text = table_of({line}, format_at(UNLIMITED), separators).text();
    QCOMPARE(text.section(u'\n', 0, 0), row);
    QVERIFY2(text.section(u'\n', 1, 1).startsWith(SheetTable::TOTAL_LABEL + u'\t'), qPrintable(text));
}

void TstSheetTable::total_row_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("places");
    QTest::addColumn<TableSeparators>("separators");
    QTest::addColumn<QString>("total");

    const auto KEPT = TableSeparators::AsWritten;
    const auto DROPPED = TableSeparators::Dropped;
    // Counted are 1,234.5, 0.1 and 0.2, giving 1,234.8; note has no figure and 2×2=5 is stale, so
    // both are left out.
    const QStringList mixed{"1000+234.5=1,234.5", "0.1", "note", "2×2=5", "0.2"};
    QTest::newRow("grouped as the bar groups") << mixed << UNLIMITED << KEPT << "合计\t1,234.8";
    QTest::newRow("without separators") << mixed << UNLIMITED << DROPPED << "合计\t1234.8";
    // Two results of 0.33 at two places sum to 0.66.
    QTest::newRow("at the places set") << QStringList{"1÷3=0.33", "1÷3=0.33"} << 2 << KEPT << "合计\t0.66";
    QTest::newRow("nothing counts") << QStringList{"note", "2×2=5"} << UNLIMITED << KEPT << "合计\t0";
}

// The total is that of the counted figures, exact and rendered as the totals
// bar renders it; stale results are left out.
void TstSheetTable::total_row()
{
    QFETCH(QStringList, lines);
    QFETCH(int, places);
    QFETCH(TableSeparators, separators);
    QFETCH(QString, total);
    const QString text = table_of(lines, format_at(places), separators).text();
    // The text ends in a newline, the total row is its last line, and there is one newline per
    // line plus one for the total.
    QVERIFY(text.endsWith(u'\n'));
    QCOMPARE(text.split(u'\n', Qt::SkipEmptyParts).last(), total);
    QCOMPARE(text.count(u'\n'), lines.size() + 1);
}

void TstSheetTable::figures_read_back_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TableSeparators>("separators");

    // Mixes text, figures with separators, fresh and stale results, an empty line, an exponent
    // result, a chain, a result-less 1÷0= and text holding a number.
    const QStringList ledger{
        "办公用品",       "1,234.50",  "2,000×3=6,000", "1÷3=0.3333333333", "5×5=26", "",   "-345.67",
        "1÷100000=1e-05", "1+2=3+4=7", "1÷0=",          "运费 12.50 元",    "0.1",    "0.2"};
    QTest::newRow("separators kept") << ledger << TableSeparators::AsWritten;
    QTest::newRow("separators dropped") << ledger << TableSeparators::Dropped;
}

// Each row's figure (its result, or its one cell when that is a number)
// read back through the figure reader: every line that counted gives the
// same figure, and their sum is the total row's.
void TstSheetTable::figures_read_back()
{
    QFETCH(QStringList, lines);
    QFETCH(TableSeparators, separators);
    const ResultFormat format = format_at(UNLIMITED);
    const SheetTable table = table_of(lines, format, separators);
    // The final newline leaves an empty last piece, checked and dropped before the total row is
    // taken off; what remains is one row per line.
    QStringList rows = table.text().split(u'\n');
    QCOMPARE(rows.takeLast(), QString());
    const QStringList total_row = rows.takeLast().split(u'\t');
    QCOMPARE(rows.size(), lines.size());

    FigureTotals read_back;
    WorkAllowance allowance;
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(u'\t');
        QVERIFY2(cells.size() <= 3, qPrintable(rows[i]));
        // A third cell appears only for a stale result and must hold the stale mark.
        const bool stale = cells.size() == 3;
        if (stale)
            QCOMPARE(cells[2], SheetTable::STALE_MARK);
        // One cell means the line was copied whole; otherwise the figure is the result cell.
        const QString figure_cell = cells.size() == 1 ? cells[0] : cells[1];
        const LineFigure figure = line_figure(figure_cell, format, allowance);
        const LineFigure original = line_figure(lines[i], format, allowance);
        // The result cell of a stale row reads as a plain figure, since the mark lives in its own
        // cell.
        QCOMPARE(figure.kind == FigureKind::Figure,
                 original.kind == FigureKind::Figure || original.kind == FigureKind::Stale);
        QCOMPARE(stale, original.kind == FigureKind::Stale);
        if (figure.kind == FigureKind::Figure) {
            // The exact decimal values of the cell and of the figure's span in the original line
            // must match, so dropping separators or writing out exponents keeps the value.
            DecimalSum cell_value;
            QVERIFY(cell_value.add(figure_cell));
            DecimalSum line_value;
            QVERIFY(line_value.add(QStringView(lines[i]).mid(original.start, original.length)));
            QVERIFY2(cell_value == line_value, qPrintable(rows[i]));
        }
        // Stale rows stay out, as they stay out of the table's total.
        if (!stale)
            read_back.add(figure_cell, figure);
    }
    QCOMPARE(read_back.count, table.totals().count);
    QCOMPARE(total_row.size(), 2);
    QCOMPARE(total_row[0], SheetTable::TOTAL_LABEL);
    DecimalSum total;
    QVERIFY(total.add(total_row[1]));
    QVERIFY2(read_back.sum == total, qPrintable(total_row[1]));
    // Guards against a ledger where nothing counted, which would let the sum check pass on zero.
    QVERIFY(read_back.count > 0);
}

QTEST_GUILESS_MAIN(TstSheetTable)
#include "tst_sheet_table.moc"
