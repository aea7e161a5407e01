// The window driven as a user drives it: real key and mouse events on the
// text area, then the text, the cursor, the clipboard and the colours.

#include "test_home.h"
#include "window/calculator_app.h"
#include "recovered_text.h"
#include "sheet/edit_history.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"
#include "ui/decimal_places_dialog.h"
#include "ui/font_dialog.h"
#include "ui/text_area.h"
#include "ui/totals_bar.h"
#include "ui/window_icon.h"
#include "calculator_app_access.h"
#include "file_bytes.h"
#include "modal_guard.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSpinBox>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <optional>

using namespace quillix;

// Qt Test fixture that drives a real CalculatorApp window with synthetic key, mouse and
// input-method events, then checks the text, cursor, clipboard, colours and files. init() builds a
// fresh window for each test function, and tests that need different settings or files call
// start_app() again after writing them.
class TstCalculatorApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Tests of typing, keys, pasting, selection and clicks on the text area. Most of them first
    // turn the thousands separator off so that expected lines read without commas.
    void window_has_title_size_and_defaults();
    void window_icon_data();
    void window_icon();
    void typing_writes_results_behind_equals();
    void editing_recomputes_the_chain();
    void typed_digits_are_grouped();
    void navigation_keys_run_no_pass();
    void key_release_during_a_pass_runs_none();
    void release_of_a_key_pressed_elsewhere_runs_no_pass();
    void release_under_another_key_still_runs_the_pass_data();
    void release_under_another_key_still_runs_the_pass();
    void burst_of_keys_leaves_no_stale_result();
    void restricted_input_data();
    void restricted_input();
    void control_shortcuts_work_under_restriction();
    void star_inserts_times_beside_a_selection();
    void colours_follow_the_tags_data();
    void colours_follow_the_tags();
    void dark_theme_leaves_the_page_light_and_themes_the_rest();
    void return_and_enter_data();
    void return_and_enter();
    void paste_makes_every_line_break_ordinary_data();
    void paste_makes_every_line_break_ordinary();
    void equals_sign_in_front_of_the_result_moves_behind_it();
    void full_width_forms_are_typed_as_meant();
    void input_method_punctuation_is_read_as_meant();
    void control_shortcuts_keep_the_clipboard_data();
    void control_shortcuts_keep_the_clipboard();
    void select_all_survives_the_pass_and_copies_everything();
    void copy_keeps_the_selection_as_it_stood();
    void pass_without_change_keeps_the_selection();
    void home_and_end_reach_the_ends_of_a_wrapped_line();
    void clicks_near_the_end_of_the_text_data();
    void clicks_near_the_end_of_the_text();
    void click_on_text_moves_the_cursor();
    void triple_click_clears_the_text();

    // Tests of settings, recovery files, menus, dialogs, idle-time work and undo. They write files
    // into the temporary home folder before start_app() so that the new window reads them.
    void settings_are_loaded_before_the_widgets();
    void last_text_is_restored_coloured_not_calculated();
    void keys_before_the_text_is_back_go_behind_it();
    void unreadable_settings_warn_and_keep_defaults_data();
    void unreadable_settings_warn_and_keep_defaults();
    void damaged_file_never_rewritten_is_copied_and_told_once();
    void closing_saves_options_and_text();
    void menu_has_its_entries_in_order();
    void check_marks_follow_the_options();
    void toggles_change_save_and_rerun();
    void paste_from_the_menu_is_coloured_at_once();
    void paste_of_100000_lines_then_a_key();
    void stale_result_is_marked_until_put_right();
    void separator_switch_renders_the_whole_sheet();
    void long_sheet_follows_in_idle_time_and_spares_edited_lines();
    void heavy_lines_follow_an_option_in_idle_time();
    void saved_text_keeps_every_character();
    void colour_chooser_sets_saves_and_recolours();
    void cancelled_colour_chooser_changes_nothing();
    void decimal_places_dialog_applies_saves_and_renders_the_sheet();
    void font_dialog_applies_and_saves();
    void font_dialog_stays_above_an_always_on_top_window();
    void clear_can_be_undone_data();
    void clear_can_be_undone();
    void typing_after_a_clear_is_undone_first();
    void undo_and_redo_take_whole_steps_data();
    void undo_and_redo_take_whole_steps();
    void option_change_is_one_step();
    void deleting_next_to_a_result_data();
    void deleting_next_to_a_result();
    void backspace_behind_the_last_result_takes_it_whole();
    void menu_key_opens_the_calculator_menu_data();
    void menu_key_opens_the_calculator_menu();
    void recovery_file_follows_typing_until_a_clean_close();
    void start_prefers_the_recovery_text_data();
    void start_prefers_the_recovery_text();
    void capital_amount_entry_data();
    void capital_amount_entry();
    void long_line_in_a_small_window_data();
    void long_line_in_a_small_window();

private:
    // Reaches the window's text area through the test access class. It is valid only while `app`
    // is set, and each start_app() replaces it.
    TextArea* area() const { return CalculatorAppTestAccess::text_area(*app); }
    QAction* check_item(MenuCommand command) const { return CalculatorAppTestAccess::menu(*app).action(command); }
    QString text() const { return area()->toPlainText(); }
    // A reference into the current app. It must not be kept past a call to start_app(), which
    // destroys that app.
    const AppOptions& options() const { return CalculatorAppTestAccess::options(*app); }
    // Sets a switch as the user does: by choosing its menu entry.
    void set_switch(MenuCommand command, bool on)
    {
        // trigger() flips a checkable action, so it is called only when the mark differs from
        // `on`. A switch that is already in the wanted state is left alone, and nothing is saved
        // for it.
        if (check_item(command)->isChecked() != on)
            check_item(command)->trigger();
    }
    // Sets the decimal places as the user does, in their dialog.
    void set_decimal_places(int places)
    {
        // Opens the dialog through the app, finds it as a child of root, types the number into the
        // spin box's line edit and presses OK. The rounding mode is left as the dialog shows it.
        app->set_decimal_places();
        auto* dialog = root->findChild<DecimalPlacesDialog*>();
        QVERIFY(dialog);
        dialog->findChild<QSpinBox*>(QStringLiteral("places_spin_box"))
            ->findChild<QLineEdit*>()
            ->setText(QString::number(places));
        // Clicking OK is what applies the places to the options and re-renders the sheet. Tests
        // that follow with set_text() then see the new format on their first pass.
        dialog->findChild<QAbstractButton*>(QStringLiteral("ok_button"))->click();
    }
    int cursor_column() const
    {
        const QTextCursor c = area()->textCursor();
        // The position within its own line. For example, in "first line\n1+2", absolute position
        // 12 is column 1, just behind the "1", because the first line and its break take up 11
        // positions.
        return c.position() - c.block().position();
    }
    void set_text(const QString& text, int position)
    {
        area()->setPlainText(text);
        // Forgets the history so that the text that was set is not itself an undo step. An undo in
        // a test then stops at this text instead of clearing it.
        CalculatorAppTestAccess::forget_history(*app);
        QTextCursor c = area()->textCursor();
        c.setPosition(position);
        area()->setTextCursor(c);
    }
    // A key as an input method or a foreign keyboard sends it: the key code
    // Qt derives from the character, and the character as its text.
    void type_character(const QString& character)
    {
        // The key code is the UTF-16 value of the first character. A full-width digit such as
        // U+FF11 therefore arrives with key 0xFF11, not Qt::Key_1, and only its text tells the
        // digit it stands for.
        const auto key = static_cast<Qt::Key>(character.at(0).unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
        QApplication::sendEvent(area(), &press);
        QApplication::sendEvent(area(), &release);
    }
    void select(int anchor, int position)
    {
        QTextCursor c = area()->textCursor();
        c.setPosition(anchor);
        // The anchor is set first and the position second with KeepAnchor, so `position` may lie
        // before `anchor` and give a backward selection. pass_without_change_keeps_the_selection
        // relies on this.
        c.setPosition(position, QTextCursor::KeepAnchor);
        area()->setTextCursor(c);
    }
    QAction* menu_action(const QString& label) const
    {
        // Matches by the visible label. It returns nullptr when no entry carries it, and callers
        // dereference the result directly, so a renamed entry fails the test with a crash.
        for (QAction* action : CalculatorAppTestAccess::menu(*app).menu()->actions())
            if (action->text() == label)
                return action;
        return nullptr;
    }
    QPoint point_of(int position) const
    {
        QTextCursor c(area()->document());
        c.setPosition(position);
        // The centre of the cursor rectangle at `position`, in viewport coordinates. This is what
        // mouse clicks on the viewport expect.
        return area()->cursorRect(c).center();
    }
    QColor colour_at(int position) const
    {
        // Takes the first format range that covers the column. It gives an invalid QColor when no
        // range covers it, or when that range sets no foreground brush, that is, text drawn in the
        // page's own colour.
        const QTextBlock block = area()->document()->findBlock(position);
        for (const QTextLayout::FormatRange& range : block.textFormats()) {
            const int column = position - block.position();
            if (column >= range.start && column < range.start + range.length)
                return range.format.foreground().style() == Qt::NoBrush ? QColor() : range.format.foreground().color();
        }
        return {};
    }

    void start_app()
    {
        // cleanup() destroys the previous window without closing it, the way a killed process
        // leaves it. The damaged-file and recovery tests depend on that.
        cleanup();
        AppServices services;
        // Warnings and notices are recorded instead of shown, so a test can count them and no
        // modal box blocks the run.
        services.show_message = [this](QWidget*, const MessageBoxRequest& request) { messages.append(request); };
        // Records each chooser title and answers with next_colour. When next_colour is left empty
        // the chooser reports nothing chosen, which is how
        // cancelled_colour_chooser_changes_nothing cancels it.
        services.choose_color = [this](QWidget*, const QString& title, const QColor&) {
            chooser_titles.append(title);
            return next_colour;
        };
        root = std::make_unique<QWidget>();
        // The window is built on root, is shown, and must be exposed before any key event. Keys
        // sent before that may reach an unpainted widget, except in
        // keys_before_the_text_is_back_go_behind_it, which does this on purpose.
        app = std::make_unique<CalculatorApp>(root.get(), services);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        area()->setFocus();
    }
    // The settings file lives in the temporary home folder that initTestCase handed to the app,
    // never in the user's own folder.
    QString settings_path() const { return QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini")); }
    QString recovery_path() const { return settings_path() + QStringLiteral(".recovery"); }
    std::optional<QString> recovered_text() const
    {
        // std::nullopt means the file is missing or cannot be opened. Otherwise it is whatever the
        // helper reads from the bytes, which may itself be empty when the bytes do not parse.
        QFile file(recovery_path());
        return file.open(QIODevice::ReadOnly) ? quillix::testing::recovered_text(file.readAll()) : std::nullopt;
    }
    void write_settings(const QByteArray& bytes)
    {
        QFile file(settings_path());
        // Truncates first, so the bytes written are the whole file even if a longer file was there
        // before.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray read_settings() const
    {
        // Reads the file as it stands without waiting for background writes. It is used after a
        // close, or when nothing was changed.
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The file once the writes the last option change asked for are done.
    QByteArray saved_settings() const
    {
        // Option switches write the settings in the background. Waiting here is what lets a test
        // see the line the switch asked for.
        CalculatorAppTestAccess::finish_settings_writes(*app);
        return read_settings();
    }
    QStringList menu_labels(const QMenu* menu) const
    {
        QStringList labels;
        for (const QAction* action : menu->actions())
            labels << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return labels;
    }

    // Created once for the whole test case. Every settings, recovery and unreadable copy file of
    // every test lives in it.
    QTemporaryDir home_;
    // Replaced in each init(). emplace() destroys the previous directory, and Calc.dat with it, so
    // one test's icon file never reaches the next.
    std::optional<QTemporaryDir> working_dir_;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
    // Every message box request the app made since the last init() or explicit clear.
    QList<MessageBoxRequest> messages;
    QStringList chooser_titles;
    // The answer that the next colour chooser gives. It is reset to empty in init().
    std::optional<QColor> next_colour;
};

// Runs once before all test functions. The home folder must be set before any CalculatorApp
// exists, because the window reads its settings path from it (window_has_title_size_and_defaults
// checks CONFIG_FILE).
void TstCalculatorApp::initTestCase()
{
    QVERIFY(home_.isValid());
    quillix::testing::use_home_folder(home_.path());
}

// Each test starts in a working directory of its own, without Calc.dat.
void TstCalculatorApp::init()
{
    working_dir_.emplace();
    QVERIFY(working_dir_->isValid());
    // The icon file Calc.dat is looked for in the working directory, so each test's directory
    // decides whether an icon file is present.
    QVERIFY(QDir::setCurrent(working_dir_->path()));
    QFile::remove(settings_path());
    // A window the last test dropped without closing left its recovery file.
    cleanup();
    // Removed only after cleanup() has dropped the last window, so the new window does not start
    // from the text of the previous test.
    QFile::remove(recovery_path());
    messages.clear();
    chooser_titles.clear();
    next_colour.reset();
    // Every test starts from default options, because the settings file was removed above.
    // Restricted input and always-on-top are therefore on, unless a test writes its own file.
    start_app();
    // Cleared so that an expected clipboard value can only come from the test's own actions.
    QGuiApplication::clipboard()->clear();
}

void TstCalculatorApp::cleanup()
{
    // Fails the test if a dialog is still open. The app is destroyed before root, whose pointer it
    // was given.
    quillix::testing::fail_on_open_modal_widget();
    app.reset();
    root.reset();
}

void TstCalculatorApp::window_has_title_size_and_defaults()
{
    // With no settings file the window uses its built-in defaults: title, 600 by 400 pixels,
    // always on top and Arial at 20 points.
    QCOMPARE(root->windowTitle(), QStringLiteral("Quillix（一款专为财务牛马打造的快捷计算工具）"));
    QCOMPARE(root->size(), QSize(600, 400));
    QVERIFY(root->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(area()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(area()->font().pointSize(), 20);
    // The document's default font is checked as well as the widget's, because the text is drawn in
    // the document's font. A change to only one of the two would show the wrong size.
    QCOMPARE(area()->document()->defaultFont().pointSize(), 20);  // what the text is drawn in
    QCOMPARE(app->CONFIG_FILE, QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini")));
}

void TstCalculatorApp::window_icon_data()
{
    QTest::addColumn<bool>("calc_dat");

    QTest::newRow("Calc.dat in the working directory") << true;
    QTest::newRow("no Calc.dat: Quillix's own icon") << false;
}

void TstCalculatorApp::window_icon()
{
    QFETCH(bool, calc_dat);

    // A 48 by 48 red image saved as PNG under the name Calc.dat in this test's working directory.
    if (calc_dat) {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(QStringLiteral("Calc.dat"), "PNG"));
    }
    // The window built by init() looked for the file before it existed, so a new one is started.
    start_app();

    // With Calc.dat the icon has exactly the file's one size. Without it the icon offers the same
    // sizes as application_icon().
    const QList<QSize> expected = calc_dat ? QList<QSize>{QSize(48, 48)} : application_icon().availableSizes();
    // Guards against an icon with no sizes, which would make the comparison below pass on two
    // empty lists.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(root->windowIcon().availableSizes(), expected);
}

void TstCalculatorApp::typing_writes_results_behind_equals()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // One digit already runs a pass. "1" becomes "1=1", and the cursor stays in front of the "=",
    // at column 1.
    QTest::keyClick(area(), Qt::Key_1);
    QCOMPARE(text(), QStringLiteral("1=1"));
    QCOMPARE(cursor_column(), 1);
    QTest::keyClicks(area(), QStringLiteral("+2"));
    QCOMPARE(text(), QStringLiteral("1+2=3"));
    // "+2" gives "1+2=3", with the cursor at column 3, in front of the new "=". Auto-copy is on by
    // default, so the result "3" is on the clipboard.
    QCOMPARE(cursor_column(), 3);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3"));
    QTest::keyClick(area(), Qt::Key_End);
    // From the line's end, "+4" continues the chain from the last result: 3+4=7. The cursor ends
    // in front of the second "=", at column 7, and the clipboard holds 7.
    QTest::keyClicks(area(), QStringLiteral("+4"));
    QCOMPARE(text(), QStringLiteral("1+2=3+4=7"));
    QCOMPARE(cursor_column(), 7);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7"));
}

void TstCalculatorApp::editing_recomputes_the_chain()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // Position 12 lies just behind the "1" of the second line, because "first line\n" takes 11
    // positions.
    set_text(QStringLiteral("first line\n1+2=3+4=7+5=12"), 12);
    QTest::keyClick(area(), Qt::Key_0);
    // The digit makes the first term 10, and every later result in the chain follows: 10+2=12,
    // 12+4=16, 16+5=21.
    QCOMPARE(text(), QStringLiteral("first line\n10+2=12+4=16+5=21"));
    QCOMPARE(cursor_column(), 2);
    // Only the result of the segment under the cursor, 12, is copied, not the chain's last result
    // 21.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
}

void TstCalculatorApp::typed_digits_are_grouped()
{
    QTest::keyClicks(area(), QStringLiteral("1234"));
    // With the separator on by default, "1234" is grouped as "1,234" on both sides. The cursor
    // column 5 counts the inserted comma.
    QCOMPARE(text(), QStringLiteral("1,234=1,234"));
    QCOMPARE(cursor_column(), 5);
    QTest::keyClick(area(), Qt::Key_5);
    // A fifth digit moves the comma: "12,345". The cursor stays behind the typed digit, at column
    // 6.
    QCOMPARE(text(), QStringLiteral("12,345=12,345"));
    QCOMPARE(cursor_column(), 6);
}

void TstCalculatorApp::navigation_keys_run_no_pass()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // The stale result 39 stands in for a figure that no pass has checked. Keys that only move,
    // select or scroll must leave it as it is.
    set_text(QStringLiteral("1+2=39"), 3);
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End, Qt::Key_Home, Qt::Key_Shift, Qt::Key_PageDown})
        QTest::keyClick(area(), key);
    QCOMPARE(text(), QStringLiteral("1+2=39"));
    QTest::keyClick(area(), Qt::Key_Escape);  // changes nothing itself, but runs a pass
    // Escape alone changes no text, yet its pass replaces the stale 39 with 3.
    QCOMPARE(text(), QStringLiteral("1+2=3"));
}

