// Whether dropped text lands: the pass that follows a drop either keeps it
// or writes the line back as it was.

#include "live/drop_rules.h"

#include <QtTest>

using namespace quillix;

class TstDropRules : public QObject {
    Q_OBJECT

private slots:
    void drop_lands_data();
    void drop_lands();
};

void TstDropRules::drop_lands_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<bool>("lands");

    // Rows give the line, the drop column, the dropped text, whether separators are on, and
    // whether the drop survives the pass.
    QTest::newRow("digits behind a result are written over") << "5+5=10" << 6 << "200" << false << false;
    QTest::newRow("digits inside a result are written over") << "5+5=10" << 5 << "7" << false << false;
    QTest::newRow("an operator behind a result carries it on") << "5+5=10" << 6 << "+1" << false << true;
    QTest::newRow("a digit in front of the equals sign") << "5+5=10" << 3 << "0" << false << true;
    QTest::newRow("into an empty line") << "" << 0 << "5" << false << true;
    QTest::newRow("text without a result") << "note" << 4 << " x" << false << true;
    // With separators on, the grouping takes the dropped comma out of 1,000 again, so nothing
    // lands.
    QTest::newRow("a separator the grouping takes out again") << "1,000=1,000" << 2 << "," << true << false;
    // Text holding a line break lands even where digits alone would be written over.
    QTest::newRow("lines always land") << "5+5=10" << 6 << "1\n2" << false << true;
}

void TstDropRules::drop_lands()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, dropped);
    QFETCH(bool, separators);
    QFETCH(bool, lands);
    // Places -1 with Round is used for every row; only separators varies.
    const LinePassOptions options{ResultFormat{-1, RoundMode::Round, separators}, false};
    QCOMPARE(quillix::drop_lands(line, column, dropped, options), lands);
}

QTEST_GUILESS_MAIN(TstDropRules)
#include "tst_drop_rules.moc"
