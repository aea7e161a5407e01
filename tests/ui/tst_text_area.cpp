// The text area's configuration, where its rows end, what an edit leaves on
// screen, and the colours a selection is painted in, read from grabs of the
// offscreen widget.

#include "ui/color_tags.h"
#include "ui/text_area.h"

#include "live/line_wrap.h"
#include "store/app_options.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using quillix::ColorTagger;
using quillix::may_wrap_before;
using quillix::TagColors;
using quillix::TextArea;

namespace {

// The tag colours of a fresh install, which the selection must keep readable.
TagColors default_tag_colors()
{
    const quillix::AppOptions defaults;
    return {QColor::fromString(defaults.digit_color), QColor::fromString(defaults.operator_color),
            QColor::fromString(defaults.result_color)};
}

// "1+1+…+1=n", a sum of `count` ones with its result.
QString sum_of_ones(int count)
{
    QString sum = u"1"_s;
    for (int i = 1; i < count; ++i)
        sum += u"+1"_s;
    return sum + u'=' + QString::number(count);
}

// The terms of `numbers` joined by the four operators in turn, with "=" and
// `result` behind them; no blank anywhere.
QString sum_of(const QStringList& numbers, const QString& result)
{
    static const QString OPERATORS = u"+-×÷"_s;
    QString sum;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            sum += OPERATORS[(i - 1) % OPERATORS.size()];
        sum += numbers[i];
    }
    return sum + u'=' + result;
}

const QStringList SEPARATED_NUMBERS = {u"1,934.226"_s, u"100"_s, u"24,680.5"_s, u"7"_s, u"88,888.88"_s,
                                       u"3.14159"_s, u"12,345,678"_s, u"0.5"_s, u"9,999"_s, u"42"_s};

// The stretch of `line` holding the character at `column` that no row may
// end inside: a number, or one character.
QString unbreakable_at(const QString& line, qsizetype column)
{
    qsizetype start = column;
    while (start > 0 && !may_wrap_before(line, start))
        --start;
    qsizetype end = column + 1;
    while (end < line.size() && !may_wrap_before(line, end))
        ++end;
    return line.mid(start, end - start);
}

// How an edit picks its text before it types or pastes: a bare cursor at
// column 2 of the line, a selection from there one line down, or the whole
// line with the line break behind it or the one in front of it.
enum class Selection { Cursor, DownOneLine, LineAndBreakBehind, BreakInFrontAndLine };

// A dark desktop theme: light text on dark grey.
QPalette dark_palette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, QColor(0xee, 0xee, 0xee));
    return dark;
}

