// The spans of a document still to be recoloured, without a document:
// spans are written "first-last", separated by blanks, in position order.

#include "ui/dirty_spans.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quillix::DirtySpans;

namespace {

// Rows start from spans that neither overlap nor touch, so marking them one
// by one gives exactly the spans written.
DirtySpans spans_of(const QString& text)
{
    DirtySpans spans;
    // Splitting on blanks with empty parts skipped turns an empty string, as in the "first span"
    // row, into no spans at all.
    for (const QString& span : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList ends = span.split(u'-');
        // The two numbers are both ends of the span, each counted in, so "3-5" covers positions 3,
        // 4 and 5.
        spans.mark(ends.at(0).toInt(), ends.at(1).toInt());
    }
    return spans;
}

// Writes the spans back in the same "first-last" form, in the order spans() returns them, so a
// result can be compared as text; no spans give an empty string.
QString text_of(const DirtySpans& spans)
{
    QStringList written;
    for (const DirtySpans::Span& span : spans.spans())
        written << u"%1-%2"_s.arg(span.first).arg(span.last);
    return written.join(u' ');
}

}  // namespace

// Each test slot reads its rows from the matching _data slot, and QTest runs it once per row.
class TestDirtySpans : public QObject {
    Q_OBJECT

private slots:
    void mark_merges_overlapping_and_touching_spans_data();
    void mark_merges_overlapping_and_touching_spans();
    void edit_moves_spans_to_their_text_data();
    void edit_moves_spans_to_their_text();
    void clamp_cuts_what_lies_past_the_end_data();
    void clamp_cuts_what_lies_past_the_end();
    void take_removes_a_range_data();
    void take_removes_a_range();
};

// Spans join when they overlap or when one ends right before the next begins: 3-9 and 10-20 become
// 3-20, but 3-8 and 10-20 leave 9 between them and stay apart.
void TestDirtySpans::mark_merges_overlapping_and_touching_spans_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first span") << QString() << 3 << 5 << u"3-5"_s;
    QTest::newRow("one position apart stays apart") << u"10-20"_s << 3 << 8 << u"3-8 10-20"_s;
    QTest::newRow("touching a span's start merges") << u"10-20"_s << 3 << 9 << u"3-20"_s;
    QTest::newRow("touching a span's end merges") << u"10-20"_s << 21 << 25 << u"10-25"_s;
    QTest::newRow("behind the last span stays apart") << u"10-20"_s << 22 << 25 << u"10-20 22-25"_s;
    QTest::newRow("inside a span changes nothing") << u"10-20"_s << 12 << 14 << u"10-20"_s;
    QTest::newRow("between two spans stays apart") << u"3-5 30-40"_s << 10 << 20 << u"3-5 10-20 30-40"_s;
    // 6-29 touches 5 on one side and 30 on the other, so all four spans fold into 3-40.
    QTest::newRow("bridging spans merges them all") << u"3-5 10-20 30-40"_s << 6 << 29 << u"3-40"_s;
}

void TestDirtySpans::mark_merges_overlapping_and_touching_spans()
{
    QFETCH(QString, spans);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, expected);

    DirtySpans dirty = spans_of(spans);
    dirty.mark(first, last);
    QCOMPARE(text_of(dirty), expected);
}

