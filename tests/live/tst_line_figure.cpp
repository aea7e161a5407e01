// The figure each line gives the totals bar, and the bar's text.

#include "live/line_figure.h"

#include <QStringList>
#include <QTest>

using namespace quillix;

// Registering FigureKind as a metatype lets it serve as a QTest column type and be read back with
// QFETCH in figure().
Q_DECLARE_METATYPE(quillix::FigureKind)

namespace {

// The places value the rows use when no fixed count of places applies; format_at passes it
// straight into ResultFormat.
constexpr int UNLIMITED = -1;

// Every format in these tests rounds with RoundMode::Round. Separators default to on, so only the
// rows that check ungrouped text pass false.
ResultFormat format_at(int places, bool separators = true)
{
    return ResultFormat{places, RoundMode::Round, separators};
}

// Adds each line's figure to one FigureTotals. All lines share one WorkAllowance, so they draw on
// the same allowance rather than each getting a fresh one.
FigureTotals totals_of(const QStringList& lines, const ResultFormat& format)
{
    FigureTotals totals;
    WorkAllowance allowance;
    for (const QString& line : lines)
        totals.add(line, line_figure(line, format, allowance));
    return totals;
}

// average_places() is derived rather than stored, so totals built with += and -= must give the
// same average places as totals built line by line.
void compare_totals(const FigureTotals& actual, const FigureTotals& expected)
{
    QCOMPARE(actual.count, expected.count);
    QCOMPARE(actual.stale, expected.stale);
    QCOMPARE(actual.unread, expected.unread);
    QCOMPARE(actual.average_places(), expected.average_places());
    QVERIFY(actual.sum == expected.sum);
}

}  // namespace

// Checks which figure a line yields and what kind it is, how totals combine and split, and the
// text of the totals bar and of the unread-lines notice.
class TstLineFigure : public QObject {
    Q_OBJECT

private slots:
    void figure_data();
    void figure();
    void amounts_data();
    void amounts();
    void calculated_when_pasted_data();
    void calculated_when_pasted();
    void spent_allowance_judges_nothing_stale();
    void totals_follow_added_and_removed_lines();
    void totals_text_data();
    void totals_text();
    void unread_lines_text_data();
    void unread_lines_text();
};