// The contrast ratio of two opaque colours as WCAG defines it: from 1 (the
// same lightness) to 21 (black on white).
double contrast(const QColor& first, const QColor& second)
{
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

constexpr QPalette::ColorGroup COLOR_GROUPS[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

struct PixelCounts {
    int background = 0;
    int text = 0;
    int highlighted_text = 0;
    int tag = 0;
};

}  // namespace

Q_DECLARE_METATYPE(Selection)

class TestTextArea : public QObject {
    Q_OBJECT

private slots:
    void is_configured_as_calculator_text_area();
    void long_line_wraps_inside_a_number();
    void rows_end_between_numbers_at_every_width_data();
    void rows_end_between_numbers_at_every_width();
    void only_lines_on_screen_keep_their_glyphs();
    void typing_leaves_the_window_as_a_full_repaint_draws_it_data();
    void typing_leaves_the_window_as_a_full_repaint_draws_it();
    void selected_characters_keep_their_colours_data();
    void selected_characters_keep_their_colours();
    void page_stays_light_under_a_dark_theme_data();
    void page_stays_light_under_a_dark_theme();
    void selection_reads_under_every_default_colour();
};

void TestTextArea::is_configured_as_calculator_text_area()
{
    TextArea area;
    QCOMPARE(area.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(area.wordWrapMode(), QTextOption::WrapAnywhere);
    QVERIFY(!area.isUndoRedoEnabled());
    QVERIFY(!area.document()->isUndoRedoEnabled());
    QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Ordinary word wrapping would leave a number without blanks on one line
// and push the "1" after the blank to the next one.
void TestTextArea::long_line_wraps_inside_a_number()
{
    TextArea area;
    area.resize(200, 200);
    area.setPlainText(u"1 "_s + QString(80, u'9'));
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    const QTextLayout* layout = area.document()->firstBlock().layout();
    QVERIFY(layout->lineCount() > 2);
    QVERIFY(layout->lineAt(0).textLength() > 2);
}

void TestTextArea::rows_end_between_numbers_at_every_width_data()
{
    QTest::addColumn<QString>("line");

    QStringList unseparated = SEPARATED_NUMBERS;
    unseparated.replaceInStrings(u","_s, QString());
    QStringList among_sums = SEPARATED_NUMBERS;
    among_sums.insert(3, QString(60, u'7'));
    QTest::newRow("sums with separators and points") << sum_of(SEPARATED_NUMBERS, u"123,456,789.01"_s);
    QTest::newRow("sums without separators") << sum_of(unseparated, u"123456789.01"_s);
    QTest::newRow("a number wider than a row among sums") << sum_of(among_sums, u"1,234.5"_s);
    QStringList beyond_the_basic_plane(12, u"𝟏𝟐𝟑,𝟒𝟓𝟔"_s);
    beyond_the_basic_plane[4] += u"e\u0301"_s;
    QTest::newRow("digits outside the basic plane and a combining mark")
        << sum_of(beyond_the_basic_plane, u"𝟕"_s);
}

// A row ends inside a number only where that number alone is wider than the
// row; elsewhere it ends in front of a number or sign that would not fit,
// and the keys and clicks that go by rows find the same rows. Each width is
// a resize of the same window, shrinking and growing it.
void TestTextArea::rows_end_between_numbers_at_every_width()
{
    QFETCH(QString, line);

    TextArea area;
    area.resize(300, 400);
    area.setPlainText(line);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const QFontMetricsF metrics(area.font());
    const QTextBlock block = area.document()->firstBlock();
    for (const int width : {300, 110, 170, 240}) {
        area.resize(width, 400);
        area.viewport()->repaint();
        const qreal available = area.viewport()->width() - 2 * area.document()->documentMargin();
        const QTextLayout* layout = block.layout();
        QVERIFY(layout->lineCount() > 1);
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine row = layout->lineAt(i);
            const int end = row.textStart() + row.textLength();
            const QByteArray where = QByteArray::number(width) + " px, row " + QByteArray::number(i) + ": "
                + line.mid(row.textStart(), row.textLength()).toUtf8();
            if (!may_wrap_before(line, end)) {
                QVERIFY2(metrics.horizontalAdvance(unbreakable_at(line, end)) > available,
                         "ends inside a number narrower than the row: " + where);
            } else {
                QVERIFY2(row.naturalTextWidth() + metrics.horizontalAdvance(unbreakable_at(line, end)) > available - 1,
                         "ends before what would still fit: " + where);
            }

            QTextCursor cursor(block);
            cursor.setPosition(row.textStart());
            area.setTextCursor(cursor);
            const QPoint right_of_row(area.viewport()->width() - 1, area.cursorRect().center().y());
            QTest::keyClick(&area, Qt::Key_End);
            QCOMPARE(area.textCursor().position(), end);
            QCOMPARE(area.position_under(right_of_row), end);
            area.setTextCursor(cursor);
            QTest::keyClick(&area, Qt::Key_Down);
            QCOMPARE(area.textCursor().position(), layout->lineAt(i + 1).textStart());
        }
    }
}

// The lines on screen keep their shaped glyphs between paints; a line that
// scrolled away gives them up, or a long sheet scrolled through would keep
// every line's glyphs, and a very long line keeps none.
void TestTextArea::only_lines_on_screen_keep_their_glyphs()
{
    TextArea area;
    area.resize(300, 200);
    QStringList lines(200, u"1+2=3"_s);
    lines[1] = QString(20'000, u'1');
    area.setPlainText(lines.join(u'\n'));
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QTextDocument* document = area.document();
    auto keeps_glyphs = [document](int line) {
        const QTextLayout* layout = document->findBlockByNumber(line).layout();
        return layout && layout->cacheEnabled();
    };
    QTRY_VERIFY(keeps_glyphs(0));
    QVERIFY(!keeps_glyphs(1));
    QVERIFY(!keeps_glyphs(199));

    area.moveCursor(QTextCursor::End);
    area.ensureCursorVisible();
    QTRY_VERIFY(keeps_glyphs(199));
    QTRY_VERIFY(!keeps_glyphs(0));
}

void TestTextArea::selected_characters_keep_their_colours_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QColor>("expected");

    // "1+2=3 x": digit, operator, result, and an untagged letter.
    const TagColors colors = default_tag_colors();
    QTest::newRow("digit") << 0 << colors.digit_color;
    QTest::newRow("operator") << 1 << colors.operator_color;
    QTest::newRow("result") << 4 << colors.result_color;
    QTest::newRow("untagged letter keeps the ordinary text colour") << 6 << QColor(Qt::black);
}

// Counts exact pixel colours in the box of one selected character: the glyph
// must be drawn in its own colour over the selection's background, and
// nowhere in the highlighted-text colour that Qt uses by default.
void TestTextArea::selected_characters_keep_their_colours()
{
    QFETCH(int, position);
    QFETCH(QColor, expected);

    TextArea area;
    // The theme's colour for selected text, which the text area must not use.
    QPalette palette = area.palette();
    palette.setColor(QPalette::HighlightedText, Qt::white);
    area.setPalette(palette);
    const QColor highlight = area.palette().color(QPalette::Highlight);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(48);
    font.setBold(true);
    area.setFont(font);
    area.resize(500, 150);
    area.setPlainText(u"1+2=3 x"_s);
    ColorTagger tagger(area.document(), default_tag_colors());
    tagger.apply_color_tags();
    area.selectAll();
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    QTextCursor cursor(area.document());
    cursor.setPosition(position);
    const QRect start = area.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect end = area.cursorRect(cursor);
    const QRect box(start.left() + 1, start.top(), end.left() - start.left() - 1, start.height());
    QVERIFY(box.width() > 10);

    const QImage image = area.viewport()->grab().toImage();
    PixelCounts counts;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            counts.background += pixel == highlight;
            counts.text += pixel == QColor(Qt::black);
            counts.highlighted_text += pixel == QColor(Qt::white);
            counts.tag += pixel == expected;
        }
    }
    QVERIFY2(counts.background > box.width() * box.height() / 3, "the selection background is painted");
    QVERIFY2(counts.tag > 20, "the glyph shows in its own colour");
    QCOMPARE(counts.highlighted_text, 0);
    if (expected != QColor(Qt::black))
        QCOMPARE(counts.text, 0);
}

