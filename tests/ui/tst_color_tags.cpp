// Colouring on a bare QTextDocument: each line shows the tags its scan
// gives, and a document recoloured line by line must always equal one
// coloured from nothing.

#include "ui/color_tags.h"

#include "color_letters.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using quillix::ColorTag;
using quillix::ColorTagger;
using quillix::TagColors;
using quillix::testing::scanned;

namespace {

// Three colours that no text format has by chance, so that each letter of
// shown() names one tag.
const TagColors COLORS{QColor(u"blue"_s), QColor(u"red"_s), QColor(u"green"_s)};

// The colours a block shows, in the letters of color_letters.h; '?' for a colour that is
// none of the tags'.
QString shown(const QTextBlock& block, const TagColors& colors = COLORS)
{
    QString letters;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        QChar letter = u'.';
        if (format.hasProperty(QTextFormat::ForegroundBrush)) {
            const QColor color = format.foreground().color();
            letter = color == colors.digit_color ? u'd'
                : color == colors.operator_color ? u'o'
                : color == colors.result_color   ? u'r'
                                                 : u'?';
        }
        letters += QString(fragment.length(), letter);
    }
    return letters;
}

QStringList shown_lines(const QTextDocument& document, const TagColors& colors = COLORS)
{
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines << shown(block, colors);
    return lines;
}

QList<QTextCharFormat> formats_of(const QTextDocument& document)
{
    QList<QTextCharFormat> formats;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (int i = 0; i < it.fragment().length(); ++i)
                formats << it.fragment().charFormat();
        }
    }
    return formats;
}

// A document with undo off, as the text area keeps it.
std::unique_ptr<QTextDocument> make_document(const QString& text)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setPlainText(text);
    return document;
}

void insert_at(QTextDocument& document, int position, const QString& text)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    cursor.insertText(text);
}

}  // namespace

class TestColorTags : public QObject {
    Q_OBJECT

private slots:
    void document_shows_the_tags_of_each_line();
    void minus_at_line_end_is_not_joined_to_next_line();
    void whitespace_text_loses_all_colours();
    void very_long_line_is_shown_plain();
    void recolouring_follows_random_edits();
    void apply_rewrites_only_changed_lines();
    void text_inserted_without_a_call_keeps_formats_from_qt();
    void new_colours_recolour_everything();
    void stale_results_are_struck_through();
    void large_paste_colours_visible_lines_first_data();
    void large_paste_colours_visible_lines_first();
};

// Tags land on the right columns of each line, also behind a digit that is
// a surrogate pair, and blank lines stay plain.
void TestColorTags::document_shows_the_tags_of_each_line()
{
    const auto document = make_document(u"12+3=15\n"
                                        "1,234.5×2=2,469\n"
                                        "\n"
                                        " \t  \n"
                                        "sqrt(16)=4\n"
                                        "=\U0001D7CE\U0001D7CF+1\n"
                                        "\U0001F600-1=-1\n"
                                        "１２+３=１５"_s);
    ColorTagger tagger(document.get(), COLORS);
    tagger.apply_color_tags();
    QCOMPARE(shown_lines(*document),
             (QStringList{u"ddodorr"_s, u"dddddddodorrrrr"_s, QString(), u"...."_s, u"....oddoor"_s, u"orrrrod"_s,
                          u"..odorr"_s, u"ddodorr"_s}));
}

void TestColorTags::minus_at_line_end_is_not_joined_to_next_line()
{
    const auto document = make_document(u"5-\n3=\n4"_s);
    ColorTagger tagger(document.get(), COLORS);
    tagger.apply_color_tags();
    QCOMPARE(shown_lines(*document), (QStringList{u"do"_s, u"do"_s, u"d"_s}));
}

// Blanks that took a tag colour from their neighbour lose it once the text
// holds nothing else.
void TestColorTags::whitespace_text_loses_all_colours()
{
    const auto document = make_document(u"1"_s);
    ColorTagger tagger(document.get(), COLORS);
    tagger.apply_color_tags();
    insert_at(*document, 1, u" \t\n  "_s);
    QCOMPARE(shown_lines(*document), (QStringList{u"ddd"_s, u"dd"_s}));

    QTextCursor cursor(document.get());
    cursor.setPosition(0);
    cursor.deleteChar();
    tagger.apply_color_tags();
    QCOMPARE(shown_lines(*document), (QStringList{u".."_s, u".."_s}));
    for (const QTextCharFormat& format : formats_of(*document))
        QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
}

