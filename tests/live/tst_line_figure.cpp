// The figure each line gives the totals bar, and the bar's text.

#include "live/line_figure.h"

#include <QStringList>
#include <QTest>

using namespace quillix;

Q_DECLARE_METATYPE(quillix::FigureKind)

namespace {

constexpr int UNLIMITED = -1;

ResultFormat format_at(int places, bool separators = true)
{
    return ResultFormat{places, RoundMode::Round, separators};
}

FigureTotals totals_of(const QStringList& lines, const ResultFormat& format)
{
    FigureTotals totals;
    WorkAllowance allowance;
    for (const QString& line : lines)
        totals.add(line, line_figure(line, format, allowance));
    return totals;
}

void compare_totals(const FigureTotals& actual, const FigureTotals& expected)
{
    QCOMPARE(actual.count, expected.count);
    QCOMPARE(actual.stale, expected.stale);
    QVERIFY(actual.sum == expected.sum);
}

}  // namespace

class TstLineFigure : public QObject {
    Q_OBJECT

private slots:
    void figure_data();
    void figure();
    void spent_allowance_judges_nothing_stale();
    void totals_follow_added_and_removed_lines();
    void totals_text_data();
    void totals_text();
};

void TstLineFigure::figure_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("places");
    QTest::addColumn<FigureKind>("kind");
    QTest::addColumn<QString>("figure");

    const auto NONE = FigureKind::None;
    const auto FIGURE = FigureKind::Figure;
    const auto STALE = FigureKind::Stale;

    QTest::newRow("result") << "1+2=3" << UNLIMITED << FIGURE << "3";
    QTest::newRow("last result of a chain") << "1+2=3+4=7" << UNLIMITED << FIGURE << "7";
    QTest::newRow("stale last result") << "1+2=3+4=8" << UNLIMITED << STALE << "8";
    QTest::newRow("stale earlier result, fresh last one") << "1+2=4+4=8" << UNLIMITED << FIGURE << "8";
    QTest::newRow("result of a segment without a result") << "1÷0=5" << UNLIMITED << STALE << "5";
    QTest::newRow("negative result") << "1-3=-2" << UNLIMITED << FIGURE << "-2";
    QTest::newRow("grouped result") << "1000+234.5=1,234.5" << UNLIMITED << FIGURE << "1,234.5";
    QTest::newRow("result at the current places") << "1÷3=0.33" << 2 << FIGURE << "0.33";
    QTest::newRow("result at other places counts as written") << "1÷3=0.33" << UNLIMITED << FIGURE << "0.33";
    QTest::newRow("result rounded by no mode") << "2÷3=0.65" << 2 << STALE << "0.65";
    QTest::newRow("result rounded to zero") << "0-0.001=0.00" << 2 << FIGURE << "0.00";
    QTest::newRow("result rounded to a signed zero") << "0-0.001=-0.00" << 2 << STALE << "-0.00";
    QTest::newRow("result followed by an operator") << "1+2=3+" << UNLIMITED << FIGURE << "3";
    QTest::newRow("exponent result") << "1÷100000=1e-05" << UNLIMITED << FIGURE << "1e-05";
    QTest::newRow("stale exponent result") << "1÷100000=1e-07" << UNLIMITED << STALE << "1e-07";
    QTest::newRow("exponent glued to a result is part of it") << "1+2=3e-05" << UNLIMITED << STALE << "3e-05";
    QTest::newRow("exponent glued to a result at places") << "1+2=3.00e5" << 2 << STALE << "3.00e5";
    QTest::newRow("infinite result") << "1e308×10=inf" << UNLIMITED << NONE << "";
    QTest::newRow("equals sign last") << "1+2=" << UNLIMITED << NONE << "";
    QTest::newRow("space behind the equals sign") << "1+2= 3" << UNLIMITED << NONE << "";
    QTest::newRow("result of full-width digits") << "12=１２" << UNLIMITED << NONE << "";
    QTest::newRow("result with two points") << "1+2=3.0.0" << UNLIMITED << NONE << "";

    QTest::newRow("number alone") << "1,234.50" << UNLIMITED << FIGURE << "1,234.50";
    QTest::newRow("ungrouped number") << "-1234567.25" << UNLIMITED << FIGURE << "-1234567.25";
    QTest::newRow("spaces, tabs and no-break spaces around")
        << QStringLiteral("\t 1,234.50\u00A0 ") << UNLIMITED << FIGURE << "1,234.50";
    QTest::newRow("ideographic spaces around") << QStringLiteral("\u3000-42\u3000") << UNLIMITED << FIGURE << "-42";
    QTest::newRow("group of one digit") << "1,5" << UNLIMITED << NONE << "";
    QTest::newRow("group of four digits") << "12,3456" << UNLIMITED << NONE << "";
    QTest::newRow("four digits before a comma") << "1234,567" << UNLIMITED << NONE << "";
    QTest::newRow("short last group before the point") << "1,234,56.5" << UNLIMITED << NONE << "";
    QTest::newRow("number without integer digits") << ".5" << UNLIMITED << NONE << "";
    QTest::newRow("number without fraction digits") << "5." << UNLIMITED << NONE << "";
    QTest::newRow("number with an exponent") << "1e5" << UNLIMITED << NONE << "";
    QTest::newRow("space inside a number") << "1 000" << UNLIMITED << NONE << "";
    QTest::newRow("expression without an equals sign") << "1+2" << UNLIMITED << NONE << "";
    QTest::newRow("number and a word") << "12 apples" << UNLIMITED << NONE << "";
    QTest::newRow("text line") << "合计" << UNLIMITED << NONE << "";
    QTest::newRow("empty line") << "" << UNLIMITED << NONE << "";
    QTest::newRow("white space only") << " \t" << UNLIMITED << NONE << "";
}