void TestTextArea::typing_leaves_the_window_as_a_full_repaint_draws_it_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<QString>("pasted");  // empty: the keys 4, 5, BackSpace, 6 are typed

    // Glyphs that reach far up and down: a descender above and a tall glyph
    // below the edited line.
    const QString edges = u"gjpqy(1,234)\n12+3=15×2=30\nÅÉ|[7]"_s;
    // A sum over three rows between short lines.
    const QString wrapped = u"22+2=24\n"_s + sum_of_ones(60) + u"\n3×3=9\n4+4=8"_s;
    const QString short_line = u"8-1=7"_s;
    QTest::newRow("keys on a line") << edges << 1 << Selection::Cursor << QString();
    QTest::newRow("keys over a selection of three lines") << edges << 1 << Selection::DownOneLine << QString();
    QTest::newRow("keys on a wrapped line") << wrapped << 1 << Selection::Cursor << QString();
    QTest::newRow("keys on a wrapped line of numbers that move between rows")
        << u"22+2=24\n"_s + sum_of(SEPARATED_NUMBERS + SEPARATED_NUMBERS, u"1"_s) + u"\n3×3=9\n4+4=8"_s << 1
        << Selection::Cursor << QString();
    QTest::newRow("wrapped line and the break behind it pasted over by a short line")
        << wrapped << 1 << Selection::LineAndBreakBehind << short_line + u'\n';
    QTest::newRow("wrapped line and the break in front of it pasted over by a short line")
        << wrapped << 1 << Selection::BreakInFrontAndLine << u'\n' + short_line;
    QTest::newRow("short line and the break behind it pasted over by a wrapped line")
        << wrapped << 2 << Selection::LineAndBreakBehind << sum_of_ones(70) + u'\n';
    QTest::newRow("short line and the break in front of it pasted over by a wrapped line")
        << wrapped << 2 << Selection::BreakInFrontAndLine << u'\n' + sum_of_ones(70);
    QTest::newRow("wrapped line and its break pasted over by a longer wrapped line")
        << wrapped << 1 << Selection::LineAndBreakBehind << sum_of_ones(90) + u'\n';
    QTest::newRow("short line and its break pasted over by a shorter one")
        << wrapped << 0 << Selection::LineAndBreakBehind << u"5=5\n"_s;
    QTest::newRow("wrapped line and its break pasted over by two short lines")
        << wrapped << 1 << Selection::LineAndBreakBehind << short_line + u'\n' + short_line + u'\n';
}

