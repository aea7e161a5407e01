// The tags of one line: which characters each scan claims and which tag
// shows where they overlap. Rows are written one letter per UTF-16 unit.

#include "live/color_scan.h"

#include "color_letters.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillix::scan_color_tags;
using quillix::testing::scanned;

class TestColorScan : public QObject {
    Q_OBJECT

private slots:
    void line_colours_data();
    void line_colours();
};

// In the rows, d marks a number, o an operator, r a result and . an untagged unit.
void TestColorScan::line_colours_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colours");

    QTest::newRow("sum with result") << u"12+3=15"_s << u"ddodorr"_s;
    // A minus right after an equals sign is part of the result, not an operator.
    QTest::newRow("negative result takes its minus") << u"5-8=-3"_s << u"dodorr"_s;
    QTest::newRow("commas and point belong to numbers") << u"1,234.5×2=2,469"_s << u"dddddddodorrrrr"_s;
    QTest::newRow("chain of results") << u"1+2=3+4=7"_s << u"dodorodor"_s;
    QTest::newRow("the percent sign is an operator") << u"1000+13％=1,130"_s << u"ddddoddoorrrrr"_s;
    QTest::newRow("function name is ordinary") << u"sqrt(16)=4"_s << u"....oddoor"_s;
    QTest::newRow("digits and comma form one number") << u"max(1,2)"_s << u"...odddo"_s;
    QTest::newRow("leading point is ordinary") << u".5+1=1.5"_s << u".dodorrr"_s;
    QTest::newRow("second point is ordinary") << u"1.2.3"_s << u"ddd.d"_s;
    QTest::newRow("blank after equals keeps a number from being a result") << u"= 7"_s << u"o.d"_s;
    QTest::newRow("exponent result is one piece") << u"1÷100000=1e-05"_s << u"doddddddorrrrr"_s;
    QTest::newRow("exponent outside a result") << u"2e5+1.5E-3"_s << u"d.doddd.od"_s;
    QTest::newRow("empty line") << QString() << QString();
    QTest::newRow("whitespace only") << u" \t  "_s << u"...."_s;
    QTest::newRow("minus after equals before comma") << u"1=-,"_s << u"dorr"_s;
    QTest::newRow("minus after equals with nothing behind") << u"3=-"_s << u"doo"_s;
    QTest::newRow("minus before a number elsewhere shows operator") << u"-5"_s << u"od"_s;
    QTest::newRow("double minus") << u"5--3"_s << u"dood"_s;
    QTest::newRow("inf behind equals") << u"1e308×10=inf"_s << u"d.dddoddorrr"_s;
    // Only the first -inf and the nan after an equals sign are results; the middle -inf is an
    // operator and a name.
    QTest::newRow("-inf and nan behind equals") << u"=-inf-inf=nan"_s << u"orrrro...orrr"_s;
    QTest::newRow("inf elsewhere is a name") << u"inf-1"_s << u"...od"_s;
    QTest::newRow("point behind equals") << u"x=.5"_s << u".o.d"_s;
    QTest::newRow("second equals of a pair carries the result") << u"1==2"_s << u"door"_s;
    QTest::newRow("lone comma") << u"a,b"_s << u".d."_s;
    QTest::newRow("full-width digits") << u"１２+３=１５"_s << u"ddodorr"_s;
    QTest::newRow("arabic-indic digits") << u"\u0661\u0662=\u0663"_s << u"ddor"_s;
    // The pair takes two letters, both r, so the scan steps over whole code points.
    QTest::newRow("digit outside the basic plane is one character") << u"=\U0001D7CE\U0001D7CF"_s << u"orrrr"_s;
    QTest::newRow("non-digit surrogate pair") << u"\U0001F600-1"_s << u"..od"_s;
    QTest::newRow("unicode minus sign is no operator") << u"5\u22123"_s << u"d.d"_s;
    QTest::newRow("star and slash") << u"2*3/4"_s << u"dodod"_s;
    // A lone high surrogate is untagged, and it keeps the 2 behind it from being read as a result.
    QTest::newRow("lone high surrogate is no digit") << u"1="_s + QChar(0xD835) + u"2"_s << u"do.d"_s;
    QTest::newRow("lone high surrogate at line end") << u"1="_s + QChar(0xD835) << u"do."_s;
}

// The letters show the colours; the runs themselves must also be ordered,
// disjoint and merged, as the document writes one format per run.
void TestColorScan::line_colours()
{
    QFETCH(QString, line);
    QFETCH(QString, colours);

    QCOMPARE(scanned(line), colours);
    const auto runs = scan_color_tags(line);
    // Touching runs may share an end and a start only when their tags differ.
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const qsizetype previous_end = runs[i - 1].start + runs[i - 1].length;
        QVERIFY(previous_end <= runs[i].start);
        QVERIFY(previous_end < runs[i].start || runs[i - 1].tag != runs[i].tag);
    }
}

QTEST_GUILESS_MAIN(TestColorScan)
#include "tst_color_scan.moc"