// Each row gives a line, the places of the format, the expected kind, and the text the figure
// spans. The span is checked only for Figure and Stale.
void TstLineFigure::figure_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("places");
    QTest::addColumn<FigureKind>("kind");
    QTest::addColumn<QString>("figure");

    // Short aliases keep each row on one line.
    const auto NONE = FigureKind::None;
    const auto FIGURE = FigureKind::Figure;
    const auto STALE = FigureKind::Stale;
    const auto UNREAD = FigureKind::Unread;

    // Only the last result of a chain judges the kind. In 1+2=4+4=8 the earlier 4 is wrong, but
    // 4+4=8 holds, so the line is a Figure. In 1+2=3+4=8, 3+4 gives 7, so the 8 is Stale.
    QTest::newRow("result") << "1+2=3" << UNLIMITED << FIGURE << "3";
    QTest::newRow("last result of a chain") << "1+2=3+4=7" << UNLIMITED << FIGURE << "7";
    QTest::newRow("stale last result") << "1+2=3+4=8" << UNLIMITED << STALE << "8";
    QTest::newRow("stale earlier result, fresh last one") << "1+2=4+4=8" << UNLIMITED << FIGURE << "8";
    // A segment that yields no value, here a division by zero, makes any result written behind it
    // stale.
    QTest::newRow("result of a segment without a result") << "1÷0=5" << UNLIMITED << STALE << "5";
    QTest::newRow("negative result") << "1-3=-2" << UNLIMITED << FIGURE << "-2";
    QTest::newRow("grouped result") << "1000+234.5=1,234.5" << UNLIMITED << FIGURE << "1,234.5";
    QTest::newRow("result at the current places") << "1÷3=0.33" << 2 << FIGURE << "0.33";
    QTest::newRow("result at other places counts as written") << "1÷3=0.33" << UNLIMITED << FIGURE << "0.33";
    // 2÷3 is 0.666…, which gives 0.67 when rounded or ceiled and 0.66 when floored at two places.
    // A written 0.65 matches none of these and so is Stale.
    QTest::newRow("result rounded by no mode") << "2÷3=0.65" << 2 << STALE << "0.65";
    // 0-0.001 at two places is written 0.00. The signed form -0.00 does not count as that result
    // and is Stale.
    QTest::newRow("result rounded to zero") << "0-0.001=0.00" << 2 << FIGURE << "0.00";
    QTest::newRow("result rounded to a signed zero") << "0-0.001=-0.00" << 2 << STALE << "-0.00";
    QTest::newRow("result followed by an operator") << "1+2=3+" << UNLIMITED << FIGURE << "3";
    QTest::newRow("exponent result") << "1÷100000=1e-05" << UNLIMITED << FIGURE << "1e-05";
    QTest::newRow("stale exponent result") << "1÷100000=1e-07" << UNLIMITED << STALE << "1e-07";
    // An exponent glued to a result is read with it. 3e-05 is compared whole against 1+2, so it is
    // Stale rather than a fresh 3.
    QTest::newRow("exponent glued to a result is part of it") << "1+2=3e-05" << UNLIMITED << STALE << "3e-05";
    QTest::newRow("exponent glued to a result at places") << "1+2=3.00e5" << 2 << STALE << "3.00e5";
    // A result that does not read as a finite number is Unread, and no span is reported.
    QTest::newRow("infinite result") << "1e308×10=inf" << UNLIMITED << UNREAD << "";
    QTest::newRow("equals sign last") << "1+2=" << UNLIMITED << UNREAD << "";
    QTest::newRow("space behind the equals sign") << "1+2= 3" << UNLIMITED << UNREAD << "";
    // Full-width digits behind an equals sign are Unread, although amounts_data reads full-width
    // digits in a lone amount.
    QTest::newRow("result of full-width digits") << "12=１２" << UNLIMITED << UNREAD << "";
    QTest::newRow("result with two points") << "1+2=3.0.0" << UNLIMITED << UNREAD << "";

    // Lines without an equals sign: a lone number is the figure, with or without grouping, and
    // surrounding spaces of any of these kinds are not part of its span.
    QTest::newRow("number alone") << "1,234.50" << UNLIMITED << FIGURE << "1,234.50";
    QTest::newRow("ungrouped number") << "-1234567.25" << UNLIMITED << FIGURE << "-1234567.25";
    QTest::newRow("spaces, tabs and no-break spaces around")
        << QStringLiteral("\t 1,234.50\u00A0 ") << UNLIMITED << FIGURE << "1,234.50";
    QTest::newRow("ideographic spaces around") << QStringLiteral("\u3000-42\u3000") << UNLIMITED << FIGURE << "-42";
    // Grouping must be exact. These rows show a group of one digit, a group of four, four digits
    // before the first comma, and a short last group before the point. Each of them is Unread
    // rather than guessed at.
    QTest::newRow("group of one digit") << "1,5" << UNLIMITED << UNREAD << "";
    QTest::newRow("group of four digits") << "12,3456" << UNLIMITED << UNREAD << "";
    QTest::newRow("four digits before a comma") << "1234,567" << UNLIMITED << UNREAD << "";
    QTest::newRow("short last group before the point") << "1,234,56.5" << UNLIMITED << UNREAD << "";
    // A number needs digits on both sides of its point.
    QTest::newRow("number without integer digits") << ".5" << UNLIMITED << UNREAD << "";
    QTest::newRow("number without fraction digits") << "5." << UNLIMITED << UNREAD << "";
    // An exponent is read only in a result behind an equals sign (see the exponent result rows),
    // never in a lone number.
    QTest::newRow("number with an exponent") << "1e5" << UNLIMITED << UNREAD << "";
    QTest::newRow("space inside a number") << "1 000" << UNLIMITED << UNREAD << "";
    QTest::newRow("expression without an equals sign") << "1+2" << UNLIMITED << UNREAD << "";
    QTest::newRow("number and a word") << "12 apples" << UNLIMITED << UNREAD << "";
    // A line with no digit at all is None, left out without notice. A line with any digit, even a
    // full-width one, is Unread and is told.
    QTest::newRow("text line") << "合计" << UNLIMITED << NONE << "";
    QTest::newRow("text line with a digit") << "第1页" << UNLIMITED << UNREAD << "";
    QTest::newRow("text line with a full-width digit") << "第１页" << UNLIMITED << UNREAD << "";
    // The span keeps the currency mark but not the spaces around it.
    QTest::newRow("amount in a finance form") << " ¥1,234.50 " << UNLIMITED << FIGURE << "¥1,234.50";
    QTest::newRow("empty line") << "" << UNLIMITED << NONE << "";
    QTest::newRow("white space only") << " \t" << UNLIMITED << NONE << "";
}

