// The window driven as a user drives it: real key and mouse events on the
// text area, then the text, the cursor, the clipboard and the colours.

#include "app/calculator_app.h"
#include "ui/text_area.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace quillix;

class TstCalculatorApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window_has_title_size_and_defaults();
    void typing_writes_results_behind_equals();
    void editing_recomputes_the_chain();
    void typed_digits_are_grouped();
    void navigation_keys_run_no_pass();
    void key_release_during_a_pass_runs_none();
    void burst_of_keys_leaves_no_stale_result();
    void restricted_input_data();
    void restricted_input();
    void control_shortcuts_work_under_restriction();
    void star_inserts_times_beside_a_selection();
    void colours_follow_the_tags_data();
    void colours_follow_the_tags();
    void click_below_the_text_appends_a_line();
    void click_on_text_moves_the_cursor();
    void triple_click_clears_the_text();

private:
    QString text() const { return app->text_area->toPlainText(); }
    int cursor_column() const
    {
        const QTextCursor c = app->text_area->textCursor();
        return c.position() - c.block().position();
    }
    void set_text(const QString& text, int position)
    {
        app->text_area->setPlainText(text);
        QTextCursor c = app->text_area->textCursor();
        c.setPosition(position);
        app->text_area->setTextCursor(c);
    }
    QColor colour_at(int position) const
    {
        const QTextBlock block = app->text_area->document()->findBlock(position);
        for (const QTextLayout::FormatRange& range : block.textFormats()) {
            const int column = position - block.position();
            if (column >= range.start && column < range.start + range.length)
                return range.format.foreground().style() == Qt::NoBrush ? QColor() : range.format.foreground().color();
        }
        return {};
    }

    QTemporaryDir home_;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
};

void TstCalculatorApp::initTestCase()
{
    QVERIFY(home_.isValid());
    qputenv("HOME", home_.path().toLocal8Bit());
}

void TstCalculatorApp::init()
{
    root = std::make_unique<QWidget>();
    app = std::make_unique<CalculatorApp>(root.get());
    root->show();
    QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    app->text_area->setFocus();
    QGuiApplication::clipboard()->clear();
}

void TstCalculatorApp::cleanup()
{
    app.reset();
    root.reset();
}

void TstCalculatorApp::window_has_title_size_and_defaults()
{
    QCOMPARE(root->windowTitle(), QStringLiteral("Quillix（一款专为财务牛马打造的快捷计算工具）"));
    QCOMPARE(root->size(), QSize(600, 400));
    QVERIFY(root->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(app->text_area->font().family(), QStringLiteral("Arial"));
    QCOMPARE(app->text_area->font().pointSize(), 20);
    QCOMPARE(app->CONFIG_FILE, QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini")));
    QVERIFY(!app->is_updating);
}

void TstCalculatorApp::typing_writes_results_behind_equals()
{
    app->use_thousands_separator = false;
    QTest::keyClick(app->text_area, Qt::Key_1);
    QCOMPARE(text(), QStringLiteral("1=1"));
    QCOMPARE(cursor_column(), 1);
    QTest::keyClicks(app->text_area, QStringLiteral("+2"));
    QCOMPARE(text(), QStringLiteral("1+2=3"));
    QCOMPARE(cursor_column(), 3);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3"));
    QTest::keyClick(app->text_area, Qt::Key_End);
    QTest::keyClicks(app->text_area, QStringLiteral("+4"));
    QCOMPARE(text(), QStringLiteral("1+2=3+4=7"));
    QCOMPARE(cursor_column(), 7);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7"));
}

void TstCalculatorApp::editing_recomputes_the_chain()
{
    app->use_thousands_separator = false;
    set_text(QStringLiteral("first line\n1+2=3+4=7+5=12"), 12);
    QTest::keyClick(app->text_area, Qt::Key_0);
    QCOMPARE(text(), QStringLiteral("first line\n10+2=12+4=16+5=21"));
    QCOMPARE(cursor_column(), 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
}

void TstCalculatorApp::typed_digits_are_grouped()
{
    QTest::keyClicks(app->text_area, QStringLiteral("1234"));
    QCOMPARE(text(), QStringLiteral("1,234=1,234"));
    QCOMPARE(cursor_column(), 5);
    QTest::keyClick(app->text_area, Qt::Key_5);
    QCOMPARE(text(), QStringLiteral("12,345=12,345"));
    QCOMPARE(cursor_column(), 6);
}

void TstCalculatorApp::navigation_keys_run_no_pass()
{
    app->use_thousands_separator = false;
    set_text(QStringLiteral("1+2=39"), 3);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End, Qt::Key_Home, Qt::Key_Shift, Qt::Key_PageDown})
        QTest::keyClick(app->text_area, key);
    QCOMPARE(text(), QStringLiteral("1+2=39"));
    QTest::keyClick(app->text_area, Qt::Key_Escape);  // changes nothing itself, but runs a pass
    QCOMPARE(text(), QStringLiteral("1+2=3"));
}

void TstCalculatorApp::key_release_during_a_pass_runs_none()
{
    set_text(QStringLiteral("1+2"), 3);
    app->is_updating = true;
    QTest::keyRelease(app->text_area, Qt::Key_Escape);
    QCOMPARE(text(), QStringLiteral("1+2"));
    app->is_updating = false;
    QTest::keyRelease(app->text_area, Qt::Key_Escape);
    QCOMPARE(text(), QStringLiteral("1+2=3"));
}

void TstCalculatorApp::burst_of_keys_leaves_no_stale_result()
{
    // Every press and release is queued before any is handled, as when keys
    // arrive faster than the passes run.
    app->use_thousands_separator = false;
    for (const char c : QByteArray("12+34*2")) {
        const Qt::Key key = c == '+' ? Qt::Key_Plus : c == '*' ? Qt::Key_Asterisk : Qt::Key(Qt::Key_0 + (c - '0'));
        const QString typed(QChar::fromLatin1(c));
        QCoreApplication::postEvent(app->text_area, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, typed));
        QCoreApplication::postEvent(app->text_area, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, typed));
    }
    QCoreApplication::processEvents();
    QCOMPARE(text(), QStringLiteral("12+34×2=80"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("80"));
}

