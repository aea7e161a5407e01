// Where a long line may wrap: around numbers, never inside one.

#include "live/line_wrap.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using quillix::may_wrap_before;

class TstLineWrap : public QObject {
    Q_OBJECT

private slots:
    void wrap_columns_data();
    void wrap_columns();
};

void TstLineWrap::wrap_columns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("columns");  // every column a row may end in front of

    const QList<int> none;
    // Column c is the boundary in front of the character at index c: in 12+345=357 the breaks fall
    // on either side of + (2, 3) and of = (6, 7), never at 0 or at the end.
    QTest::newRow("around every operator and equals sign") << u"12+345=357"_s << QList<int>{2, 3, 6, 7};
    QTest::newRow("separators and point stay in their number")
        << u"1,234.5×2=2,469"_s << QList<int>{7, 8, 9, 10};
    QTest::newRow("one number has none") << u"1,934.226"_s << none;
    QTest::newRow("point and digits behind an operator") << u"1+.5"_s << QList<int>{1, 2};
    QTest::newRow("minus between two numbers") << u"5-3"_s << QList<int>{1, 2};
    QTest::newRow("digits beyond 0 to 9 stay together") << u"١٢+٣"_s << QList<int>{2, 3};
    // Indexes count UTF-16 units: each of these digits takes two, so + sits at 4 and the breaks
    // are 4 and 5.
    QTest::newRow("digits outside the basic plane stay whole") << u"𝟏𝟐+𝟑"_s << QList<int>{4, 5};
    // The emoji fills indexes 2 and 3, so 3, between its halves, is left out.
    QTest::newRow("no split inside a surrogate pair") << u"1+😀2"_s << QList<int>{1, 2, 4};
    QTest::newRow("no break in front of a combining mark") << u"e\u0301+1"_s << QList<int>{2, 3};
    QTest::newRow("letters and blanks break anywhere") << u"ab 1"_s << QList<int>{1, 2, 3};
    QTest::newRow("number behind a name") << u"pi2"_s << QList<int>{1, 2};
    QTest::newRow("single character") << u"7"_s << none;
    QTest::newRow("empty line") << QString() << none;
}

void TstLineWrap::wrap_columns()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, columns);

    QList<int> found;
    // The scan runs one past each end, so -1 and size+1 must report no break, and found comes out
    // ascending, which is why each expected list is ascending.
    for (int column = -1; column <= line.size() + 1; ++column) {
        if (may_wrap_before(line, column))
            found << column;
    }
    QCOMPARE(found, columns);
}

QTEST_GUILESS_MAIN(TstLineWrap)
#include "tst_line_wrap.moc"