// start and length index the line as given, in UTF-16 units. So the span is checked against the
// line's own text, marks included, not against a normalised copy.
void TstLineFigure::figure()
{
    QFETCH(QString, line);
    QFETCH(int, places);
    QFETCH(FigureKind, kind);
    QFETCH(QString, figure);
    WorkAllowance allowance;
    const LineFigure found = line_figure(line, format_at(places), allowance);
    QCOMPARE(found.kind, kind);
    if (kind == FigureKind::Figure || kind == FigureKind::Stale)
        QCOMPARE(line.mid(found.start, found.length), figure);
}

// Every form a finance document writes an amount in counts as that amount,
// exactly; forms that could mean two amounts are not read.
void TstLineFigure::amounts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("amount");  // empty: not read, the line is left out and told

    // The expected amount is the plain decimal text read_figure returns. Marks and group
    // separators are dropped, the sign is put in front, and trailing zeros are kept, as 1234.50
    // shows.
    QTest::newRow("yen sign") << "¥1,234.50" << "1234.50";
    QTest::newRow("full-width yen sign") << "￥1,234.50" << "1234.50";
    QTest::newRow("RMB with a space") << "RMB 1,234.50" << "1234.50";
    QTest::newRow("CNY without a space") << "CNY1234.5" << "1234.5";
    QTest::newRow("yuan behind") << "1,234.50元" << "1234.50";
    QTest::newRow("yuan behind a space") << "1,234.50 元" << "1234.50";
    QTest::newRow("renminbi in front, yuan behind") << "人民币1,234.50元" << "1234.50";
    QTest::newRow("minus in front of the mark") << "-¥1,234.50" << "-1234.50";
    QTest::newRow("minus behind the mark") << "¥ -1,234.50" << "-1234.50";
    // Parentheses, full-width or not, with or without a mark inside or outside, make the amount
    // negative, like a leading, inner or trailing minus.
    QTest::newRow("accounting parentheses") << "(345.67)" << "-345.67";
    QTest::newRow("full-width parentheses") << "（1,234.50）" << "-1234.50";
    QTest::newRow("parentheses around a mark") << "(¥1,234.50)" << "-1234.50";
    QTest::newRow("a mark around parentheses") << "¥( 1,234.50 )" << "-1234.50";
    QTest::newRow("trailing minus") << "1,234.50-" << "-1234.50";
    // Full-width digits, comma, point and minus read as their ASCII counterparts.
    QTest::newRow("full-width digits and marks") << "１２３，４５６．７８" << "123456.78";
    QTest::newRow("full-width minus") << "－１２" << "-12";
    // Thin, narrow no-break and no-break spaces count as group marks. Ordinary spaces do not, as
    // the row grouped by ordinary spaces shows.
    QTest::newRow("thin spaces") << QStringLiteral("1\u2009234\u2009567.50") << "1234567.50";
    QTest::newRow("narrow no-break spaces") << QStringLiteral("1\u202F234\u202F567.50") << "1234567.50";
    QTest::newRow("no-break spaces") << QStringLiteral("1\u00A0234\u00A0567.50") << "1234567.50";
    // 万 scales by ten thousand and 亿 by a hundred million. 3.5万 gives 35000, 0.000123亿 gives 12300
    // after moving the point eight places, and 1.234567万 gives 12345.67.
    QTest::newRow("ten thousands") << "3.5万" << "35000";
    QTest::newRow("hundred millions") << "1.2亿" << "120000000";
    QTest::newRow("a point moved past leading zeros") << "0.000123亿" << "12300";
    QTest::newRow("a point moved part of the way") << "1.234567万" << "12345.67";
    QTest::newRow("zero ten thousands") << "0万" << "0";
    QTest::newRow("ten thousand yuan") << "3.5万元" << "35000";
    QTest::newRow("negative ten thousands") << "(3.5万)" << "-35000";
    // Seventeen digits before 亿 must give the exact 25-digit amount. That lies beyond what a
    // double holds exactly, so the expected text shows the amount is kept exact.
    QTest::newRow("beyond 2^53 before 亿") << "12345678901234567亿" << "1234567890123456700000000";

    // Forms that could mean two amounts, or that carry more than one mark, sign or magnitude, read
    // as empty: the line is not counted and is told as unread.
    QTest::newRow("decimal comma") << "1.234,50" << "";
    QTest::newRow("grouped by ordinary spaces") << "1 234 567.50" << "";
    QTest::newRow("two numbers with text around") << "办公用品 3 12.50" << "";
    QTest::newRow("one number with a word") << "办公用品 12.50" << "";
    QTest::newRow("two kinds of group marks") << QStringLiteral("1\u2009234,567.50") << "";
    QTest::newRow("two negatives") << "-(1,234.50)" << "";
    QTest::newRow("parentheses and a trailing minus") << "(1,234.50)-" << "";
    QTest::newRow("two trailing minus signs") << "1,234.50--" << "";
    QTest::newRow("two marks in front") << "¥¥1,234.50" << "";
    QTest::newRow("a parenthesis left open") << "(1,234.50" << "";
    QTest::newRow("two magnitude marks") << "3万万" << "";
    QTest::newRow("a space before the magnitude") << "3.5 万" << "";
    QTest::newRow("an exponent") << "1e5" << "";
    // A calculation is no amount, although calculated_when_pasted_data shows it is calculated when
    // pasted.
    QTest::newRow("a calculation") << "3.5万×12" << "";
}