// A clipboard that hands on pending events while it takes the result lets
// a key release in during the pass: that release runs no pass of its own.
void TstCalculatorApp::key_release_during_a_pass_runs_none()
{
    set_text(QStringLiteral("1+2"), 3);
    int copies = 0;
    // dataChanged fires while the pass puts the result on the clipboard. The first time, an Escape
    // key is sent from inside that signal.
    const QMetaObject::Connection during_the_copy =
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this, &copies] {
            if (++copies == 1)
                QTest::keyClick(area(), Qt::Key_Escape);
        });
    QTest::keyClick(area(), Qt::Key_Escape);
    // Disconnected before the checks, so later clipboard writes do not send more keys.
    disconnect(during_the_copy);
    QCOMPARE(text(), QStringLiteral("1+2=3"));
    // One copy in all: the Escape sent during the pass did not start a second pass with a copy of
    // its own.
    QCOMPARE(copies, 1);
}

void TstCalculatorApp::release_of_a_key_pressed_elsewhere_runs_no_pass()
{
    // Return chose a menu entry: the menu took the press, the text area
    // gets only the release.
    set_text(QStringLiteral("1+2"), 3);
    // A value the pass would never write, so any copy made by the release would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("叁元整"));
    QTest::keyRelease(area(), Qt::Key_Return);
    // The release arrives without a press seen by the text area. The line is left uncalculated,
    // and the clipboard keeps its value.
    QCOMPARE(text(), QStringLiteral("1+2"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("叁元整"));
}

void TstCalculatorApp::release_under_another_key_still_runs_the_pass_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // Full-width 。 and （）are read as "." and "()", so 1,234.56+1 gives 1,235.56, grouped.
    QTest::newRow("full-width punctuation inside the line") << "1234。56+（1）" << "1,234.56+(1)=1,235.56";
    // The last character is a full-width 6, and its release still runs the pass: 7×6=42.
    QTest::newRow("the last character typed is full-width") << "7×６" << "7×6=42";
    QTest::newRow("plain digits") << "12+3" << "12+3=15";
}

// Remote desktops, auto-typing and scripted typing type a character missing
// from the keyboard map by binding it to a spare key for the press and
// restoring the map before the release, which then reports another key.
void TstCalculatorApp::release_under_another_key_still_runs_the_pass()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    for (const QChar c : typed) {
        const auto key = static_cast<Qt::Key>(c.unicode());
        // The press carries the real key code and the character as its text. The release carries
        // Key_unknown and no text, as after a remapped key.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString());
        QApplication::sendEvent(area(), &press);
        QApplication::sendEvent(area(), &release);
    }
    QCOMPARE(text(), expected);
    // The clipboard holds the text behind the last "=", which is the line's final result, for
    // example 42 in the second row.
    QCOMPARE(QGuiApplication::clipboard()->text(), expected.mid(expected.lastIndexOf(u'=') + 1));
    // A release whose press changed nothing, or went elsewhere, still runs none.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyRelease(area(), Qt::Key_Return);
    // A lone release of an unknown key, with no press before it, must not recalculate or copy.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString());
    QApplication::sendEvent(area(), &release);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QCOMPARE(text(), expected);
}

void TstCalculatorApp::burst_of_keys_leaves_no_stale_result()
{
    // Every press and release is queued before any is handled, as when keys
    // arrive faster than the passes run.
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // QByteArray iteration yields only the seven characters, not the terminating null. "*" is sent
    // as Key_Asterisk, which the area types as ×.
    for (const char c : QByteArray("12+34*2")) {
        const Qt::Key key = c == '+' ? Qt::Key_Plus : c == '*' ? Qt::Key_Asterisk : Qt::Key(Qt::Key_0 + (c - '0'));
        const QString typed(QChar::fromLatin1(c));
        // All fourteen events are posted before any is handled. So every press lands before the
        // pass of an earlier release has run.
        QCoreApplication::postEvent(area(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, typed));
        QCoreApplication::postEvent(area(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, typed));
    }
    // A single processEvents() handles the whole queue in posting order.
    QCoreApplication::processEvents();
    // Multiplication binds first: 12+34×2 = 12+68 = 80. A pass that had seen only part of the keys
    // would have left a stale figure, such as 46 for "12+34".
    QCOMPARE(text(), QStringLiteral("12+34×2=80"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("80"));
}

void TstCalculatorApp::restricted_input_data()
{
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // With input restricted, letters, the space and the tab insert nothing. No text means no line
    // to calculate, so the result is empty.
    QTest::newRow("letters space and tab do nothing") << true << false << "a b\tc"
                                                      << "";
    // Without separators a typed comma is dropped, so "1,2" reads as 12.
    QTest::newRow("comma does nothing without separators") << true << false << "1,2"
                                                           << "12=12";
    // With separators on, the comma is accepted, but "1," is regrouped to "1", since there is
    // nothing to group.
    QTest::newRow("comma typed with separators then regrouped") << true << true << "1,"
                                                                << "1=1";
    // Unrestricted, names are kept, and 2×pi is shown with ten decimals.
    QTest::newRow("unrestricted letters and names") << false << false << "2*pi"
                                                    << "2×pi=6.2831853072";
    QTest::newRow("slash types divide") << true << false << "7/2"
                                        << "7÷2=3.5";
}

void TstCalculatorApp::restricted_input()
{
    QFETCH(bool, restrict);
    QFETCH(bool, separators);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // Both switches are set through the menu, as a user sets them, before any key is typed.
    set_switch(MenuCommand::ToggleRestrictInput, restrict);
    set_switch(MenuCommand::ToggleThousandsSeparator, separators);
    QTest::keyClicks(area(), typed);
    QCOMPARE(text(), expected);
}

void TstCalculatorApp::control_shortcuts_work_under_restriction()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // Restricted input is on by default, yet a pasted name such as sqrt still goes in and is
    // calculated: sqrt(16)=4. The restriction applies to typed keys.
    QGuiApplication::clipboard()->setText(QStringLiteral("sqrt(16)"));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("sqrt(16)=4"));
    // Ctrl+A is a shortcut, not an insertion, so the restriction must not swallow it.
    QTest::keyClick(area(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(area()->textCursor().hasSelection());
}

void TstCalculatorApp::star_inserts_times_beside_a_selection()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    set_text(QStringLiteral("12"), 2);
    QTextCursor c = area()->textCursor();
    c.setPosition(2);
    c.setPosition(0, QTextCursor::KeepAnchor);  // "12" selected, cursor at its start
    area()->setTextCursor(c);
    // The star becomes × at the cursor, which sits at the start of the selection. The selected
    // "12" is neither replaced nor deselected.
    QTest::keyClick(area(), Qt::Key_Asterisk, Qt::NoModifier);
    QCOMPARE(text().left(3), QStringLiteral("×12"));
    QCOMPARE(area()->textCursor().selectedText(), QStringLiteral("12"));
}