void TstLineFigure::figure()
{
    QFETCH(QString, line);
    QFETCH(int, places);
    QFETCH(FigureKind, kind);
    QFETCH(QString, figure);
    WorkAllowance allowance;
    const LineFigure found = line_figure(line, format_at(places), allowance);
    QCOMPARE(found.kind, kind);
    if (kind != FigureKind::None)
        QCOMPARE(line.mid(found.start, found.length), figure);
}

// Without time to evaluate, a result is taken as it stands rather than
// dropped from the totals.
void TstLineFigure::spent_allowance_judges_nothing_stale()
{
    WorkAllowance spent{0};
    const QString line = QStringLiteral("1+2=4");
    const LineFigure found = line_figure(line, format_at(UNLIMITED), spent);
    QCOMPARE(found.kind, FigureKind::Figure);
    QCOMPARE(line.mid(found.start, found.length), QStringLiteral("4"));
}

// The window keeps totals per run of lines, combines runs for a selection
// and takes a line out when it changes.
void TstLineFigure::totals_follow_added_and_removed_lines()
{
    const ResultFormat format = format_at(UNLIMITED);
    const QStringList first{"1+2=3", "1,234.50", "1+2=4"};
    const QStringList rest{"notes", "", "0.1", "1÷100000=1e-05", "2×2=5"};

    FigureTotals all = totals_of(first + rest, format);
    QCOMPARE(all.count, qint64(4));
    QCOMPARE(all.stale, qint64(2));
    QCOMPARE(all.sum.format(format), QStringLiteral("1,237.60001"));

    FigureTotals combined = totals_of(first, format);
    combined += totals_of(rest, format);
    compare_totals(combined, all);

    combined -= totals_of(rest, format);
    compare_totals(combined, totals_of(first, format));

    WorkAllowance allowance;
    for (const QString& line : first)
        all.remove(line, line_figure(line, format, allowance));
    compare_totals(all, totals_of(rest, format));
}

void TstLineFigure::totals_text_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("places");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole sheet") << QStringList{"1+2=3", "4", "notes"} << UNLIMITED << true << 0
                                 << "全部　合计 7　计数 2　平均 3.5";
    QTest::newRow("selection") << QStringList{"1,234.50", "2,000", "345.67"} << UNLIMITED << true << 3
                               << "选中 3 行　合计 3,580.17　计数 3　平均 1,193.39";
    QTest::newRow("one selected line is no selection")
        << QStringList{"4"} << UNLIMITED << true << 1 << "全部　合计 4　计数 1　平均 4";
    QTest::newRow("average at two places") << QStringList{"12,000", "345.67", "0", "0", "0"} << 2 << true << 0
                                           << "全部　合计 12,345.67　计数 5　平均 2,469.13";
    QTest::newRow("average that does not end")
        << QStringList{"1", "0", "0"} << UNLIMITED << true << 0 << "全部　合计 1　计数 3　平均 0.3333333333";
    QTest::newRow("counts grouped as the figures are") << QStringList(1000, "1") << UNLIMITED << true << 1000
                                                       << "选中 1,000 行　合计 1,000　计数 1,000　平均 1";
    QTest::newRow("counts ungrouped without separators") << QStringList(1000, "1") << UNLIMITED << false << 1000
                                                         << "选中 1000 行　合计 1000　计数 1000　平均 1";
    QTest::newRow("no figures") << QStringList{"notes", ""} << UNLIMITED << true << 0 << "全部";
    QTest::newRow("stale results told") << QStringList{"1+2=4", "5"} << UNLIMITED << true << 0
                                        << "全部　合计 5　计数 1　平均 5　1 行结果已过期";
    QTest::newRow("stale results only") << QStringList{"1+2=4", "2×2=5"} << UNLIMITED << true << 2
                                        << "选中 2 行　2 行结果已过期";
    QTest::newRow("stale count grouped") << QStringList(1200, "1+2=4") << UNLIMITED << true << 0
                                         << "全部　1,200 行结果已过期";
}

void TstLineFigure::totals_text()
{
    QFETCH(QStringList, lines);
    QFETCH(int, places);
    QFETCH(bool, separators);
    QFETCH(int, selected);
    QFETCH(QString, expected);
    const ResultFormat format = format_at(places, separators);
    QCOMPARE(quillix::totals_text(totals_of(lines, format), format, selected), expected);
}

QTEST_GUILESS_MAIN(TstLineFigure)
#include "tst_line_figure.moc"
