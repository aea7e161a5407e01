// The copy of a document's text kept line by line must read exactly as the
// document does after any edit: single keys, line breaks typed and deleted,
// pastes across lines, edit blocks, whole replacements.

#include "sheet/text_mirror.h"

#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using quillix::TextMirror;

namespace {

QString document_text(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// Feeds the mirror as the window does: every notification of the document.
struct MirroredDocument {
    MirroredDocument()
    {
        // A document notifies changes only once it has a layout.
        document.documentLayout();
        QObject::connect(&document, &QTextDocument::contentsChange, &mirror,
                         [this](int position, int, int added) { mirror.follow(position, added); });
    }
    QTextDocument document;
    TextMirror mirror{&document};
};

}  // namespace

class TestTextMirror : public QObject {
    Q_OBJECT

private slots:
    void follows_edits_data();
    void follows_edits();
    void follows_random_edits();
    void follows_a_paste_of_many_lines();
    void snapshot_part_reads_as_the_text_data();
    void snapshot_part_reads_as_the_text();
};

void TestTextMirror::follows_edits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("inserted");

    QTest::newRow("a key on a line") << "1+2=3\n4" << 1 << 1 << "0";
    QTest::newRow("a line break typed") << "1+2=3\n4" << 3 << 3 << "\n";
    QTest::newRow("a line break deleted") << "1+2\n=3\n4" << 3 << 4 << "";
    QTest::newRow("a line and its break replaced") << "a\nbbbb\nc\nd" << 2 << 7 << "8-1=7\n";
    QTest::newRow("lines pasted in the middle") << "a\nb" << 1 << 1 << "x\ny\nz\n";
    QTest::newRow("everything replaced") << "a\nb\nc" << 0 << 5 << "z";
    QTest::newRow("everything deleted") << "a\nb\nc" << 0 << 5 << "";
    QTest::newRow("an empty document filled") << "" << 0 << 0 << "1\n\n2";
    QTest::newRow("text behind the last line") << "1\n2" << 3 << 3 << "3\n4";
    QTest::newRow("characters beyond the basic plane") << "𝟙+1" << 2 << 2 << "😀\n";
}

void TestTextMirror::follows_edits()
{
    QFETCH(QString, before);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, inserted);
    MirroredDocument edited;
    edited.document.setPlainText(before);
    QCOMPARE(edited.mirror.text(), before);
    QTextCursor cursor(&edited.document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.insertText(inserted);
    QCOMPARE(edited.mirror.text(), document_text(edited.document));
    QCOMPARE(edited.mirror.resynchronisations(), 0);
}

// Edits of every kind, alone and inside edit blocks, against the document.
void TestTextMirror::follows_random_edits()
{
    // Enough lines that they are kept in several runs, and pieces that add
    // and remove hundreds of lines at once.
    MirroredDocument edited;
    edited.document.setPlainText(QStringList(3000, QStringLiteral("1+2=3\n12×3=36\n\n7")).join(u'\n'));
    QRandomGenerator random(20261217);
    const QStringList pieces{u"1"_qs,       u"+"_qs,        u"\n"_qs, u"=42"_qs, u"a\nb"_qs,
                             u"\n\n"_qs,    QString(),      u"1,234.5"_qs,       QString(700, u'\n')};
    for (int round = 0; round < 2000; ++round) {
        QTextCursor cursor(&edited.document);
        const bool in_block = random.bounded(4) == 0;
        if (in_block)
            cursor.beginEditBlock();
        for (int edit = 0; edit < (in_block ? 3 : 1); ++edit) {
            const int length = edited.document.characterCount() - 1;
            const int from = static_cast<int>(random.bounded(length + 1));
            const int reach = random.bounded(10) == 0 ? 5000 : 6;
            const int to = std::min(length, from + static_cast<int>(random.bounded(reach)));
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            cursor.insertText(pieces[static_cast<int>(random.bounded(pieces.size()))]);
        }
        if (in_block)
            cursor.endEditBlock();
        if (round % 50 == 0)
            QCOMPARE(edited.mirror.text(), document_text(edited.document));
    }
    QCOMPARE(edited.mirror.text(), document_text(edited.document));
    QCOMPARE(edited.mirror.resynchronisations(), 0);
}

void TestTextMirror::follows_a_paste_of_many_lines()
{
    MirroredDocument edited;
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("%1+1=%2").arg(i).arg(i + 1);
    QTextCursor cursor(&edited.document);
    cursor.insertText(lines.join(u'\n'));
    QCOMPARE(edited.mirror.text(), lines.join(u'\n'));
    cursor.setPosition(7);
    cursor.insertText(lines.join(u'\n'));  // read in idle time this time
    QTest::qWait(100);
    QCOMPARE(edited.mirror.text(), document_text(edited.document));
    QCOMPARE(edited.mirror.resynchronisations(), 0);
}

void TestTextMirror::snapshot_part_reads_as_the_text_data()
{
    QTest::addColumn<int>("first_line");
    QTest::addColumn<int>("first_column");
    QTest::addColumn<int>("last_line");
    QTest::addColumn<int>("last_column");

    // 3,000 lines fill several runs of the snapshot.
    QTest::newRow("within a line") << 7 << 1 << 7 << 4;
    QTest::newRow("nothing") << 12 << 3 << 12 << 3;
    QTest::newRow("across a line break") << 7 << 2 << 8 << 3;
    QTest::newRow("whole lines and their breaks") << 10 << 0 << 13 << 0;
    QTest::newRow("across several runs") << 400 << 5 << 2600 << 2;
    QTest::newRow("starting in a later run") << 1500 << 0 << 2999 << 9;
    QTest::newRow("everything") << 0 << 0 << 2999 << 9;
}

// The selection copied from a snapshot is the text between the two places,
// lines joined by "\n", whichever runs they fall in; a snapshot of a whole
// text reads the same.
void TestTextMirror::snapshot_part_reads_as_the_text()
{
    QFETCH(int, first_line);
    QFETCH(int, first_column);
    QFETCH(int, last_line);
    QFETCH(int, last_column);
    MirroredDocument edited;
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("%1×2=%2").arg(i, 4, 10, QLatin1Char('0')).arg(i * 2, 4, 10, QLatin1Char('0'));
    QTextCursor(&edited.document).insertText(lines.join(u'\n'));
    const QString text = lines.join(u'\n');
    auto place = [&lines](int line, int column) {
        qsizetype at = column;
        for (int i = 0; i < line; ++i)
            at += lines[i].size() + 1;
        return at;
    };
    const qsizetype from = place(first_line, first_column);
    const QString expected = text.mid(from, place(last_line, last_column) - from);

    QCOMPARE(edited.mirror.snapshot().part(first_line, first_column, last_line, last_column), expected);
    QCOMPARE(quillix::TextSnapshot(text).part(first_line, first_column, last_line, last_column), expected);
}

QTEST_MAIN(TestTextMirror)
#include "tst_text_mirror.moc"