void TstCalculatorApp::colours_follow_the_tags_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("colour");

    // Columns index into the line. In "5-8=-3", column 1 is the operator "-", column 3 is the "=",
    // and column 4 is the minus sign of the result -3.
    QTest::newRow("digit of a number") << "5-8=-3" << 0 << "blue";
    QTest::newRow("minus operator") << "5-8=-3" << 1 << "red";
    QTest::newRow("equals sign") << "5-8=-3" << 3 << "red";
    QTest::newRow("minus sign of a result") << "5-8=-3" << 4 << "green";
    QTest::newRow("result digit") << "5-8=-3" << 5 << "green";
    // In "1÷100000=1e-05", the "=" is at column 8, so columns 9, 10 and 12 are the mantissa, the
    // "e" and an exponent digit. All belong to the result.
    QTest::newRow("exponent letter of a result") << "1÷100000=1e-05" << 10 << "green";
    QTest::newRow("mantissa of a result") << "1÷100000=1e-05" << 9 << "green";
    QTest::newRow("exponent digits of a result") << "1÷100000=1e-05" << 12 << "green";
    // An empty colour means that no foreground is set. The "e" of a number typed into the
    // expression gets no result colour.
    QTest::newRow("exponent letter elsewhere is ordinary") << "1e-05+1" << 1 << "";
    // In "1e308×10=inf", column 10 is the "n" of inf, so an infinite result is coloured like any
    // other.
    QTest::newRow("an infinite result") << "1e308×10=inf" << 10 << "green";
    // The second of two full-width digits is coloured as a digit.
    QTest::newRow("full-width digit") << QString::fromUtf16(u"\uFF11\uFF12+1") << 1 << "blue";
}

void TstCalculatorApp::colours_follow_the_tags()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, colour);
    // The switches are set before set_text(), so the Escape pass below does not rewrite the row's
    // line by regrouping it.
    set_switch(MenuCommand::ToggleRestrictInput, false);
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    set_text(line, 0);
    QTest::keyClick(area(), Qt::Key_Escape);  // a pass, which recolours
    const QColor shown = colour_at(column);
    // Colour names are compared, so the same colour given two ways still matches. An invalid
    // colour maps to the empty string.
    QCOMPARE(shown.isValid() ? shown.name() : QString(), colour.isEmpty() ? QString() : QColor(colour).name());
}

// The colours were chosen for a white page: under a dark desktop theme the
// text area keeps it, and a tag without a colour of its own shows in the
// page's black text, while the rest of the window follows the theme.
void TstCalculatorApp::dark_theme_leaves_the_page_light_and_themes_the_rest()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    const QPalette theme = QApplication::palette();
    // The scope guard puts the desktop palette back even when a QCOMPARE below returns early, so
    // the dark theme never leaks into later tests.
    const auto restore_theme = qScopeGuard([&theme] { QApplication::setPalette(theme); });
    QApplication::setPalette(dark);
    // An empty digit_color leaves digits without a colour of their own, so they show in the page's
    // text colour.
    write_settings("[Settings]\ndigit_color = \n");
    // A new window is started so that it reads the file and is built under the dark palette.
    start_app();

    set_text(QStringLiteral("12+3"), 4);
    QTest::keyClick(area(), Qt::Key_Escape);  // a pass, which recolours
    // Column 0 is the "1" of "12+3". It shows black on the white page, not the theme's light text,
    // while the "+" at column 2 keeps red.
    QCOMPARE(colour_at(0), QColor(Qt::black));
    QCOMPARE(colour_at(2), QColor(u"red"));
    QCOMPARE(area()->palette().color(QPalette::Base), QColor(Qt::white));
    const TotalsBar* bar = CalculatorAppTestAccess::totals_bar(*app);
    // The totals bar and the window itself take the dark palette, unlike the page.
    QCOMPARE(bar->palette().color(QPalette::Window), dark.color(QPalette::Window));
    QCOMPARE(bar->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    QCOMPARE(root->palette().color(QPalette::Window), dark.color(QPalette::Window));
}

void TstCalculatorApp::return_and_enter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    // Where the first pass leaves the cursor: in front of the result's "=".
    QTest::newRow("return in front of the result keeps it") << "1+2=3" << 3 << int(Qt::Key_Return) << none << "3*4"
                                                            << "1+2=3\n3×4=12";
    QTest::newRow("keypad enter in front of the result keeps it")
        << "1+2=3" << 3 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "5"
        << "1+2=3\n5=5";
    // Shift+Return, which would insert U+2028 in a plain text edit, must give an ordinary new line
    // too.
    QTest::newRow("shift return in front of the result opens a real line")
        << "5+6=11" << 3 << int(Qt::Key_Return) << shift << "7"
        << "5+6=11\n7=7";
    QTest::newRow("return in front of the last result of a chain")
        << "1+2=3+4=7" << 7 << int(Qt::Key_Return) << none << ""
        << "1+2=3+4=7\n";
    // In front of an earlier result of a chain, Return splits the line at the cursor. The "=3+4=7"
    // part moves down unchanged.
    QTest::newRow("return in front of an earlier result splits the line")
        << "1+2=3+4=7" << 3 << int(Qt::Key_Return) << none << ""
        << "1+2\n=3+4=7";
    // Splitting "12+34=46" at column 2 leaves "12" without a result. The second line's expression
    // "+34" is recalculated to 34.
    QTest::newRow("return inside the expression splits the line")
        << "12+34=46" << 2 << int(Qt::Key_Return) << none << ""
        << "12\n+34=34";
    QTest::newRow("shift return inside the expression splits the line")
        << "12+34=46" << 2 << int(Qt::Key_Return) << shift << ""
        << "12\n+34=34";
    QTest::newRow("control return is a return")
        << "12+34=46" << 2 << int(Qt::Key_Return) << int(Qt::ControlModifier) << ""
        << "12\n+34=34";
}

void TstCalculatorApp::return_and_enter()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    set_text(line, column);
    QTest::keyClick(area(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(area(), typed);
    QCOMPARE(text(), expected);
    // Checked on the raw text, because toPlainText() would turn U+2028 into "\n" and hide a soft
    // break.
    QVERIFY(!area()->document()->toRawText().contains(QChar::LineSeparator));
    // One block for each line of the expected text, so every break is a real paragraph.
    QCOMPARE(area()->document()->blockCount(), int(expected.count(u'\n')) + 1);
}

void TstCalculatorApp::paste_makes_every_line_break_ordinary_data()
{
    QTest::addColumn<bool>("from_menu");
    QTest::newRow("menu paste") << true;
    QTest::newRow("control v") << false;
}

void TstCalculatorApp::paste_makes_every_line_break_ordinary()
{
    QFETCH(bool, from_menu);
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // One of each break: CR LF, CR, U+2028, U+2029 and LF. Six lines result.
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"1+1\r\n2+2\r3+3\u20284+4\u20295+5\n6+6"));
    if (from_menu)
        menu_action(QStringLiteral("粘贴"))->trigger();
    else
        QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    // Six blocks prove that each kind of break became a paragraph break, and each pasted line is
    // calculated, ending with 6+6=12.
    QCOMPARE(area()->document()->blockCount(), 6);
    QCOMPARE(text(), QStringLiteral("1+1=2\n2+2=4\n3+3=6\n4+4=8\n5+5=10\n6+6=12"));
}

void TstCalculatorApp::equals_sign_in_front_of_the_result_moves_behind_it()
{
    // The separator is on by default, so 1000 shows as 1,000. Its result 1000×0.13 = 130 is
    // written at once.
    QTest::keyClicks(area(), QStringLiteral("1000*0.13"));
    QCOMPARE(text(), QStringLiteral("1,000×0.13=130"));
    // The cursor stands in front of "=130". A typed "=" there inserts nothing and moves the cursor
    // behind the result instead, to column 14, the end of the line.
    QTest::keyClick(area(), Qt::Key_Equal);
    QCOMPARE(text(), QStringLiteral("1,000×0.13=130"));
    QCOMPARE(cursor_column(), int(text().size()));
    // From behind the result, "+1" continues the chain: 130+1=131.
    QTest::keyClicks(area(), QStringLiteral("+1"));
    QCOMPARE(text(), QStringLiteral("1,000×0.13=130+1=131"));

    // Elsewhere "=" is typed as ever.
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    set_text(QStringLiteral("12+34=46"), 2);
    QTest::keyClick(area(), Qt::Key_Equal);
    // At column 2 of "12+34=46" the "=" is inserted as typed. "12=" then becomes a segment with no
    // written result, and "+34" is calculated on its own: 34.
    QCOMPARE(text(), QStringLiteral("12=+34=34"));
}

void TstCalculatorApp::full_width_forms_are_typed_as_meant()
{
    // Splitting on an empty separator with SkipEmptyParts gives one string for each UTF-16 unit.
    // Each of these characters is a single unit, so each is sent as one key.
    for (const QString& c : QString::fromUtf16(u"１２３４。５６＋１００").split(QString(), Qt::SkipEmptyParts))
        type_character(c);
    // The full-width digits, the ideographic full stop and ＋ are read as their ASCII forms, and
    // the result is grouped: 1,234.56+100 = 1,334.56.
    QCOMPARE(text(), QStringLiteral("1,234.56+100=1,334.56"));

    app->clear_all();
    for (const QString& c : QString::fromUtf16(u"（100＋20）＊3").split(QString(), Qt::SkipEmptyParts))
        type_character(c);
    // Full-width brackets and ＊ give (100+20)×3 = 360.
    QCOMPARE(text(), QStringLiteral("(100+20)×3=360"));

    app->clear_all();
    // A Latin "x" typed between numbers becomes ×.
    QTest::keyClicks(area(), QStringLiteral("1000x0.13"));
    QCOMPARE(text(), QStringLiteral("1,000×0.13=130"));
    // A full-width ＝ in front of the result acts like "=": it moves the cursor behind the result
    // instead of inserting.
    type_character(QString::fromUtf16(u"＝"));
    QCOMPARE(text(), QStringLiteral("1,000×0.13=130"));
    QCOMPARE(cursor_column(), int(text().size()));
}

void TstCalculatorApp::input_method_punctuation_is_read_as_meant()
{
    QInputMethodEvent commit;
    // The whole string arrives at once, as an input method commits it, not as key events.
    commit.setCommitString(QString::fromUtf16(u"1234。56＋100"));
    QApplication::sendEvent(area(), &commit);
    // QTRY_COMPARE allows the calculation to follow the commit a moment later rather than inside
    // the event.
    QTRY_COMPARE(text(), QStringLiteral("1,234.56+100=1,334.56"));
}