// The changed text is marked from the edit's position to one past what it
// added, so the character behind an insertion (a line break that now joins
// other text) is recoloured too.
void TestDirtySpans::edit_moves_spans_to_their_text_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("shift");
    QTest::addColumn<QString>("expected");

    // The edit marks 2 to 2+3=5, and the span behind it moves by the shift of 3 to 13-23.
    QTest::newRow("insertion before a span moves it") << u"10-20"_s << 2 << 0 << 3 << 3 << u"2-5 13-23"_s;
    QTest::newRow("insertion behind a span leaves it") << u"10-20"_s << 30 << 0 << 2 << 2 << u"10-20 30-32"_s;
    QTest::newRow("insertion inside a span grows it") << u"10-20"_s << 15 << 0 << 4 << 4 << u"10-24"_s;
    QTest::newRow("insertion right behind a span joins it") << u"10-20"_s << 21 << 0 << 1 << 1 << u"10-22"_s;
    // With nothing added, the marked span is the single position 2-2, and 10-20 moves back by 3 to
    // 7-17.
    QTest::newRow("deletion before a span moves it back") << u"10-20"_s << 2 << 3 << 0 << -3 << u"2-2 7-17"_s;
    // Positions 5 to 14 go, so only 15-20 is left of the span; it moves back by 10 to 5-10 and
    // merges with the marked 5-5.
    QTest::newRow("deletion over a span's start keeps its rest") << u"10-20"_s << 5 << 10 << 0 << -10 << u"5-10"_s;
    // Positions 5 to 24 cover all of 10-20, which vanishes, while 40-50 moves back by 20 to 20-30.
    QTest::newRow("deletion over a whole span swallows it")
        << u"10-20 40-50"_s << 5 << 20 << 0 << -20 << u"5-5 20-30"_s;
    // The edit marks 12-13 inside the first span, whose end moves by -3 from 20 to 17; the second
    // span moves whole to 27-37.
    QTest::newRow("replacement inside a span follows the size change")
        << u"10-20 30-40"_s << 12 << 4 << 1 << -3 << u"10-17 27-37"_s;
    // Replacing the whole text of ten characters first reports all eleven,
    // the final line break included, as removed, though one character stays.
    QTest::newRow("line break counted as removed marks by the size change")
        << u"3-5"_s << 0 << 11 << 0 << -10 << u"0-1"_s;
}

void TestDirtySpans::edit_moves_spans_to_their_text()
{
    QFETCH(QString, spans);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(int, added);
    QFETCH(int, shift);
    QFETCH(QString, expected);

    DirtySpans dirty = spans_of(spans);
    // The shift is passed apart from removed and added; in the last row it is -10 while added
    // minus removed is -11.
    dirty.follow({.position = position, .removed = removed, .added = added, .shift = shift});
    QCOMPARE(text_of(dirty), expected);
}

// The last position counts as inside: a span ending there stays, one crossing it is cut to it, one
// starting there keeps just that position, and one starting behind it is dropped.
void TestDirtySpans::clamp_cuts_what_lies_past_the_end_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("last_position");
    QTest::addColumn<QString>("expected");

    QTest::newRow("spans inside are kept") << u"2-5 10-20"_s << 30 << u"2-5 10-20"_s;
    QTest::newRow("span ending at the end is kept") << u"2-5 10-20"_s << 20 << u"2-5 10-20"_s;
    QTest::newRow("span across the end is cut") << u"2-5 10-20"_s << 15 << u"2-5 10-15"_s;
    QTest::newRow("span past the end is dropped") << u"2-5 10-20"_s << 8 << u"2-5"_s;
    QTest::newRow("span starting at the end keeps one position") << u"2-5 10-20"_s << 10 << u"2-5 10-10"_s;
}

void TestDirtySpans::clamp_cuts_what_lies_past_the_end()
{
    QFETCH(QString, spans);
    QFETCH(int, last_position);
    QFETCH(QString, expected);

    DirtySpans dirty = spans_of(spans);
    dirty.clamp(last_position);
    QCOMPARE(text_of(dirty), expected);
}

// Both ends of the taken range go with it, so taking 13-15 from 10-20 leaves 10-12 and 16-20.
void TestDirtySpans::take_removes_a_range_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("expected");

    QTest::newRow("middle of a span leaves both ends") << u"10-20"_s << 13 << 15 << u"10-12 16-20"_s;
    QTest::newRow("whole span") << u"10-20 30-40"_s << 10 << 20 << u"30-40"_s;
    QTest::newRow("front of a span") << u"10-20"_s << 5 << 12 << u"13-20"_s;
    QTest::newRow("end of a span") << u"10-20"_s << 18 << 25 << u"10-17"_s;
    // The range cuts the end off the first span (10-14) and the front off the second (36-40).
    QTest::newRow("across two spans") << u"10-20 30-40"_s << 15 << 35 << u"10-14 36-40"_s;
    QTest::newRow("between spans takes nothing") << u"10-20 30-40"_s << 21 << 29 << u"10-20 30-40"_s;
}

void TestDirtySpans::take_removes_a_range()
{
    QFETCH(QString, spans);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, expected);

    DirtySpans dirty = spans_of(spans);
    dirty.take(first, last);
    QCOMPARE(text_of(dirty), expected);
}

// The test needs no GUI, so a core application is enough; the moc file is included here because
// the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestDirtySpans)
#include "tst_dirty_spans.moc"
