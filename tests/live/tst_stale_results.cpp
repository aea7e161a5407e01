// Which result numbers of a line no longer follow from their expressions.

#include "live/line_pass.h"
#include "live/stale_results.h"

#include <QtTest>

using namespace quillix;

class TstStaleResults : public QObject {
    Q_OBJECT

private slots:
    void stale_data();
    void stale();
    void results_known_fresh_are_not_evaluated_again();
    void spent_allowance_marks_nothing();
};

// stale_starts lists where each stale result number begins, in UTF-16 units; in 1+2=4 the 4 is at
// index 4.
void TstStaleResults::stale_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("places");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<QList<int>>("stale_starts");

    const QList<int> none;
    QTest::newRow("fresh result") << "1+2=3" << -1 << false << none;
    QTest::newRow("wrong figure") << "1+2=4" << -1 << false << QList<int>{4};
    // A segment with no result, like 100÷0, makes any figure behind it stale.
    QTest::newRow("segment without a result") << "100÷0=100.00" << -1 << false << QList<int>{6};
    QTest::newRow("segment outside the grammar") << "100+20.5.5=120.5" << -1 << false << QList<int>{11};
    QTest::newRow("fresh chain") << "1+2=3+4=7" << -1 << false << none;
    QTest::newRow("later link of a chain") << "1+2=3+4=8" << -1 << false << QList<int>{8};
    // Each link's expression begins with the previous result: 4+4=8 holds, so only the first 4 is
    // stale.
    QTest::newRow("each link judged by its own segment") << "1+2=4+4=8" << -1 << false << QList<int>{4};
    QTest::newRow("rendered with the current places") << "1÷3=0.33" << 2 << false << none;
    // A result written before the options changed waits to be rendered
    // anew; its figure still follows from its expression.
    QTest::newRow("rendered with other places") << "1+2=3" << 2 << false << none;
    QTest::newRow("rendered unlimited, now two places") << "1÷3=0.3333333333" << 2 << false << none;
    // A result is fresh if some rendering of its value would give it: 0.34 is 1÷3 rounded up, but
    // 0.65 fits no mode for 2÷3, and 12,34 fits no grouping.
    QTest::newRow("rounded up by another mode") << "1÷3=0.34" << 2 << false << none;
    QTest::newRow("without separators, now with them") << "1000+234=1234" << -1 << true << none;
    QTest::newRow("with separators, now without them") << "1000+234=1,234" << -1 << false << none;
    QTest::newRow("rounded by no mode") << "2÷3=0.65" << 2 << false << QList<int>{4};
    QTest::newRow("grouped in no format") << "1000+234=12,34" << -1 << true << QList<int>{9};
    QTest::newRow("more places than any format") << "1÷4=0.250000000000" << -1 << false << QList<int>{4};
    QTest::newRow("exponent result is whole") << "1÷100000=1e-05" << -1 << false << none;
    QTest::newRow("empty segment between two signs") << "5×3==15" << -1 << false << QList<int>{5};
    // inf and nan count as results when the expression overflows to them.
    QTest::newRow("fresh infinite result") << "1e308×10=inf" << -1 << false << none;
    QTest::newRow("stale infinite result") << "1+1=inf" << -1 << false << QList<int>{4};
    QTest::newRow("fresh nan in a chain") << "1e308×10=inf-inf=nan" << 2 << false << none;
    QTest::newRow("exponent glued to a result") << "1+2=3e-05" << -1 << false << QList<int>{4};
    QTest::newRow("no equals sign") << "1+2" << -1 << false << none;
    // The whole number 39 is read as the result, not its first digit.
    QTest::newRow("longer number than the result") << "1+2=39+1" << -1 << false << QList<int>{4};
    QTest::newRow("a percentage's result") << "1000+13％=1130" << -1 << false << none;
    // 13％ after 1000+ adds 13% of 1000, giving 1130, so 1000.13 is stale.
    QTest::newRow("a percentage read as its hundredth") << "1000+13％=1000.13" << -1 << false << QList<int>{9};
}

void TstStaleResults::stale()
{
    QFETCH(QString, line);
    QFETCH(int, places);
    QFETCH(bool, separators);
    QFETCH(QList<int>, stale_starts);
    WorkAllowance allowance;
    // Round mode is fixed; only places and separators vary by row.
    const auto found = find_stale_results(line, ResultFormat{places, RoundMode::Round, separators}, allowance);
    QList<int> starts;
    for (const StaleResult& result : found) {
        starts << int(result.start);
        // Each finding must span the whole result number as result_number_length measures it.
        QCOMPARE(result.length, result_number_length(line, result.start));
    }
    QCOMPARE(starts, stale_starts);
}

// A result a pass has just written from its segment is taken as it stands.
void TstStaleResults::results_known_fresh_are_not_evaluated_again()
{
    WorkAllowance allowance;
    // Index 3 is the first equals sign; naming it fresh leaves the wrong 4 behind it unreported,
    // while 4+1=9 is still judged and found stale at 8.
    const std::vector<qsizetype> fresh{3};
    const auto found = find_stale_results(u"1+2=4+1=9", ResultFormat{-1, RoundMode::Round, false}, allowance, fresh);
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found.front().start, qsizetype(8));
}

void TstStaleResults::spent_allowance_marks_nothing()
{
    // With an allowance of zero nothing is evaluated, so even the wrong 1+2=4 goes unmarked.
    WorkAllowance spent{0};
    QVERIFY(find_stale_results(u"1+2=4", ResultFormat{}, spent).empty());
}

QTEST_GUILESS_MAIN(TstStaleResults)
#include "tst_stale_results.moc"