// A copy across lines gives their plain text, lines joined by "\n", as it
// stood when copied: the text is read from the clipboard only later, and
// the lines changed in between must not show through.
void TstCalculatorApp::copy_keeps_the_selection_as_it_stood()
{
    // Auto-copy is turned off, so the typing below cannot put its own result on the clipboard over
    // the copied text.
    set_switch(MenuCommand::ToggleAutoCopy, false);
    set_text(QStringLiteral("1+2=3\n4×5=20\n7"), 0);
    // Positions 2 to 9 of "1+2=3\n4×5=20\n7" cover "2=3", the line break and "4×5".
    select(2, 9);
    area()->copy();
    area()->selectAll();
    // Select all and "9" replace the whole sheet before anything reads the clipboard.
    QTest::keyClicks(area(), QStringLiteral("9"));
    QVERIFY(!text().contains(QStringLiteral("4×5")));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // Only plain text is offered, so no rich-text form of the changed document can be pasted
    // elsewhere.
    QCOMPARE(copied->formats(), QStringList{QStringLiteral("text/plain")});
    QCOMPARE(copied->text(), QStringLiteral("2=3\n4×5"));
}

void TstCalculatorApp::control_shortcuts_keep_the_clipboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selection_start");
    QTest::addColumn<bool>("control_released_first");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected_text");
    QTest::addColumn<QString>("next_result");

    // Ctrl+C with positions 0 to 3 selected copies "1+2", and the text is left as it was.
    QTest::newRow("control c copies the selection") << int(Qt::Key_C) << 0 << false << "1+2"
                                                    << "1+2=3"
                                                    << "3";
    QTest::newRow("control released before c") << int(Qt::Key_C) << 0 << true << "1+2"
                                               << "1+2=3"
                                               << "3";
    // The cut leaves «1=3», which the pass still recalculates.
    QTest::newRow("control x cuts the selection") << int(Qt::Key_X) << 1 << false << "+2"
                                                  << "1=1"
                                                  << "1";
}

void TstCalculatorApp::control_shortcuts_keep_the_clipboard()
{
    QFETCH(int, key);
    QFETCH(int, selection_start);
    QFETCH(bool, control_released_first);
    QFETCH(QString, clipboard);
    QFETCH(QString, expected_text);
    QFETCH(QString, next_result);
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // Three keys give "1+2=3", and auto-copy puts 3 on the clipboard. The selection below is taken
    // inside this expression.
    QTest::keyClicks(area(), QStringLiteral("1+2"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3"));
    select(selection_start, 3);
    // Control is pressed as a key of its own, then the letter with the modifier, so the shortcut
    // arrives as two presses and two releases.
    QTest::keyPress(area(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyPress(area(), Qt::Key(key), Qt::ControlModifier);
    // Both release orders are tried. Neither the letter's release nor Control's may run a pass
    // that would put a result over what was copied or cut.
    if (control_released_first) {
        QTest::keyRelease(area(), Qt::Key_Control, Qt::NoModifier);
        QTest::keyRelease(area(), Qt::Key(key), Qt::NoModifier);
    } else {
        QTest::keyRelease(area(), Qt::Key(key), Qt::ControlModifier);
        QTest::keyRelease(area(), Qt::Key_Control, Qt::NoModifier);
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(text(), expected_text);

    // The next ordinary key copies its result again.
    QTest::keyClick(area(), Qt::Key_Escape);
    // The next ordinary key runs a pass, and its result goes to the clipboard again: 3 after the
    // copy, and 1 after the cut left "1=1".
    QCOMPARE(QGuiApplication::clipboard()->text(), next_result);
}

void TstCalculatorApp::select_all_survives_the_pass_and_copies_everything()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // Position 7 is the start of the empty second line, where the menu paste puts "1+1",
    // calculated as 2.
    set_text(QStringLiteral("7×6=42\n"), 7);
    QGuiApplication::clipboard()->setText(QStringLiteral("1+1"));
    menu_action(QStringLiteral("粘贴"))->trigger();
    QTest::keyClick(area(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("7×6=42\n1+1=2"));
    // QTextCursor::selectedText() joins blocks with U+2029, so this shows that both whole lines
    // are still selected after the Ctrl+A's pass.
    QCOMPARE(area()->textCursor().selectedText(), QString::fromUtf16(u"7×6=42\u20291+1=2"));
    QTest::keyClick(area(), Qt::Key_C, Qt::ControlModifier);
    // The copy turns the paragraph separator into "\n".
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7×6=42\n1+1=2"));
}

void TstCalculatorApp::pass_without_change_keeps_the_selection()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    set_text(QStringLiteral("1+2=3"), 0);
    // A backward selection: anchor 4, position 2.
    select(4, 2);
    QTest::keyClick(area(), Qt::Key_F5);  // runs a pass that changes nothing
    // Both ends are unchanged. A pass that rewrote the line, even with the same text, would have
    // collapsed or moved them.
    QCOMPARE(area()->textCursor().anchor(), 4);
    QCOMPARE(area()->textCursor().position(), 2);
}

void TstCalculatorApp::home_and_end_reach_the_ends_of_a_wrapped_line()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    const QString line = QStringLiteral("1234.56+789.1+").repeated(12) + QStringLiteral("1=25,099.96");
    // The long line is set without a pass, so its result stays as written. A second line "2"
    // follows it.
    set_text(line + QStringLiteral("\n2"), 0);
    QVERIFY(area()->document()->firstBlock().layout()->lineCount() > 1);  // the line wraps
    // End goes to the end of the logical line, not the end of its first visual row. The whole line
    // is then selected with Shift+End from its start.
    QTest::keyClick(area(), Qt::Key_End);
    QCOMPARE(area()->textCursor().position(), int(line.size()));
    QTest::keyClick(area(), Qt::Key_Home);
    QCOMPARE(area()->textCursor().position(), 0);
    QTest::keyClick(area(), Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(area()->textCursor().selectedText(), line);
    // Ctrl+End goes to the end of the whole text, and Shift+Home from there selects only the last
    // line.
    QTest::keyClick(area(), Qt::Key_End, Qt::ControlModifier);  // the end of the whole text
    QCOMPARE(area()->textCursor().position(), int(text().size()));
    QTest::keyClick(area(), Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(area()->textCursor().selectedText(), QStringLiteral("2"));
}

void TstCalculatorApp::clicks_near_the_end_of_the_text_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursor_line");

    // Each row names a click spot near the end of "1+2=3\n45", the text that results, and the line
    // where the cursor ends up.
    QTest::newRow("right half of the last character is on it") << "last character right half"
                                                               << "1+2=3\n45" << 1;
    QTest::newRow("right of the last character appends a line") << "right of the text"
                                                                << "1+2=3\n45\n"
                                                                << 2;
    QTest::newRow("below the text under a character") << "below first character"
                                                      << "1+2=3\n45" << 1;
    QTest::newRow("below the text beyond its end appends a line") << "below beyond the end"
                                                                  << "1+2=3\n45\n"
                                                                  << 2;
}

void TstCalculatorApp::clicks_near_the_end_of_the_text()
{
    QFETCH(QString, where);
    QFETCH(QString, expected);
    QFETCH(int, cursor_line);
    set_text(QStringLiteral("1+2=3\n45"), 0);
    // `end` is the position behind "5". end-1 is the "5" itself, and end-2 is the "4".
    const int end = int(text().size());
    const QPoint last = point_of(end - 1);
    const QPoint after = point_of(end);
    // Five pixels above the viewport's bottom, below the last line of this short text.
    const int below = area()->viewport()->height() - 5;
    QPoint point;
    // Two pixels left of the point behind "5" is the right half of that character, which counts as
    // on the text and appends nothing.
    if (where == u"last character right half")
        point = QPoint(after.x() - 2, last.y());
    else if (where == u"right of the text")
        point = QPoint(after.x() + 20, last.y());
    else if (where == u"below first character")
        point = QPoint(point_of(end - 2).x() + 3, below);
    else
        point = QPoint(after.x() + 20, below);
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(text(), expected);
    QCOMPARE(area()->textCursor().blockNumber(), cursor_line);
    if (where == u"below first character")
        QCOMPARE(area()->textCursor().position(), end - 2);  // in front of «4», not behind «5»

    // Every further click below a text that ends in an empty line adds one more.
    if (expected.endsWith(u'\n')) {
        // The text now ends in an empty line, and a click below it appends one more.
        QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, QPoint(5, below));
        QCOMPARE(text(), expected + u'\n');
    }
}

void TstCalculatorApp::click_on_text_moves_the_cursor()
{
    set_text(QStringLiteral("1+2=3\n4"), 7);
    const QRect first = area()->cursorRect(QTextCursor(area()->document()));
    // One pixel right of the first cursor position is on the "1". The click moves the cursor there
    // and adds no line.
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, first.center() + QPoint(1, 0));
    QCOMPARE(text(), QStringLiteral("1+2=3\n4"));
    // Either side of the first character is accepted, positions 0 or 1.
    QVERIFY(area()->textCursor().position() <= 1);
}

void TstCalculatorApp::triple_click_clears_the_text()
{
    set_text(QStringLiteral("1+2=3\n4+5=9"), 0);
    const QPoint on_text = area()->cursorRect(QTextCursor(area()->document())).center();
    QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, on_text);
    // QTest's double click sends a press, a release, and then a double-click event. The press and
    // release after it complete the third click within the double-click interval.
    QTest::mouseDClick(area()->viewport(), Qt::LeftButton, {}, on_text);
    QTest::mousePress(area()->viewport(), Qt::LeftButton, {}, on_text);
    QTest::mouseRelease(area()->viewport(), Qt::LeftButton, {}, on_text);
    // The third click clears the whole text instead of selecting the line.
    QCOMPARE(text(), QString());
}

void TstCalculatorApp::settings_are_loaded_before_the_widgets()
{
    // Booleans are written as "no" and "off", not as the True and False the app writes, so other
    // spellings must be read too. The window must be built from these values.
    write_settings("[Settings]\nfont_family = Courier\nfont_size = 15\nrestrict_input = no\ntopmost = off\n");
    start_app();
    QCOMPARE(area()->font().family(), QStringLiteral("Courier"));
    QCOMPARE(area()->font().pointSize(), 15);
    QVERIFY(!options().restrict_input);
    // Always-on-top is off, read from the file before the window first showed.
    QVERIFY(!root->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!check_item(MenuCommand::ToggleRestrictInput)->isChecked());
    // The colour is not in the file, and the loaded options report black.
    QCOMPARE(options().digit_color, QStringLiteral("black"));
    // None of these values is an error, so nothing is warned about.
    QVERIFY(messages.isEmpty());
}

void TstCalculatorApp::last_text_is_restored_coloured_not_calculated()
{
    AppOptions options;
    // The saved text keeps two trailing spaces on its first line and ends with two empty lines.
    write_settings(settings_file_bytes(options, QStringLiteral("1+2=3  \n你好\n\n")));
    start_app();
    // The text comes back on a timer, hence QTRY. The trailing spaces stay, while the two empty
    // lines at the end do not come back.
    QTRY_COMPARE(text(), QStringLiteral("1+2=3  \n你好"));
    // The cursor is put at the end of the restored text.
    QCOMPARE(area()->textCursor().position(), text().size());
    // The restored text is coloured as it reads: the digit at column 0 blue and the result at
    // column 4 green. Its results are not recalculated.
    QCOMPARE(colour_at(0).name(), QColor(Qt::blue).name());
    QCOMPARE(colour_at(4).name(), QColor(QStringLiteral("green")).name());
}

// The last text comes back 100 ms after start. Keys typed before that go
// behind it, as if typed after it: undo stops at the text that came back, and
// the recovery file never holds a text without it.
void TstCalculatorApp::keys_before_the_text_is_back_go_behind_it()
{
    write_settings(settings_file_bytes(AppOptions{}, QStringLiteral("100+200=300")));
    // The window is built by hand instead of with start_app(), so that keys can reach it before it
    // is shown and before its restoring timer has run.
    cleanup();
    AppServices services;
    services.show_message = [this](QWidget*, const MessageBoxRequest& request) { messages.append(request); };
    root = std::make_unique<QWidget>();
    app = std::make_unique<CalculatorApp>(root.get(), services);
    // At once, before the event loop has run the timer.
    QTest::keyClicks(area(), QStringLiteral("+5"));
    root->show();
    QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    QTest::qWait(300);  // past the restoring timer
    // The keys typed early go behind the restored text and extend its chain: 300+5=305.
    QCOMPARE(text(), QStringLiteral("100+200=300+5=305"));
    QTRY_COMPARE(recovered_text(), std::optional<QString>(QStringLiteral("100+200=300+5=305")));

    // Three undos are pressed. The text stops at the restored "100+200=300", which is not itself
    // undone.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("100+200=300"));
    // The recovery file follows the undo, so it never holds a text without the restored part.
    QTRY_COMPARE(recovered_text(), std::optional<QString>(QStringLiteral("100+200=300")));
    // Nothing here is an error, so no message was shown.
    QVERIFY(messages.isEmpty());
}

void TstCalculatorApp::unreadable_settings_warn_and_keep_defaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("restored");
    QTest::addColumn<bool>("set_aside");
    // font_size is not a number, while font_family and last_content are. The restored column says
    // which text comes back from last_content: a text in the first row, none in the second.
    QTest::newRow("a bad option costs that option only")
        << QByteArray("[Settings]\nfont_size = abc\nfont_family = Noto Sans\nlast_content = MSsyPTM=\n")
        << QStringLiteral("1+2=3") << false;
    // The same file with a last_content that does not read back. It must be copied aside before
    // anything can overwrite it.
    QTest::newRow("a text that does not decode: the file is copied aside")
        << QByteArray("[Settings]\nfont_size = abc\nfont_family = Noto Sans\nlast_content = MSsyPTM\n") << QString()
        << true;
}