// Up to 10,000 characters a line is coloured; a longer one is plain, even
// where it kept colours from when it was shorter, and is coloured again once
// it is short enough.
void TestColorTags::very_long_line_is_shown_plain()
{
    QString longest = u"1"_s;
    while (longest.size() < 9'999)
        longest += u"+1"_s;
    const auto document = make_document(longest + u"\n2+2"_s);
    ColorTagger tagger(document.get(), COLORS);
    tagger.apply_color_tags();
    QCOMPARE(shown(document->firstBlock()), scanned(longest));

    insert_at(*document, 0, u"1+"_s);
    tagger.apply_color_tags();
    QCOMPARE(shown(document->firstBlock()), QString(longest.size() + 2, u'.'));
    QCOMPARE(shown(document->lastBlock()), u"dod"_s);

    QTextCursor cursor(document.get());
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    tagger.apply_color_tags();
    QCOMPARE(shown(document->firstBlock()), scanned(longest));
}

// Insertions, deletions, line breaks and pastes of several lines, one to
// four of them between two calls; after each call every character's format
// equals that of the same text coloured from nothing.
void TestColorTags::recolouring_follows_random_edits()
{
    static const QString ALPHABET = u"0123456789,.+-×÷*/=()ax \n１"_s;
    QRandomGenerator random(20240611);
    const auto random_text = [&](int max_length) {
        QString text;
        const int length = 1 + random.bounded(max_length);
        for (int i = 0; i < length; ++i)
            text += ALPHABET.at(random.bounded(ALPHABET.size()));
        return text;
    };

    QString start;
    for (int i = 0; i < 20; ++i)
        start += u"12+3=15\n1,234.5×2=2,469\n"_s;
    const auto document = make_document(start);
    ColorTagger tagger(document.get(), COLORS);
    tagger.apply_color_tags();

    for (int step = 0; step < 300; ++step) {
        const int edits = 1 + random.bounded(4);
        for (int e = 0; e < edits; ++e) {
            const int end = document->characterCount() - 1;
            QTextCursor cursor(document.get());
            cursor.setPosition(random.bounded(end + 1));
            switch (random.bounded(5)) {
            case 0:
                cursor.insertText(random_text(3));
                break;
            case 1:
                cursor.insertText(random_text(60));
                break;
            case 2:
                cursor.setPosition(std::min(end, cursor.position() + random.bounded(30)), QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                break;
            case 3:
                cursor.insertBlock();
                break;
            default:
                cursor.setPosition(std::min(end, cursor.position() + random.bounded(8)), QTextCursor::KeepAnchor);
                cursor.insertText(random_text(5));
                break;
            }
        }
        tagger.apply_color_tags();

        const auto fresh = make_document(document->toPlainText());
        ColorTagger fresh_tagger(fresh.get(), COLORS);
        fresh_tagger.apply_color_tags();
        QCOMPARE(shown_lines(*document), shown_lines(*fresh));
        QVERIFY2(formats_of(*document) == formats_of(*fresh), qPrintable(u"step %1"_s.arg(step)));
    }
}

// Our own format writes show up as contentsChange notifications; they must
// stay inside the edited line of a long document.
void TestColorTags::apply_rewrites_only_changed_lines()
{
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += u"1+2=3\n"_s;
    const auto document = make_document(text);
    ColorTagger tagger(document.get(), COLORS);
    tagger.apply_color_tags();

    const QTextBlock edited = document->findBlockByNumber(500);
    insert_at(*document, edited.position() + 4, u"7"_s);
    QSignalSpy changes(document.get(), &QTextDocument::contentsChange);
    tagger.apply_color_tags();
    QVERIFY(!changes.isEmpty());
    for (const QList<QVariant>& change : std::as_const(changes)) {
        const int position = change.at(0).toInt();
        QVERIFY(position >= edited.position());
        QVERIFY(position + change.at(2).toInt() <= edited.position() + edited.length());
    }
    QCOMPARE(shown(edited), u"dodorr"_s);

    changes.clear();
    tagger.apply_color_tags();
    QVERIFY(changes.isEmpty());
}

void TestColorTags::text_inserted_without_a_call_keeps_formats_from_qt()
{
    const auto document = make_document(u"12+3\n"_s);
    ColorTagger tagger(document.get(), COLORS);
    tagger.apply_color_tags();

    // A typed "x" takes the format of the character before it; a pasted line
    // at the start of an empty line takes the line break's plain format.
    insert_at(*document, 3, u"x"_s);
    insert_at(*document, 6, u"4=5\n6"_s);
    QCOMPARE(shown_lines(*document), (QStringList{u"ddood"_s, u"..."_s, u"."_s}));

    tagger.apply_color_tags();
    QCOMPARE(shown_lines(*document), (QStringList{u"ddo.d"_s, u"dor"_s, u"d"_s}));
}

void TestColorTags::new_colours_recolour_everything()
{
    const auto document = make_document(u"1+2=3\n4-5"_s);
    ColorTagger tagger(document.get(), COLORS);
    tagger.apply_color_tags();

    const TagColors colors{QColor(u"#123456"_s), QColor(u"orange"_s), QColor(u"purple"_s)};
    tagger.set_colors(colors);
    QCOMPARE(tagger.color_of(ColorTag::Operator), QColor(u"orange"_s));
    tagger.apply_color_tags();
    QCOMPARE(shown_lines(*document, colors), (QStringList{u"dodor"_s, u"dod"_s}));
}

void TestColorTags::stale_results_are_struck_through()
{
    const auto document = make_document(QStringLiteral("1+2=3\n1+2=4\n1÷0=7+1=8"));
    ColorTagger tagger(document.get(), COLORS);
    tagger.set_result_format(quillix::ResultFormat{-1, quillix::RoundMode::Round, false});
    tagger.apply_color_tags();
    auto format_at = [&document](int line, int column) {
        const QTextBlock block = document->findBlockByNumber(line);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = fragment.position() - block.position();
            if (column >= start && column < start + fragment.length())
                return fragment.charFormat();
        }
        return QTextCharFormat();
    };
    QVERIFY(!format_at(0, 4).fontStrikeOut());
    QCOMPARE(format_at(0, 4).foreground().color(), QColor(QStringLiteral("green")));
    QVERIFY(format_at(1, 4).fontStrikeOut());
    QCOMPARE(format_at(1, 4).foreground().color().rgb(), QColor(QStringLiteral("green")).rgb());
    QVERIFY(format_at(1, 4).foreground().color().alphaF() < 1.0);
    QVERIFY(!format_at(1, 3).fontStrikeOut());  // the "=" keeps its own colour
    // «1÷0» has no result, so «7» is stale; «7+1=8» still follows.
    QVERIFY(format_at(2, 4).fontStrikeOut());
    QVERIFY(!format_at(2, 8).fontStrikeOut());

    // Put right, the mark goes at the next recolouring.
    insert_at(*document, document->findBlockByNumber(1).position() + 4, QStringLiteral("3"));
    QTextCursor cursor(document->findBlockByNumber(1));
    cursor.setPosition(document->findBlockByNumber(1).position() + 5);
    cursor.deleteChar();
    tagger.apply_color_tags();
    QCOMPARE(document->findBlockByNumber(1).text(), QStringLiteral("1+2=3"));
    QVERIFY(!format_at(1, 4).fontStrikeOut());
}

void TestColorTags::large_paste_colours_visible_lines_first_data()
{
    QTest::addColumn<QStringList>("lines");

    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("%1+2=%2").arg(i).arg(i + 2);
    QTest::newRow("5000 short lines") << many;

    // Few lines, but too many characters to colour at once.
    QString wide = u"1"_s;
    while (wide.size() < 999)
        wide += u"+1"_s;
    QTest::newRow("200 lines of 999 characters") << QStringList(200, wide);
}

// The lines on screen at once; the rest wait for whoever gives the tagger
// idle time, and the lines on screen then go first again.
void TestColorTags::large_paste_colours_visible_lines_first()
{
    QFETCH(QStringList, lines);
    const auto document = make_document(QString());
    ColorTagger tagger(document.get(), COLORS);
    // Lines 100 to 110 stand for the lines on screen.
    int visible_first = 100;
    tagger.set_visible_range_provider([&] {
        return std::pair{document->findBlockByNumber(visible_first).position(),
                         document->findBlockByNumber(visible_first + 10).position()};
    });
    tagger.apply_color_tags();
    QSignalSpy deferred(&tagger, &ColorTagger::lines_deferred);
    insert_at(*document, 0, lines.join(u'\n'));
    tagger.apply_color_tags();

    const auto reference = make_document(lines.join(u'\n'));
    ColorTagger(reference.get(), COLORS).apply_color_tags();
    QCOMPARE(shown(document->findBlockByNumber(105)), shown(reference->findBlockByNumber(105)));
    QVERIFY(tagger.has_deferred_lines());
    QCOMPARE(deferred.count(), 1);

    // Scrolled further down: those lines are coloured before any other.
    visible_first = 150;
    QVERIFY(tagger.has_deferred_lines_in(document->findBlockByNumber(150).position(),
                                         document->findBlockByNumber(160).position()));
    tagger.color_until(QDeadlineTimer(0));
    QCOMPARE(shown(document->findBlockByNumber(155)), shown(reference->findBlockByNumber(155)));
    QVERIFY(!tagger.has_deferred_lines_in(document->findBlockByNumber(150).position(),
                                          document->findBlockByNumber(160).position()));

    while (tagger.has_deferred_lines())
        tagger.color_until(QDeadlineTimer(5));
    QVERIFY(!tagger.has_pending_lines());
    QCOMPARE(formats_of(*document), formats_of(*reference));
}

QTEST_MAIN(TestColorTags)
#include "tst_color_tags.moc"
