// Live regrouping of the number runs of a line, and where the cursor goes.

#include "live/digit_grouping.h"

#include <QtTest>

using namespace quillix;

class TstDigitGrouping : public QObject {
    Q_OBJECT

private slots:
    void group_data();
    void group();
    void run_rewrite_data();
    void run_rewrite();
    void unchanged_line_keeps_cursor();
    void long_numbers_are_grouped_as_text();
};

void TstDigitGrouping::group_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expect_line");
    QTest::addColumn<int>("expect_cursor");

    // Typing the fourth digit gives 1,234, and the cursor behind it moves from 4 to 5 past the new
    // comma.
    QTest::newRow("fourth digit") << "1234=123" << 4 << "1,234=123" << 5;
    // The comma is dropped; a cursor at column 0 cannot move further left.
    QTest::newRow("delete at column zero keeps the cursor there") << ",234" << 0 << "234" << 0;
    QTest::newRow("leading zeros go") << "0,001" << 5 << "1" << 1;
    // 00 becomes 0, and the cursor that stood behind both zeros ends behind the one left.
    QTest::newRow("double zero") << "00" << 2 << "0" << 1;
    QTest::newRow("leading zero of a decimal") << "00.5" << 4 << "0.5" << 3;
    // The run ends at the second point, so only 1234.5 is regrouped; the cursor gains one for the
    // comma.
    QTest::newRow("only one point belongs to a run") << "1234.5.6" << 8 << "1,234.5.6" << 9;
    // A fraction takes no comma, so the comma is dropped, 6 joins the fraction and the cursor
    // moves back by one.
    QTest::newRow("commas behind the point start a new run") << "1.5,6" << 5 << "1.56" << 4;
    QTest::newRow("comma between arguments is dropped") << "max(1, 2)" << 9 << "max(1 2)" << 8;
    // A comma inside a digit run is read as a separator, so the two arguments merge into 12.
    QTest::newRow("comma joins arguments") << "max(1,2)" << 8 << "max(12)" << 7;
    QTest::newRow("comma behind a name joins") << "max(pi,2)" << 9 << "max(pi2)" << 8;
    QTest::newRow("comma before a point goes") << ",.5" << 3 << ".5" << 2;
    QTest::newRow("minus sign is not part of a run") << "-1234" << 5 << "-1,234" << 6;
    QTest::newRow("the mantissa of an exponent form is grouped, its exponent is not")
        << "12345e1234+1.5e-0007" << 20 << "12,345e1234+1.5e-0007" << 21;
    QTest::newRow("full-width integer digits become ASCII")
        << QString::fromUtf16(u"\uFF11\uFF12\uFF13,\uFF14") << 5 << "1,234" << 5;
    // The integer digits 12 turn to ASCII while the full-width fraction stays as typed.
    QTest::newRow("full-width fraction is kept")
        << QString::fromUtf16(u"\uFF11\uFF12.\uFF15") << 4 << QString::fromUtf16(u"12.\uFF15") << 4;
}

void TstDigitGrouping::group()
{
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(QString, expect_line);
    QFETCH(int, expect_cursor);
    // Every row here expects a change.
    const GroupedLine grouped = group_digits(line, cursor);
    QVERIFY(grouped.changed);
    QCOMPARE(grouped.line, expect_line);
    QCOMPARE(grouped.cursor, expect_cursor);
}

void TstDigitGrouping::run_rewrite_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("expected");
    QTest::newRow("commas alone stay") << ","
                                       << ",";
    QTest::newRow("commas and a point stay") << ",."
                                             << ",.";
    QTest::newRow("trailing point stays") << "5."
                                          << "5.";
    QTest::newRow("zero fraction stays") << "0.05"
                                         << "0.05";
    QTest::newRow("lone zero with point stays") << "0."
                                                << "0.";
    QTest::newRow("regroups by threes") << "1234567"
                                        << "1,234,567";
    // Four digits are regrouped by threes from the right, whatever commas they had.
    QTest::newRow("odd groups are regrouped") << "12,34"
                                              << "1,234";
    QTest::newRow("empty integer part") << ",,.5"
                                        << ".5";
}

void TstDigitGrouping::run_rewrite()
{
    QFETCH(QString, run);
    QFETCH(QString, expected);
    QCOMPARE(replace_match(run), expected);
}

void TstDigitGrouping::unchanged_line_keeps_cursor()
{
    // None of these needs regrouping, so changed stays false and the cursor comes back as given.
    for (const QString& line :
         {QStringLiteral("1.2.3"), QStringLiteral(".5"), QStringLiteral("pi,e"), QStringLiteral("max(1.5, 2)"),
          QStringLiteral("5."), QStringLiteral("1e9308"), QStringLiteral("1.5e1234"), QStringLiteral("5e-07"),
          QStringLiteral("2E+1000"), QStringLiteral("1e308+1e308=inf")}) {
        const GroupedLine grouped = group_digits(line, 1);
        QVERIFY2(!grouped.changed, qPrintable(line));
        QCOMPARE(grouped.line, line);
        QCOMPARE(grouped.cursor, 1);
    }
}

void TstDigitGrouping::long_numbers_are_grouped_as_text()
{
    // 40 nines are 1 + 13 groups of three, far beyond double precision.
    const QString digits(40, u'9');
    QString expected = QStringLiteral("9");
    for (int i = 0; i < 13; ++i)
        expected += QStringLiteral(",999");
    QCOMPARE(group_digits(digits, 40).line, expected);
}

QTEST_GUILESS_MAIN(TstDigitGrouping)
#include "tst_digit_grouping.moc"