// Checks the text read_figure gives, then that the totals count the line once or count it as
// unread. The expected sum is built by DecimalSum::add from the same amount text, so the
// comparison is exact. add's result is verified so a bad amount fails the test.
void TstLineFigure::amounts()
{
    QFETCH(QString, line);
    QFETCH(QString, amount);
    QCOMPARE(read_figure(line), amount);
    const ResultFormat format = format_at(UNLIMITED);
    const FigureTotals totals = totals_of({line}, format);
    // The counts are qint64, so the expected value is cast to match QCOMPARE's types.
    QCOMPARE(totals.count, qint64(amount.isEmpty() ? 0 : 1));
    QCOMPARE(totals.unread, qint64(amount.isEmpty() ? 1 : 0));
    DecimalSum expected;
    if (!amount.isEmpty())
        QVERIFY(expected.add(amount));
    QVERIFY(totals.sum == expected);
}

// A pasted amount alone is left as it stands; a calculation is calculated.
void TstLineFigure::calculated_when_pasted_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("calculated");
    QTest::newRow("a sum") << "1+2" << true;
    // The 万 amount alone is left as it stands, but a calculation built on it is calculated.
    QTest::newRow("ten thousands times twelve") << "3.5万×12" << true;
    QTest::newRow("a number alone") << "-1,234.50" << false;
    QTest::newRow("a trailing minus") << "1,234.50-" << false;
    QTest::newRow("accounting parentheses") << "(345.67)" << false;
    QTest::newRow("ten thousands") << "3.5万" << false;
    QTest::newRow("an amount with its mark") << "¥-1,234.50" << false;
}

void TstLineFigure::calculated_when_pasted()
{
    QFETCH(QString, line);
    QFETCH(bool, calculated);
    QCOMPARE(is_calculated_when_pasted(line), calculated);
}

// Without time to evaluate, a result is taken as it stands rather than
// dropped from the totals.
void TstLineFigure::spent_allowance_judges_nothing_stale()
{
    // An allowance of zero leaves no work for evaluating. So 1+2 is never checked, and the written
    // 4 stays a Figure instead of turning Stale.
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
    // In these lines, stale results (4 and 5) are counted apart and left out of the sum: 3 +
    // 1234.50 − 12000 + 0.1 + 0.00001 = −10,762.39999. The unread line is 1.234,50, and notes and
    // the empty line are None. An average_places of 7 is two more than the five places of 1e-05,
    // the most of any counted figure.
    const ResultFormat format = format_at(UNLIMITED);
    const QStringList first{"1+2=3", "1,234.50", "1+2=4", "(1.2万)"};
    const QStringList rest{"notes", "", "0.1", "1÷100000=1e-05", "2×2=5", "1.234,50"};

    FigureTotals all = totals_of(first + rest, format);
    QCOMPARE(all.count, qint64(5));
    QCOMPARE(all.stale, qint64(2));
    QCOMPARE(all.unread, qint64(1));
    QCOMPARE(all.sum.format(format), QStringLiteral("-10,762.39999"));
    QCOMPARE(all.average_places(), 7);

    // Adding and then subtracting the totals of a run must match totals built from the lines
    // directly, which is how a selection spanning runs is summed.
    FigureTotals combined = totals_of(first, format);
    combined += totals_of(rest, format);
    compare_totals(combined, all);

    combined -= totals_of(rest, format);
    compare_totals(combined, totals_of(first, format));

    // remove takes each line with its figure worked out again, as add received it. Removing the
    // first run must leave exactly the totals of the rest.
    WorkAllowance allowance;
    for (const QString& line : first)
        all.remove(line, line_figure(line, format, allowance));
    compare_totals(all, totals_of(rest, format));
}