// The warning says what could not be read; nothing else is lost with it,
// and a text that cannot be read back is kept in a copy the warning names.
void TstCalculatorApp::unreadable_settings_warn_and_keep_defaults()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, restored);
    QFETCH(bool, set_aside);
    write_settings(file);
    start_app();
    QTest::qWait(300);  // past the restoring timer
    // Exactly one warning for the whole file, whatever was wrong in it.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().kind, MessageBoxRequest::Kind::Warning);
    QCOMPARE(messages.first().title, QStringLiteral("配置加载失败"));
    QVERIFY(messages.first().text.startsWith(QStringLiteral("读取设置时出错，将使用默认值。\n错误：")));
    QVERIFY2(messages.first().text.contains(QStringLiteral("font_size")), qPrintable(messages.first().text));
    QCOMPARE(options().current_font_family, QStringLiteral("Noto Sans"));
    // The bad font size falls back to the default of 20, while the family from the same file is
    // kept.
    QCOMPARE(options().current_font_size, 20);
    QCOMPARE(text(), restored);
    const QStringList copies =
        QDir(home_.path()).entryList({QStringLiteral("calculator_settings.ini.unreadable-*")}, QDir::Files);
    QCOMPARE(copies.size(), set_aside ? 1 : 0);
    if (!set_aside)
        return;
    const QString copy = QDir(home_.path()).filePath(copies.first());
    // The copy is removed when the test ends, because the home folder is shared by every test in
    // the case.
    const auto remove_copy = qScopeGuard([copy] { QFile::remove(copy); });
    // The warning names the full path of the copy, so the user can find the lost text.
    QVERIFY2(messages.first().text.contains(copy), qPrintable(messages.first().text));
    root->close();  // the save replaces the file; the copy keeps the text
    // After the close has replaced the settings file, the copy still holds the file's original
    // bytes exactly.
    QCOMPARE(quillix::testing::read_bytes(copy), file);
}

// Every run ends by a kill, so the damaged file is never replaced: the
// starts after the first neither copy it again nor warn again, until its
// content changes.
void TstCalculatorApp::damaged_file_never_rewritten_is_copied_and_told_once()
{
    // last_content is the damaged part. font_size 14 is a readable value the app must still take.
    const QByteArray damaged("[Settings]\nfont_size = 14\nlast_content = MSsyPTM\n");
    const QStringList pattern{QStringLiteral("calculator_settings.ini.unreadable-*")};
    // The copies are removed at the end whether the test passes or fails, so later tests find the
    // home folder clean.
    const auto remove_copies = qScopeGuard([this, pattern] {
        for (const QString& copy : QDir(home_.path()).entryList(pattern, QDir::Files))
            QFile::remove(QDir(home_.path()).filePath(copy));
    });
    write_settings(damaged);
    messages.clear();
    // The first start warns once and makes one copy.
    start_app();  // the window is dropped unclosed, as a kill leaves it
    QCOMPARE(messages.size(), 1);
    QCOMPARE(QDir(home_.path()).entryList(pattern, QDir::Files).size(), 1);

    // Starts two and three find the same damaged bytes: no new warning, still one copy, and the
    // readable font size still applied.
    for (int start = 2; start <= 3; ++start) {
        messages.clear();
        start_app();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(QDir(home_.path()).entryList(pattern, QDir::Files).size(), 1);
        QCOMPARE(options().current_font_size, 14);
    }

    // One extra line changes the content, so the next start treats it as a new damage. It warns
    // again and adds a second copy.
    write_settings(damaged + "font_family = Noto Sans\n");
    messages.clear();
    start_app();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(QDir(home_.path()).entryList(pattern, QDir::Files).size(), 2);
}

void TstCalculatorApp::closing_saves_options_and_text()
{
    QTest::keyClicks(area(), QStringLiteral("6*7"));
    // A close writes options and text. The saved-at stamp is stripped before the comparison
    // because it changes with each run.
    root->close();
    AppOptions expected;
    // The expected bytes are those of default options with the calculated text "6×7=42".
    QCOMPARE(quillix::testing::without_saved_at(read_settings()), settings_file_bytes(expected, QStringLiteral("6×7=42")));
}

void TstCalculatorApp::menu_has_its_entries_in_order()
{
    // The exact order of the entries, with "-" for each separator. The submenu's entries sit under
    // "外观设置".
    QCOMPARE(menu_labels(CalculatorAppTestAccess::menu(*app).menu()),
             (QStringList{"清空", "-", "剪切", "复制", "粘贴", "复制大写金额", "复制合计", "复制为表格", "打印...", "导出PDF...", "-", "外观设置",
                          "小数位数设置...", "-", "千分位分节显示", "仅允许输入数字", "窗口总在最前端", "自动复制计算结果",
                          "显示合计栏", "复制时去掉千分位", "-", "关于……"}));
    QCOMPARE(menu_labels(CalculatorAppTestAccess::menu(*app).submenu()), (QStringList{"字体字号...", "数字颜色...", "符号颜色...", "结果颜色..."}));
}

void TstCalculatorApp::check_marks_follow_the_options()
{
    // auto-copy is off and the separator on, written with on and off.
    write_settings("[Settings]\nauto_copy_result = off\nuse_thousands_separator = on\n");
    start_app();
    // The menu is opened so that the check marks are as the user would see them. It is hidden
    // afterwards so no popup is left for cleanup().
    app->show_context_menu(root->mapToGlobal(QPoint(10, 10)));
    QVERIFY(!check_item(MenuCommand::ToggleAutoCopy)->isChecked());
    QVERIFY(check_item(MenuCommand::ToggleThousandsSeparator)->isChecked());
    CalculatorAppTestAccess::menu(*app).menu()->hide();
}

void TstCalculatorApp::toggles_change_save_and_rerun()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // The stale result 0 and the ungrouped 1234 show whether the switch recalculates the sheet.
    set_text(QStringLiteral("1234+1=0"), 0);
    check_item(MenuCommand::ToggleThousandsSeparator)->trigger();  // the user ticks the item
    QVERIFY(options().use_thousands_separator);
    // Ticking the separator re-renders the whole line at once: 1,234+1 = 1,235, grouped.
    QCOMPARE(text(), QStringLiteral("1,234+1=1,235"));
    QVERIFY(saved_settings().contains("use_thousands_separator = True"));

    // Turning always-on-top off changes the window flags. In Qt that hides a widget until it is
    // shown again, so the test also checks that the window is still visible.
    check_item(MenuCommand::ToggleTopmost)->trigger();
    QVERIFY(!options().topmost);
    QVERIFY(!root->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(root->isVisible());
    QVERIFY(saved_settings().contains("topmost = False"));

    check_item(MenuCommand::ToggleRestrictInput)->trigger();
    QVERIFY(!options().restrict_input);
    check_item(MenuCommand::ToggleAutoCopy)->trigger();
    QVERIFY(!options().auto_copy_result);
    // Both later switches are saved. saved_settings() waits for the background writes each time.
    QVERIFY(saved_settings().contains("restrict_input = False"));
    QVERIFY(saved_settings().contains("auto_copy_result = False"));
}

void TstCalculatorApp::paste_from_the_menu_is_coloured_at_once()
{
    // Letters typed through the menu paste are not filtered by the restriction. The text has no
    // number to calculate, so no result is added.
    QGuiApplication::clipboard()->setText(QStringLiteral("abc+1"));
    const QList<QAction*> actions = CalculatorAppTestAccess::menu(*app).menu()->actions();
    const auto paste = std::find_if(actions.begin(), actions.end(),
                                    [](const QAction* a) { return a->text() == QStringLiteral("粘贴"); });
    QVERIFY(paste != actions.end());
    (*paste)->trigger();
    QCOMPARE(text(), QStringLiteral("abc+1"));  // not filtered; no numbers to calculate
    // The "+" at column 3 is coloured red by the paste itself, without waiting for idle work.
    QCOMPARE(colour_at(3).name(), QColor(Qt::red).name());  // but coloured at once
}

void TstCalculatorApp::paste_of_100000_lines_then_a_key()
{
    // Lines as a sheet of earlier work holds them, with results, chains and
    // lines that have none; the last one has no result yet.
    const QStringList samples{QStringLiteral("1,234.5×3=3,703.5+17=3,720.5"), QStringLiteral("12+3=15×2=30"),
                              QStringLiteral("note 7"), QStringLiteral("9××9××9"), QString()};
    QStringList lines;
    // 99,999 lines cycle through the five samples, and "7×6" is added as the 100,000th.
    for (int i = 0; i < 99'999; ++i)
        lines << samples[i % samples.size()];
    lines << QStringLiteral("7×6");
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));

    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area()->document()->blockCount(), 100'000);
    // Only the last line, where the paste ends, is calculated at once: 7×6=42, with the cursor at
    // column 3 in front of the "=".
    QCOMPARE(area()->document()->lastBlock().text(), QStringLiteral("7×6=42"));
    QCOMPARE(cursor_column(), 3);

    QTest::keyClick(area(), Qt::Key_1);
    // Typing "1" behind the 6 makes 7×61 = 427. No other line of the pasted text may change.
    lines.last() = QStringLiteral("7×61=427");
    QCOMPARE(text(), lines.join(u'\n'));  // only the edited line changed
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("427"));

    // The lines off screen are coloured while the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(!app->has_pending_colours(), 60'000);
    QCOMPARE(colour_at(0).name(), QColor(Qt::blue).name());
    // Block 50,001 is sample 50,001 mod 5 = 1, "12+3=15×2=30". Its column 2 is the "+".
    const int sum_line = area()->document()->findBlockByNumber(50'001).position();
    QCOMPARE(colour_at(sum_line + 2).name(), QColor(Qt::red).name());  // the "+" of "12+3"
}