void TstCalculatorApp::restricted_input_data()
{
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("letters space and tab do nothing") << true << false << "a b\tc" << "";
    QTest::newRow("comma does nothing without separators") << true << false << "1,2" << "12=12";
    QTest::newRow("comma typed with separators then regrouped") << true << true << "1," << "1=1";
    QTest::newRow("unrestricted letters and names") << false << false << "2*pi" << "2×pi=6.2831853072";
    QTest::newRow("slash types divide") << true << false << "7/2" << "7÷2=3.5";
}

void TstCalculatorApp::restricted_input()
{
    QFETCH(bool, restrict);
    QFETCH(bool, separators);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    app->restrict_input = restrict;
    app->use_thousands_separator = separators;
    QTest::keyClicks(app->text_area, typed);
    QCOMPARE(text(), expected);
}

void TstCalculatorApp::control_shortcuts_work_under_restriction()
{
    app->use_thousands_separator = false;
    QGuiApplication::clipboard()->setText(QStringLiteral("sqrt(16)"));
    QTest::keyClick(app->text_area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("sqrt(16)=4"));
    QTest::keyClick(app->text_area, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(app->text_area->textCursor().hasSelection());
}

void TstCalculatorApp::star_inserts_times_beside_a_selection()
{
    app->use_thousands_separator = false;
    set_text(QStringLiteral("12"), 2);
    QTextCursor c = app->text_area->textCursor();
    c.setPosition(2);
    c.setPosition(0, QTextCursor::KeepAnchor);  // "12" selected, cursor at its start
    app->text_area->setTextCursor(c);
    QTest::keyClick(app->text_area, Qt::Key_Asterisk, Qt::NoModifier);
    QCOMPARE(text().left(3), QStringLiteral("×12"));
    QCOMPARE(app->text_area->textCursor().selectedText(), QStringLiteral("12"));
}

void TstCalculatorApp::colours_follow_the_tags_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("colour");

    QTest::newRow("digit of a number") << "5-8=-3" << 0 << "blue";
    QTest::newRow("minus operator") << "5-8=-3" << 1 << "red";
    QTest::newRow("equals sign") << "5-8=-3" << 3 << "red";
    QTest::newRow("minus sign of a result") << "5-8=-3" << 4 << "green";
    QTest::newRow("result digit") << "5-8=-3" << 5 << "green";
    QTest::newRow("exponent letter is ordinary") << "1÷100000=1e-05" << 10 << "";
    QTest::newRow("only the mantissa is result") << "1÷100000=1e-05" << 9 << "green";
    QTest::newRow("exponent digits are digits") << "1÷100000=1e-05" << 12 << "blue";
    QTest::newRow("full-width digit") << QString::fromUtf16(u"\uFF11\uFF12+1") << 1 << "blue";
}

void TstCalculatorApp::colours_follow_the_tags()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, colour);
    app->restrict_input = false;
    app->use_thousands_separator = false;
    set_text(line, 0);
    QTest::keyClick(app->text_area, Qt::Key_Escape);  // a pass, which recolours
    const QColor shown = colour_at(column);
    QCOMPARE(shown.isValid() ? shown.name() : QString(), colour.isEmpty() ? QString() : QColor(colour).name());
}

void TstCalculatorApp::click_below_the_text_appends_a_line()
{
    set_text(QStringLiteral("1+2=3"), 0);
    QTest::mouseClick(app->text_area->viewport(), Qt::LeftButton, {}, QPoint(5, app->text_area->viewport()->height() - 5));
    QCOMPARE(text(), QStringLiteral("1+2=3\n"));
    QCOMPARE(app->text_area->textCursor().position(), 6);
    QTest::mouseClick(app->text_area->viewport(), Qt::LeftButton, {}, QPoint(5, app->text_area->viewport()->height() - 5));
    QCOMPARE(text(), QStringLiteral("1+2=3\n\n"));
}

void TstCalculatorApp::click_on_text_moves_the_cursor()
{
    set_text(QStringLiteral("1+2=3\n4"), 7);
    const QRect first = app->text_area->cursorRect(QTextCursor(app->text_area->document()));
    QTest::mouseClick(app->text_area->viewport(), Qt::LeftButton, {}, first.center() + QPoint(1, 0));
    QCOMPARE(text(), QStringLiteral("1+2=3\n4"));
    QVERIFY(app->text_area->textCursor().position() <= 1);
}

void TstCalculatorApp::triple_click_clears_the_text()
{
    set_text(QStringLiteral("1+2=3\n4+5=9"), 0);
    const QPoint on_text = app->text_area->cursorRect(QTextCursor(app->text_area->document())).center();
    QTest::mouseClick(app->text_area->viewport(), Qt::LeftButton, {}, on_text);
    QTest::mouseDClick(app->text_area->viewport(), Qt::LeftButton, {}, on_text);
    QTest::mousePress(app->text_area->viewport(), Qt::LeftButton, {}, on_text);
    QTest::mouseRelease(app->text_area->viewport(), Qt::LeftButton, {}, on_text);
    QCOMPARE(text(), QString());
}

QTEST_MAIN(TstCalculatorApp)
#include "tst_calculator_app.moc"