void TstLineFigure::totals_text_data()
{
    // A selected count of 0 or 1 gives 全部, and more gives 选中 N 行. Parts are joined by U+3000. Sum,
    // count and average appear only when a figure was counted. Unread lines are told beside the
    // count, and stale results at the end.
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
    // At fixed places the average keeps them: 12,345.67 ÷ 5 = 2,469.134 gives 2,469.13.
    QTest::newRow("average at two places") << QStringList{"12,000", "345.67", "0", "0", "0"} << 2 << true << 0
                                           << "全部　合计 12,345.67　计数 5　平均 2,469.13";
    // Without fixed places the average gets two more places than the figures' most, capped at ten.
    // 4,106.5 ÷ 3 shows four places, and 1 ÷ 3 shows 0.33.
    QTest::newRow("average to two places more than the figures'")
        << QStringList{"1,000.50", "1,736.00", "1,370.00"} << UNLIMITED << true << 0
        << "全部　合计 4,106.5　计数 3　平均 1,368.8333";
    QTest::newRow("average of integers") << QStringList{"1", "0", "0"} << UNLIMITED << true << 0
                                         << "全部　合计 1　计数 3　平均 0.33";
    QTest::newRow("average of figures with many places")
        << QStringList{"0.123456789", "0", "0"} << UNLIMITED << true << 0
        << "全部　合计 0.123456789　计数 3　平均 0.041152263";
    QTest::newRow("average to ten places at most")
        << QStringList{"1÷3=0.3333333333", "0", "0"} << UNLIMITED << true << 0
        << "全部　合计 0.3333333333　计数 3　平均 0.1111111111";
    QTest::newRow("average at places keeps them")
        << QStringList{"1", "0", "0"} << 3 << true << 0 << "全部　合计 1.000　计数 3　平均 0.333";
    QTest::newRow("unread lines beside the count")
        << QStringList{"¥1,234.50", "1.234,50", "办公用品 3 12.50", "合计"} << UNLIMITED << true << 0
        << "全部　合计 1,234.5　计数 1　2 行未计入　平均 1,234.5";
    // The selected count is printed as given, here 2 for a single line, without being checked
    // against the lines.
    QTest::newRow("unread lines only") << QStringList{"1 000"} << UNLIMITED << true << 2 << "选中 2 行　1 行未计入";
    // QStringList(1000, "1") holds a thousand copies of "1". The counts follow the same separators
    // setting as the figures.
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
    // The quillix:: qualifier is needed because, inside this member, the unqualified name
    // totals_text finds the slot itself, which hides the free function.
    QCOMPARE(quillix::totals_text(totals_of(lines, format), format, selected), expected);
}

void TstLineFigure::unread_lines_text_data()
{
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("unread");
    QTest::addColumn<QString>("expected");
    // Line numbers are joined by 、 and printed as given. When unread exceeds the lines named, 等，共
    // N 行 follows, with N grouped. No unread lines give an empty string.
    QTest::newRow("all named") << QList<int>{3, 7, 12} << 3 << "未计入：第 3、7、12 行";
    QTest::newRow("more than named") << QList<int>{1, 2, 3, 4, 1200} << 2500 << "未计入：第 1、2、3、4、1,200 行等，共 2,500 行";
    QTest::newRow("none") << QList<int>{} << 0 << "";
}

void TstLineFigure::unread_lines_text()
{
    QFETCH(QList<int>, lines);
    QFETCH(int, unread);
    QFETCH(QString, expected);
    // Qualified for the same reason as totals_text: the slot of the same name would otherwise hide
    // the free function.
    QCOMPARE(quillix::unread_lines_text(lines, unread, format_at(UNLIMITED)), expected);
}

// Runs the slots under a QCoreApplication. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstLineFigure)
#include "tst_line_figure.moc"