void TstCalculatorApp::stale_result_is_marked_until_put_right()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // Cursor at position 3, behind "100", in front of "=100".
    set_text(QStringLiteral("100=100"), 3);
    QTest::keyClick(area(), Qt::Key_Slash);
    QTest::keyClick(area(), Qt::Key_0);
    // "/" is typed as ÷, and 100÷0 has no result. The old "=100" stays in place.
    QCOMPARE(text(), QStringLiteral("100÷0=100"));  // no result: the old one stays
    auto struck = [this](int position) {
        const QTextBlock block = area()->document()->findBlock(position);
        for (const QTextLayout::FormatRange& range : block.textFormats())
            if (position - block.position() >= range.start && position - block.position() < range.start + range.length)
                return range.format.fontStrikeOut();
        return false;
    };
    // Position 6 is the first digit of the old result "100" behind the "=". It is struck through
    // as stale, while the "1" of the expression at position 0 is not.
    QVERIFY(struck(6));
    QVERIFY(!struck(0));
    QTest::keyClick(area(), Qt::Key_Backspace);
    QTest::keyClick(area(), Qt::Key_4);
    // Replacing 0 with 4 gives a result again, 100÷4 = 25, and the strike-through goes.
    QCOMPARE(text(), QStringLiteral("100÷4=25"));
    QVERIFY(!struck(6));
}

void TstCalculatorApp::separator_switch_renders_the_whole_sheet()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // Five lines. The fourth has a stale result that cannot be recalculated, because 100÷0 has
    // none, and the third has no "=" at all.
    set_text(QStringLiteral("1234+1=1235\n2000×3=6000+1=6001\nno result 1000\n100÷0=7\n5=5"), 0);
    QTextCursor c = area()->textCursor();
    // size-2 in front of the last "=", on the line "5=5".
    c.setPosition(text().size() - 2);  // in front of the last "="
    area()->setTextCursor(c);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    check_item(MenuCommand::ToggleThousandsSeparator)->trigger();
    // Lines with results are regrouped. "no result 1000" has no result, and "100÷0=7" cannot be
    // calculated, so both keep their text.
    QCOMPARE(text(), QStringLiteral("1,234+1=1,235\n2,000×3=6,000+1=6,001\nno result 1000\n100÷0=7\n5=5"));
    // The text before the cursor did change length, yet the cursor is restored to the same
    // distance from the end, in front of the last "=".
    QCOMPARE(area()->textCursor().position(), text().size() - 2);
    // The switch copies only the result of the cursor's line, 5, and nothing of the other lines.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("5"));  // only the cursor line's result
}

void TstCalculatorApp::long_sheet_follows_in_idle_time_and_spares_edited_lines()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // 20,000 lines with a stale middle result (5 where 1+2 gives 3), so a rendered line is easy to
    // tell apart from one the walk has not reached.
    QStringList lines(20'000, QStringLiteral("1+2=5+4=9"));
    set_text(lines.join(u'\n'), 0);
    app->set_decimal_places();
    auto* dialog = root->findChild<DecimalPlacesDialog*>();
    // One decimal place is typed into the spin box and applied with OK.
    dialog->findChild<QSpinBox*>(QStringLiteral("places_spin_box"))
        ->findChild<QLineEdit*>()
        ->setText(QStringLiteral("1"));
    dialog->findChild<QAbstractButton*>(QStringLiteral("ok_button"))->click();
    // The lines on screen at once, the rest later.
    QCOMPARE(area()->document()->firstBlock().text(), QStringLiteral("1+2=3.0+4=7.0"));
    const QTextBlock far = area()->document()->findBlockByNumber(15'000);
    QCOMPARE(far.text(), QStringLiteral("1+2=5+4=9"));

    // The user edits a line the walk has not reached: its own pass decides it.
    QTextCursor c(far);
    c.movePosition(QTextCursor::EndOfBlock);
    area()->setTextCursor(c);
    QTest::keyClick(area(), Qt::Key_Escape);
    // The line's own pass, run from its end, gives "1+2=5+4=9.0". The idle walk must later leave
    // this line as the user's pass left it.
    QCOMPARE(far.text(), QStringLiteral("1+2=5+4=9.0"));

    // The walk finishes when the last line reads as rendered. It can take long on a slow machine,
    // hence the 60-second limit.
    QTRY_VERIFY_WITH_TIMEOUT(area()->document()->lastBlock().text() == QStringLiteral("1+2=3.0+4=7.0"), 60'000);
    QCOMPARE(far.text(), QStringLiteral("1+2=5+4=9.0"));
    // The line right after the edited one is still rendered by the walk, so the walk skipped only
    // the edited line.
    QCOMPARE(area()->document()->findBlockByNumber(15'001).text(), QStringLiteral("1+2=3.0+4=7.0"));
    // The walk does not move the cursor from the edited line.
    QCOMPARE(area()->textCursor().block().blockNumber(), 15'000);
}

// However few the lines, a sheet of heavy ones follows a new option a slice
// at a time: all at once, fifty of these held the window for half a second.
void TstCalculatorApp::heavy_lines_follow_an_option_in_idle_time()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    set_switch(MenuCommand::ToggleRestrictInput, false);
    // Each line is a cheap result, 60000, of costly factorials, so the time goes into each line's
    // calculation, not into the number of lines.
    const QString heavy = QStringLiteral("factorial(60000)//factorial(59999)=60000");
    set_text(QStringList(50, heavy).join(u'\n'), 0);
    // Toggling the separator re-renders the sheet. With lines this heavy, the work is left to idle
    // time instead of being done at once.
    check_item(MenuCommand::ToggleThousandsSeparator)->trigger();
    QVERIFY(app->has_pending_recalculation());
    // Right after the switch the last line still reads as before, so not all 50 lines were done in
    // the switch itself.
    QVERIFY(area()->document()->lastBlock().text() == heavy);
    const QString grouped = QStringLiteral("factorial(60,000)//factorial(59,999)=60,000");
    // Each line is then regrouped on both sides of "=".
    QTRY_COMPARE_WITH_TIMEOUT(area()->document()->lastBlock().text(), grouped, 60'000);
    QVERIFY(!app->has_pending_recalculation());
    QCOMPARE(text(), QStringList(50, grouped).join(u'\n'));
}

void TstCalculatorApp::saved_text_keeps_every_character()
{
    // No-break spaces, an ideographic space, a character outside the Basic Multilingual Plane
    // written as a surrogate pair, and trailing spaces. The save must keep each as typed.
    const QString typed = QString::fromUtf16(u"1\u00A0234+5=1\u00A0239\n\u3000x\U0001D7D9 \u00A0\nend");
    set_text(typed, 0);
    // No pass runs before the close, so the saved text is exactly what was set.
    root->close();
    QCOMPARE(quillix::testing::without_saved_at(read_settings()), settings_file_bytes(AppOptions{}, typed));
}

void TstCalculatorApp::colour_chooser_sets_saves_and_recolours()
{
    set_text(QStringLiteral("12+3"), 0);
    // A pass first, so that the digit at column 0 has a colour to change.
    QTest::keyClick(area(), Qt::Key_Escape);
    next_colour = QColor(0x12, 0x34, 0x56);
    app->change_digit_color();
    // The chooser was opened once, for the digit colour.
    QCOMPARE(chooser_titles, QStringList{QStringLiteral("数字颜色")});
    QCOMPARE(options().digit_color, QStringLiteral("#123456"));
    // The new colour is in the options, on the digit already in the text, and in the settings
    // file.
    QCOMPARE(colour_at(0).name(), QStringLiteral("#123456"));
    QVERIFY(saved_settings().contains("digit_color = #123456"));
}

void TstCalculatorApp::cancelled_colour_chooser_changes_nothing()
{
    next_colour.reset();
    // An empty next_colour makes the chooser answer as cancelled.
    app->change_result_color();
    QCOMPARE(chooser_titles, QStringList{QStringLiteral("结果颜色")});
    QCOMPARE(options().result_color, QStringLiteral("green"));
    // Waiting for the writes before checking makes the missing file mean that nothing was saved,
    // not that a write was still pending.
    CalculatorAppTestAccess::finish_settings_writes(*app);
    QVERIFY(!QFile::exists(settings_path()));
}

void TstCalculatorApp::decimal_places_dialog_applies_saves_and_renders_the_sheet()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // Cursor at position 16, on the first line.
    set_text(QStringLiteral("1÷3=0.3333333333\n2÷3=0.6666666667"), 16);
    app->set_decimal_places();
    auto* dialog = root->findChild<DecimalPlacesDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    auto* places = dialog->findChild<QSpinBox*>(QStringLiteral("places_spin_box"));
    places->findChild<QLineEdit*>()->setText(QStringLiteral("2"));
    // Floor rounds down, so 0.6666666667 becomes 0.66, where round would have given 0.67.
    dialog->findChild<QAbstractButton*>(QStringLiteral("mode_floor"))->click();
    dialog->findChild<QAbstractButton*>(QStringLiteral("ok_button"))->click();
    QCOMPARE(options().decimal_places, 2);
    QCOMPARE(options().round_mode, QStringLiteral("floor"));
    // Both lines are re-rendered with two places, not just the cursor's line.
    QCOMPARE(text(), QStringLiteral("1÷3=0.33\n2÷3=0.66"));
    QVERIFY(saved_settings().contains("decimal_places = 2"));
    QVERIFY(saved_settings().contains("round_mode = floor"));
}

void TstCalculatorApp::font_dialog_applies_and_saves()
{
    app->change_font();
    auto* dialog = root->findChild<FontDialog*>();
    QVERIFY(dialog);
    dialog->findChild<QSpinBox*>(QStringLiteral("size_spin_box"))
        ->findChild<QLineEdit*>()
        ->setText(QStringLiteral("100"));
    dialog->findChild<QAbstractButton*>(QStringLiteral("ok_button"))->click();
    QCOMPARE(options().current_font_size, 100);
    QCOMPARE(area()->font().pointSize(), 100);
    // Both the widget font and the document's default font take the new size.
    QCOMPARE(area()->document()->defaultFont().pointSize(), 100);
    QVERIFY(saved_settings().contains("font_size = 100"));
}

void TstCalculatorApp::font_dialog_stays_above_an_always_on_top_window()
{
    // Always-on-top is on by default. The font dialog must then stay above the window rather than
    // be hidden behind it.
    QVERIFY(options().topmost);
    app->change_font();
    QPointer<FontDialog> dialog = root->findChild<FontDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    // The scope guard closes the dialog even if a check fails, since cleanup() fails the test
    // while a dialog is open. QPointer covers a dialog already gone.
    const auto close = qScopeGuard([&dialog] {
        if (dialog)
            dialog->close();
    });
    QVERIFY(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Non-modal, so the window behind it can still be used while it is open.
    QCOMPARE(dialog->windowModality(), Qt::NonModal);

    check_item(MenuCommand::ToggleTopmost)->trigger();  // the main window no longer stays on top, nor does the dialog
    QVERIFY(!options().topmost);
    // The dialog follows the window's flag when the option changes, and stays visible.
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(dialog->isVisible());
}

void TstCalculatorApp::clear_can_be_undone_data()
{
    QTest::addColumn<bool>("triple_click");
    QTest::newRow("clear from the menu") << false;
    QTest::newRow("triple click") << true;
}

void TstCalculatorApp::clear_can_be_undone()
{
    QFETCH(bool, triple_click);
    const QString sheet = QStringLiteral("1+2=3\n4+5=9");
    set_text(sheet, 2);
    // Escape runs a pass, so the sheet has its colours before the clear.
    QTest::keyClick(area(), Qt::Key_Escape);  // coloured by a pass
    int cursor_before = area()->textCursor().position();
    if (triple_click) {
        const QPoint on_text = point_of(0);
        QTest::mouseClick(area()->viewport(), Qt::LeftButton, {}, on_text);
        QTest::mouseDClick(area()->viewport(), Qt::LeftButton, {}, on_text);
        // The position is taken after the first two clicks, because they move the cursor and
        // select the word. The undo is expected to return to where the third click found the
        // cursor.
        cursor_before = area()->textCursor().position();
        QTest::mousePress(area()->viewport(), Qt::LeftButton, {}, on_text);
        QTest::mouseRelease(area()->viewport(), Qt::LeftButton, {}, on_text);
    } else {
        // The menu's clear entry empties the text.
        menu_action(QStringLiteral("清空"))->trigger();
    }
    QCOMPARE(text(), QString());
    // Clearing does not touch the options: restricted input is still on.
    QVERIFY(options().restrict_input);
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), sheet);
    QCOMPARE(area()->textCursor().position(), cursor_before);
    QCOMPARE(colour_at(0).name(), QColor(Qt::blue).name());
    // "1+2=3\n4+5=9" has the result "9" at position 10. It and the digit at 0 are coloured again
    // after the undo.
    QCOMPARE(colour_at(10).name(), QColor(QStringLiteral("green")).name());
    // Nothing older: the text was there from the start.
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), sheet);
}

// Typing after a clear no longer costs the clear its undo: the typing is
// taken back first, then the clear.
void TstCalculatorApp::typing_after_a_clear_is_undone_first()
{
    set_text(QStringLiteral("1+2=3"), 0);
    // The text set by set_text() is not a step, so the clear is the first step in the history.
    app->clear_all();
    QTest::keyClick(area(), Qt::Key_7);
    // A key after the clear is a step of its own: "7" with its result.
    QCOMPARE(text(), QStringLiteral("7=7"));
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes the typing back, leaving the empty text the clear made.
    QCOMPARE(text(), QString());
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("1+2=3"));
}