// An edit repaints only around the line it changed; what the window then
// shows (its backing store, read through the screen) must equal a repaint
// of the whole text area, the edge rows of the neighbouring lines and every
// row a change of the line count moved included.
void TestTextArea::typing_leaves_the_window_as_a_full_repaint_draws_it()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(Selection, selection);
    QFETCH(QString, pasted);

    QWidget window;
    window.resize(300, 300);
    auto* area = new TextArea(&window);
    area->setGeometry(0, 0, 300, 300);
    area->setPlainText(text);
    ColorTagger tagger(area->document(), default_tag_colors());
    tagger.apply_color_tags();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (QTextBlock block = area->document()->firstBlock(); block.isValid(); block = block.next()) {
        if (block.length() > 60)
            QVERIFY2(block.layout()->lineCount() >= 3, "the long line wraps");
    }

    const QTextBlock block = area->document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    switch (selection) {
    case Selection::Cursor:
        cursor.setPosition(block.position() + 2);
        break;
    case Selection::DownOneLine:
        cursor.setPosition(block.position() + 2);
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
        break;
    case Selection::LineAndBreakBehind:
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        break;
    case Selection::BreakInFrontAndLine:
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        break;
    }
    area->setTextCursor(cursor);
    area->setFocus();
    QCoreApplication::processEvents();
    if (pasted.isEmpty()) {
        for (const Qt::Key key : {Qt::Key_4, Qt::Key_5, Qt::Key_Backspace, Qt::Key_6}) {
            QTest::keyClick(area, key);
            tagger.apply_color_tags();
            QCoreApplication::processEvents();
        }
    } else {
        QGuiApplication::clipboard()->setText(pasted);
        const QString before = area->toPlainText();
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(area->toPlainText() != before);
        tagger.apply_color_tags();
        QCoreApplication::processEvents();
    }

    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), full.size());
    QVERIFY(shown == full);
}

void TestTextArea::page_stays_light_under_a_dark_theme_data()
{
    QTest::addColumn<bool>("dark_at_start");

    QTest::newRow("theme dark from the start") << true;
    QTest::newRow("theme turns dark while open") << false;
}

// Counts exact pixel colours: the glyph of an untagged letter must show in
// black on white, however dark the theme.
void TestTextArea::page_stays_light_under_a_dark_theme()
{
    QFETCH(bool, dark_at_start);
    const QPalette theme = QApplication::palette();
    const auto restore_theme = qScopeGuard([&theme] { QApplication::setPalette(theme); });
    if (dark_at_start)
        QApplication::setPalette(dark_palette());

    TextArea area;
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(48);
    font.setBold(true);
    area.setFont(font);
    area.resize(300, 120);
    area.setPlainText(u"x"_s);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    if (!dark_at_start)
        QApplication::setPalette(dark_palette());

    for (const QPalette::ColorGroup group : COLOR_GROUPS) {
        QCOMPARE(area.palette().color(group, QPalette::Base), QColor(Qt::white));
        QCOMPARE(area.palette().color(group, QPalette::Text), QColor(Qt::black));
    }
    const QImage image = area.viewport()->grab().toImage();
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor(Qt::white));
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            black += image.pixelColor(x, y) == QColor(Qt::black);
    }
    QVERIFY2(black > 20, "the letter shows in black");
}

// Selected characters keep their tag colours over the highlight: each must
// still read on it at the contrast large text needs, and the highlight must
// still stand out from the page.
void TestTextArea::selection_reads_under_every_default_colour()
{
    const QPalette theme = QApplication::palette();
    const auto restore_theme = qScopeGuard([&theme] { QApplication::setPalette(theme); });
    QApplication::setPalette(dark_palette());
    TextArea area;
    const TagColors tags = default_tag_colors();
    for (const QPalette::ColorGroup group : COLOR_GROUPS) {
        const QColor highlight = area.palette().color(group, QPalette::Highlight);
        for (const QColor& text : {tags.digit_color, tags.operator_color, tags.result_color, QColor(Qt::black)})
            QVERIFY2(contrast(text, highlight) >= 3.0, qPrintable(text.name() + u" on "_s + highlight.name()));
        QVERIFY2(contrast(highlight, area.palette().color(group, QPalette::Base)) >= 1.2,
                 qPrintable(highlight.name()));
    }
}

QTEST_MAIN(TestTextArea)
#include "tst_text_area.moc"