// Each kind of action whose undo and redo undo_and_redo_take_whole_steps checks.
enum class Action { SelectAllThenDigit, TypeKeys, PasteLines, ReturnInFrontOfResult, Cut };

void TstCalculatorApp::undo_and_redo_take_whole_steps_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("after");
    // Where the cursor ends after the undo: where it stood as the action
    // began, a selection it made first included.
    QTest::addColumn<int>("cursor_after_undo");
    QTest::addColumn<Qt::KeyboardModifiers>("undo_modifiers");
    QTest::addColumn<QKeyCombination>("redo_key");

    const QString sheet = QStringLiteral("1+2=3\n12×3=36\n250÷4=62.5");
    const auto control = Qt::KeyboardModifiers(Qt::ControlModifier);
    // Select all moves the cursor to the end of the sheet, so the undo puts it at sheet.size().
    QTest::newRow("select all and a digit, redo with Ctrl+Y")
        << Action::SelectAllThenDigit << sheet << 0 << "7=7" << int(sheet.size()) << control
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    // "1+=1" has a "+" with no term after it. Typing "2" at position 2 gives 1+2=3, and the undo
    // gives back the old line with its old result.
    QTest::newRow("a key and its pass, redo with Ctrl+Shift+Z")
        << Action::TypeKeys << "1+=1" << 2 << "1+2=3" << 2 << control
        << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    // The paste starts with a line break at position 5, the end of "1+2=3". So its two lines
    // follow as lines of their own, each calculated.
    QTest::newRow("a paste and its pass")
        << Action::PasteLines << "1+2=3" << 5 << "1+2=3\n5*5=25\n6+1=7" << 5 << control
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    // Return in front of the result at column 3 keeps "1+2=3" and adds an empty line.
    QTest::newRow("Return in front of a result")
        << Action::ReturnInFrontOfResult << "1+2=3" << 3 << "1+2=3\n" << 3 << control
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    // Select all then cut empties the text. The undo leaves the cursor at 5, where select all had
    // put it.
    QTest::newRow("a cut with Ctrl+X") << Action::Cut << "1+2=3" << 0 << "" << 5 << control
                                       << QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
    // The same undo and redo with the keypad modifier set, as a keypad layout sends them.
    QTest::newRow("undo from the keypad's layout")
        << Action::TypeKeys << "1+=1" << 2 << "1+2=3" << 2 << (control | Qt::KeypadModifier)
        << QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Y);
}

// After an undo the text reads exactly as it did before the action, results
// included, in its colours; a redo brings the action's text back.
void TstCalculatorApp::undo_and_redo_take_whole_steps()
{
    QFETCH(Action, action);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, after);
    QFETCH(int, cursor_after_undo);
    QFETCH(Qt::KeyboardModifiers, undo_modifiers);
    QFETCH(QKeyCombination, redo_key);
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    set_text(before, cursor);
    switch (action) {
    case Action::SelectAllThenDigit:
        QTest::keyClick(area(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(area(), Qt::Key_7);
        break;
    case Action::TypeKeys:
        QTest::keyClick(area(), Qt::Key_2);
        break;
    case Action::PasteLines:
        // The last line is a calculation: an amount alone there stays as pasted.
        QGuiApplication::clipboard()->setText(QStringLiteral("\n5*5\n6+1"));
        QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
        break;
    case Action::ReturnInFrontOfResult:
        QTest::keyClick(area(), Qt::Key_Return);
        break;
    case Action::Cut:
        QTest::keyClick(area(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(area(), Qt::Key_X, Qt::ControlModifier);
        break;
    }
    // The action's text with its results written by its pass.
    QCOMPARE(text(), after);
    QTest::keyClick(area(), Qt::Key_Z, undo_modifiers);
    QCOMPARE(text(), before);
    // The cursor goes back to where the action began.
    QCOMPARE(area()->textCursor().position(), cursor_after_undo);
    // Where the text has a "=", the first character behind it must be coloured green again as a
    // result.
    if (before.contains(u'='))
        QCOMPARE(colour_at(before.indexOf(u'=') + 1).name(), QColor(QStringLiteral("green")).name());
    // The redo key varies by row: Ctrl+Y, Ctrl+Shift+Z, and Ctrl+Y with the keypad modifier.
    QTest::keyClick(area(), redo_key.key(), redo_key.keyboardModifiers());
    QCOMPARE(text(), after);
    // Nothing older, and nothing newer once redone.
    QTest::keyClick(area(), redo_key.key(), redo_key.keyboardModifiers());
    QCOMPARE(text(), after);
}

// The whole sheet follows a new option as one step, however long it takes;
// undone, the text reads as it stood under the old one.
void TstCalculatorApp::option_change_is_one_step()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    const QString sheet = QStringLiteral("1000+1=1001\n2000×3=6000\n5=5");
    set_text(sheet, 2);
    // The switch starts re-rendering the sheet.
    check_item(MenuCommand::ToggleThousandsSeparator)->trigger();
    // The step is checked only once the recalculation has finished.
    QTRY_VERIFY(!app->has_pending_recalculation());
    QCOMPARE(text(), QStringLiteral("1,000+1=1,001\n2,000×3=6,000\n5=5"));
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back the whole re-rendering, all three lines.
    QCOMPARE(text(), sheet);
}

void TstCalculatorApp::deleting_next_to_a_result_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expected_cursor");

    // Cursor 3 is in front of "=10". Delete there removes the whole "=10", and the pass writes it
    // back, with the cursor unmoved.
    QTest::newRow("Delete in front of the last result: it comes back")
        << "5+5=10" << 3 << int(Qt::Key_Delete) << "5+5=10" << 3;
    // Backspace from column 4, behind the "=", also takes the whole result, which then comes back.
    // The cursor ends in front of the "=", at column 3.
    QTest::newRow("Backspace behind its sign: it comes back") << "5+5=10" << 4 << int(Qt::Key_Backspace) << "5+5=10"
                                                               << 3;
    // In a chain the first result is removed whole, and the chain is recalculated from the
    // expression that remains: 1+2+4 = 7.
    QTest::newRow("Delete the first result of a chain")
        << "1+2=3+4=7" << 3 << int(Qt::Key_Delete) << "1+2+4=7" << 3;
    QTest::newRow("Backspace the first result of a chain")
        << "1+2=3+4=7" << 4 << int(Qt::Key_Backspace) << "1+2+4=7" << 3;
    // Column 5 is between the "1" and the "0" of 10. Delete there removes a single character, and
    // the pass rewrites the result.
    QTest::newRow("Delete inside a result deletes one character")
        << "5+5=10" << 5 << int(Qt::Key_Delete) << "5+5=10" << 5;
    // A "=" with no result is deleted like any character, and the line becomes 5+5+1 = 11.
    QTest::newRow("Delete in front of an equals sign without a result")
        << "5+5=+1" << 3 << int(Qt::Key_Delete) << "5+5+1=11" << 3;
}

// A result is one piece when deleted from its edge; the old figure must not
// join the expression («5+510.000…»).
void TstCalculatorApp::deleting_next_to_a_result()
{
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(int, expected_cursor);
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // With 15 places a stray old digit joining the expression would show clearly in the line's
    // figures.
    set_decimal_places(15);
    set_text(line, cursor);
    QTest::keyClick(area(), Qt::Key(key));
    // Only a trailing "=digits" is rewritten with 15 zeros, so just the last result of each
    // expected line gets the places. "=10" becomes "=10.000000000000000".
    const QString rendered = QString(expected).replace(QRegularExpression(QStringLiteral("=(\\d+)$")),
                                                       QStringLiteral("=\\1.000000000000000"));
    QCOMPARE(text(), rendered);
    QCOMPARE(cursor_column(), expected_cursor);
}

// A result that ends in zeros is written back whole by every pass, so a
// Backspace that took one zero would only leave the cursor inside it, where
// what is typed next joins the figure.
void TstCalculatorApp::backspace_behind_the_last_result_takes_it_whole()
{
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    set_decimal_places(2);
    // With two places, 7×6 shows as 42.00.
    QTest::keyClicks(area(), QStringLiteral("7×6"));
    QCOMPARE(text(), QStringLiteral("7×6=42.00"));
    QTest::keyClick(area(), Qt::Key_End);
    // The press alone removes the whole result with its "=", because the pass would write back any
    // part of it as it was.
    QTest::keyPress(area(), Qt::Key_Backspace);
    QCOMPARE(text(), QStringLiteral("7×6"));
    QTest::keyRelease(area(), Qt::Key_Backspace);
    // The release runs the pass. It writes "=42.00" back and leaves the cursor at column 3, in
    // front of it.
    QCOMPARE(text(), QStringLiteral("7×6=42.00"));
    QCOMPARE(cursor_column(), 3);
    QTest::keyClicks(area(), QStringLiteral("+1"));
    // What is typed next goes into the expression: 7×6+1 = 43.00.
    QCOMPARE(text(), QStringLiteral("7×6+1=43.00"));

    // Where the pass cannot bring the result back, undo does.
    set_text(QStringLiteral("100÷0=100.00"), 12);
    QTest::keyClick(area(), Qt::Key_Backspace);
    // 100÷0 has no result, so no pass can write one back.
    QCOMPARE(text(), QStringLiteral("100÷0"));
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    // Undo gives the whole result back, and the cursor returns to column 12.
    QCOMPARE(text(), QStringLiteral("100÷0=100.00"));
    QCOMPARE(cursor_column(), 12);
}

void TstCalculatorApp::menu_key_opens_the_calculator_menu_data()
{
    QTest::addColumn<QKeyCombination>("key");
    // Both ways to open the context menu from the keyboard.
    QTest::newRow("the Menu key") << QKeyCombination(Qt::Key_Menu);
    QTest::newRow("Shift+F10") << QKeyCombination(Qt::ShiftModifier, Qt::Key_F10);
}

// The keyboard's way to the menu opens the calculator's own, at the text
// cursor: the editor's stock menu has none of its entries.
void TstCalculatorApp::menu_key_opens_the_calculator_menu()
{
    QFETCH(QKeyCombination, key);
    set_text(QStringLiteral("1+2=3"), 3);
    QTest::keyClick(area(), key.key(), key.keyboardModifiers());
    QMenu* menu = CalculatorAppTestAccess::menu(*app).menu();
    // The menu opens on the event loop, hence QTRY. It must be the active popup, that is, the
    // calculator's menu.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), menu);
    const QRect cursor = area()->cursorRect();
    // The menu opens within 50 pixels, measured as a Manhattan distance, of the bottom left of the
    // text cursor.
    QVERIFY((menu->pos() - area()->viewport()->mapToGlobal(cursor.bottomLeft())).manhattanLength() < 50);
    menu->hide();
    // Opening the menu changes no text.
    QCOMPARE(text(), QStringLiteral("1+2=3"));
}

void TstCalculatorApp::recovery_file_follows_typing_until_a_clean_close()
{
    QTest::keyClicks(area(), QStringLiteral("6*7"));
    // No file right after typing: the recovery file is written only when typing pauses.
    QVERIFY(!QFile::exists(recovery_path()));  // written once typing pauses, not per key
    QTRY_COMPARE(recovered_text(), std::optional<QString>(QStringLiteral("6×7=42")));
    root->close();
    // A clean close removes the recovery file and saves the text into the settings.
    QVERIFY(!QFile::exists(recovery_path()));
    QCOMPARE(quillix::testing::without_saved_at(read_settings()), settings_file_bytes(AppOptions{}, QStringLiteral("6×7=42")));
}

void TstCalculatorApp::start_prefers_the_recovery_text_data()
{
    QTest::addColumn<QDateTime>("saved_at");
    QTest::addColumn<QByteArray>("recovery");
    QTest::addColumn<QString>("restored");
    const QDateTime earlier = QDateTime::fromString(QStringLiteral("2026-12-17T09:00:00.000Z"), Qt::ISODateWithMs);
    const QDateTime later = earlier.addSecs(60);
    const QString both = QStringLiteral("1+1=2\n2+2=4");
    // With no saved-at stamp in the settings, a readable recovery file is newer and its text wins.
    QTest::newRow("a run that did not end cleanly left the newer text")
        << QDateTime() << recovery_file_bytes(both) << both;
    // A recovery file holding an empty text restores an empty sheet, not the saved one.
    QTest::newRow("an emptied text stays empty") << QDateTime() << recovery_file_bytes(QString()) << "";
    // The saved-at stamp decides: a recovery file written a minute after the save wins over it.
    QTest::newRow("recovery written after the save wins") << earlier << recovery_file_bytes(both, later) << both;
    // A crashed window's file, after another window closed cleanly.
    QTest::newRow("a save after the recovery file wins")
        << later << recovery_file_bytes(both, earlier) << "saved 1+1";
    // Bytes that do not read as a recovery file: the saved text is used, and the file is moved
    // aside.
    QTest::newRow("a file that does not read is moved aside")
        << QDateTime() << QByteArray("not a recovery file\n") << "saved 1+1";
}

void TstCalculatorApp::start_prefers_the_recovery_text()
{
    QFETCH(QDateTime, saved_at);
    QFETCH(QByteArray, recovery);
    QFETCH(QString, restored);
    // The settings always hold "saved 1+1", so the restored column shows which file won.
    write_settings(settings_file_bytes(AppOptions{}, QStringLiteral("saved 1+1"), saved_at));
    QVERIFY(quillix::testing::write_bytes(recovery_path(), recovery));
    start_app();
    QTest::qWait(300);  // past the restoring timer
    QCOMPARE(text(), restored);
    // Where the helper reads the recovery bytes, nothing is set aside and no message is shown.
    if (quillix::testing::recovered_text(recovery)) {
        QCOMPARE(messages.size(), 0);
        return;
    }
    // Left for the user beside the new one, and the user told where.
    const QStringList aside =
        QDir(home_.path()).entryList({QStringLiteral("calculator_settings.ini.recovery.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The file set aside keeps the unreadable bytes as they were.
    QCOMPARE(quillix::testing::read_bytes(QDir(home_.path()).filePath(aside.first())), recovery);
    QCOMPARE(messages.size(), 1);
    // The message names the file set aside.
    QVERIFY2(messages.first().text.contains(aside.first()), qPrintable(messages.first().text));
    // Removed here, because the home folder is shared with later tests.
    QFile::remove(QDir(home_.path()).filePath(aside.first()));
    // And the text typed now is protected again.
    QTest::keyClick(area(), Qt::Key_5);
    // A key after start writes a recovery file again, holding the current text.
    QTRY_COMPARE(recovered_text(), std::optional<QString>(text()));
}

void TstCalculatorApp::capital_amount_entry_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("capital");  // empty: the entry is disabled

    // Column 7 is in front of the "=" of "1,434.5=1,434.5", so the result 1,434.5 is written out
    // in words.
    QTest::newRow("result at the cursor") << "1,434.5=1,434.5" << 7 << "壹仟肆佰叁拾肆元伍角";
    // The stale result 5 is not used: the figure is 1680+0.32 = 1680.32, as a pass would compute
    // it.
    QTest::newRow("stale result counts as the pass would compute it")
        << "1680+0.32=5" << 9 << "壹仟陆佰捌拾元零叁角贰分";
    // At column 3 of "1+2=3+4=7" the first segment counts, so 3 is written out, not 7.
    QTest::newRow("the segment at the cursor in a chain") << "1+2=3+4=7" << 3 << "叁元整";
    // An empty capital column means that the menu entry is disabled and the clipboard is left
    // alone.
    QTest::newRow("no result at the cursor") << "1+" << 2 << "";
    QTest::newRow("result without a capital form") << "10**16" << 6 << "";
    QTest::newRow("infinite result") << "1e308*10" << 8 << "";
}

void TstCalculatorApp::capital_amount_entry()
{
    QFETCH(QString, line);
    QFETCH(int, column);
    QFETCH(QString, capital);
    set_text(line, column);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Opening the menu sets whether the entry is enabled. It is hidden again at once.
    app->show_context_menu(root->mapToGlobal(QPoint(10, 10)));
    CalculatorAppTestAccess::menu(*app).menu()->hide();
    QCOMPARE(check_item(MenuCommand::CopyCapitalAmount)->isEnabled(), !capital.isEmpty());
    // Triggered even when disabled. The clipboard must then keep "before".
    check_item(MenuCommand::CopyCapitalAmount)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), capital.isEmpty() ? QStringLiteral("before") : capital);
    QCOMPARE(text(), line);  // nothing written, nothing saved
    // No settings file after the writes are finished, so the entry saved nothing.
    CalculatorAppTestAccess::finish_settings_writes(*app);
    QVERIFY(!QFile::exists(settings_path()));
}

// The ways in which a line taller than the small window comes about in
// long_line_in_a_small_window.
enum class LongLinePath { TypedThenCarriedOn, ControlV, MenuPaste, GrowsPastTheBottom, WrapsAboveTheTop };

void TstCalculatorApp::long_line_in_a_small_window_data()
{
    QTest::addColumn<LongLinePath>("path");
    // Each row ends with a pass on a line that wraps past the window's height.
    QTest::newRow("typed, then carried on at its end") << LongLinePath::TypedThenCarriedOn;
    QTest::newRow("pasted with Ctrl+V") << LongLinePath::ControlV;
    QTest::newRow("pasted from the menu, then a key") << LongLinePath::MenuPaste;
    QTest::newRow("the last line grows past the bottom") << LongLinePath::GrowsPastTheBottom;
    QTest::newRow("a line that starts above the top changes its rows") << LongLinePath::WrapsAboveTheTop;
}

// A line taller than the window: the pass writes its result while the
// view must scroll to the cursor, and that scroll may only read layouts
// that are up to date.
void TstCalculatorApp::long_line_in_a_small_window()
{
    QFETCH(LongLinePath, path);
    set_switch(MenuCommand::ToggleThousandsSeparator, false);
    // 300 by 140 pixels is small enough that the long lines below wrap over more rows than the
    // viewport shows.
    root->resize(300, 140);
    QCoreApplication::processEvents();
    const QString nine_terms = QStringList(9, QStringLiteral("1234.56")).join(u'+');
    QString expected;
    switch (path) {
    case LongLinePath::TypedThenCarriedOn: {
        // 110 terms of 123: 110 × 123 = 13,530, and "+1" from the end chains on to 13,531.
        const QString terms = QStringList(110, QStringLiteral("123")).join(u'+');
        QTest::keyClicks(area(), terms);
        QTest::keyClick(area(), Qt::Key_End);
        QTest::keyClicks(area(), QStringLiteral("+1"));
        expected = terms + QStringLiteral("=13530+1=13531");
        break;
    }
    case LongLinePath::ControlV:
        QGuiApplication::clipboard()->setText(nine_terms);
        QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
        // Nine terms of 1234.56 sum to 11,111.04.
        expected = nine_terms + QStringLiteral("=11111.04");
        break;
    case LongLinePath::MenuPaste:
        QGuiApplication::clipboard()->setText(nine_terms);
        menu_action(QStringLiteral("粘贴"))->trigger();
        // The menu paste calculates the pasted line at once and leaves the cursor in front of its
        // "=".
        QCOMPARE(text(), nine_terms + QStringLiteral("=11111.04"));  // the pasted line is calculated
        QCOMPARE(cursor_column(), nine_terms.size());
        QTest::keyClick(area(), Qt::Key_Escape);
        expected = nine_terms + QStringLiteral("=11111.04");
        break;
    case LongLinePath::GrowsPastTheBottom: {
        // The cursor at position 12 is on the empty third line, below two short lines.
        set_text(QStringLiteral("1+1=2\n2+2=4\n"), 12);
        QTest::keyClicks(area(), QStringLiteral("12.5"));
        for (int i = 0; i < 30; ++i)
            QTest::keyClicks(area(), QStringLiteral("+12.5"));
        // Thirty-one terms of 12.5 give 387.5. The line grows row by row until it passes the
        // bottom.
        expected = QStringLiteral("1+1=2\n2+2=4\n") + QStringList(31, QStringLiteral("12.5")).join(u'+') +
            QStringLiteral("=387.5");
        break;
    }
    case LongLinePath::WrapsAboveTheTop: {
        // Forty terms of 12.5 give 500. A second line "1" lets the view scroll past the top of the
        // long line.
        const QString terms = QStringList(40, QStringLiteral("12.5")).join(u'+');
        set_text(terms + QStringLiteral("=500\n1"), 0);
        QTextCursor end = area()->textCursor();
        end.movePosition(QTextCursor::End);
        area()->setTextCursor(end);
        area()->ensureCursorVisible();
        // Scrolled to the end, the first rows of the long line lie above the top of the view.
        QVERIFY(area()->verticalScrollBar()->value() > 0);
        // Back onto the long line, whose first rows are now above the top;
        // its result grows by a row's worth of digits and shrinks again.
        end.setPosition(static_cast<int>(terms.size()));
        area()->setTextCursor(end);
        // The number binds to the last 12.5 only. After two Backspaces it is 1234567891, so
        // 39×12.5 + 12.5×1234567891 = 487.5 + 15,432,098,637.5 = 15,432,099,125.
        QTest::keyClicks(area(), QStringLiteral("×123456789123"));
        QTest::keyClick(area(), Qt::Key_Backspace);
        QTest::keyClick(area(), Qt::Key_Backspace);
        expected = terms + QStringLiteral("×1234567891=15432099125\n1");
        break;
    }
    }
    QCOMPARE(text(), expected);
    // Pending layout and scroll events run before the check.
    QCoreApplication::processEvents();
    // After the pass the cursor lies inside the viewport, so the scroll to it used the line's
    // current layout.
    QVERIFY(area()->viewport()->rect().contains(area()->cursorRect()));
}

QTEST_MAIN(TstCalculatorApp)
#include "tst_calculator_app.moc"
