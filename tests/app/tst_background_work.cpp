// Work that goes on in idle time as a user meets it: undo while pasted lines
// or a whole sheet are still being calculated, totals that are not final
// yet, and a start after a run that ended in the middle of such work.

#include "test_home.h"
#include "window/calculator_app.h"
#include "sheet/idle_scheduler.h"
#include "store/settings_file.h"
#include "arith/capital_amount.h"
#include "live/line_figure.h"
#include "live/line_pass.h"
#include "ui/decimal_places_dialog.h"
#include "ui/text_area.h"
#include "ui/totals_bar.h"
#include "calculator_app_access.h"
#include "modal_guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace quillix;

class TstBackgroundWork : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void undo_after_a_paste_gives_the_text_back_data();
    void undo_after_a_paste_gives_the_text_back();
    void undo_of_an_option_change_takes_the_option_back_data();
    void undo_of_an_option_change_takes_the_option_back();
    void copy_total_waits_for_the_final_figure();
    void copies_wait_with_progress_data();
    void copies_wait_with_progress();
    void replay_that_cannot_be_made_is_refused_whole_data();
    void replay_that_cannot_be_made_is_refused_whole();
    void bar_tells_that_it_is_still_counting();
    void menu_opens_without_judging_the_lines();
    void start_after_an_unfinished_recalculation_finishes_it();
    void random_edits_undo_to_what_each_step_left_data();
    void random_edits_undo_to_what_each_step_left();

private:
    TextArea* area() const { return CalculatorAppTestAccess::text_area(*app); }
    QString text() const { return area()->toPlainText(); }
    const AppOptions& options() const { return CalculatorAppTestAccess::options(*app); }
    QString bar_text() const { return CalculatorAppTestAccess::totals_bar(*app)->text(); }
    QAction* action(MenuCommand command) const { return CalculatorAppTestAccess::menu(*app).action(command); }
    QString settings_path() const { return QDir(home_.path()).filePath(QStringLiteral("calculator_settings.ini")); }
    QByteArray read_settings() const
    {
        // Option switches write the file in the background.
        if (app)
            CalculatorAppTestAccess::finish_settings_writes(*app);
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void start_app(AppServices services = {})
    {
        cleanup();
        root = std::make_unique<QWidget>();
        app = std::make_unique<CalculatorApp>(root.get(), std::move(services));
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        area()->setFocus();
    }
    void set_text(const QString& text)
    {
        area()->setPlainText(text);
        CalculatorAppTestAccess::forget_history(*app);
        QTextCursor c = area()->textCursor();
        c.movePosition(QTextCursor::End);
        area()->setTextCursor(c);
    }
    // Lines struck through as stale, among the first `lines` lines.
    int struck_lines(int lines) const
    {
        int struck = 0;
        QTextBlock block = area()->document()->firstBlock();
        for (int i = 0; i < lines && block.isValid(); ++i, block = block.next()) {
            const QList<QTextLayout::FormatRange> formats = block.textFormats();
            struck += std::any_of(formats.begin(), formats.end(),
                                  [](const QTextLayout::FormatRange& range) { return range.format.fontStrikeOut(); });
        }
        return struck;
    }

    IdleScheduler& scheduler() const { return CalculatorAppTestAccess::scheduler(*app); }
    ResultOptions result_options() { return ResultOptions::of(options()); }
    void set_decimal_places(int places, const char* mode)
    {
        app->set_decimal_places();
        auto* dialog = root->findChild<DecimalPlacesDialog*>();
        QVERIFY(dialog);
        dialog->findChild<QSpinBox*>(QStringLiteral("places_spin_box"))
            ->findChild<QLineEdit*>()
            ->setText(QString::number(places));
        dialog->findChild<QAbstractButton*>(QString::fromLatin1(mode))->click();
        dialog->findChild<QAbstractButton*>(QStringLiteral("ok_button"))->click();
        delete dialog;
    }
    void check_step_state(const QString& expected_text, const ResultOptions& expected_options, const QString& what);

    QTemporaryDir home_;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
};

void TstBackgroundWork::initTestCase()
{
    QVERIFY(home_.isValid());
    quillix::testing::use_home_folder(home_.path());
}

void TstBackgroundWork::init()
{
    cleanup();
    QFile::remove(settings_path());
    QFile::remove(settings_path() + QStringLiteral(".recovery"));
    start_app();
    QGuiApplication::clipboard()->clear();
}

void TstBackgroundWork::cleanup()
{
    quillix::testing::fail_on_open_modal_widget();
    app.reset();
    root.reset();
}

namespace {

// Sums to be calculated, as a column copied from a mail holds them.
QString sums(int lines)
{
    QStringList pasted;
    for (int i = 0; i < lines; ++i)
        pasted << QStringLiteral("%1+%2").arg(i).arg(1000);
    return pasted.join(u'\n');
}

}  // namespace

void TstBackgroundWork::undo_after_a_paste_gives_the_text_back_data()
{
    QTest::addColumn<int>("key_between");
    QTest::newRow("right after the paste") << 0;
    QTest::newRow("after an arrow key") << int(Qt::Key_Up);
    QTest::newRow("after Page Up") << int(Qt::Key_PageUp);
}

// The results the pasted lines got in idle time are part of the paste: one
// undo takes all of it back, however far the calculation has come.
void TstBackgroundWork::undo_after_a_paste_gives_the_text_back()
{
    QFETCH(int, key_between);
    set_text(QStringLiteral("12+3=15"));
    const QString before = text();
    QGuiApplication::clipboard()->setText(QStringLiteral("\n") + sums(3000));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(app->has_pending_recalculation());
    QTest::qWait(20);
    if (key_between != 0)
        QTest::keyClick(area(), Qt::Key(key_between));
    QTest::qWait(20);
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), before);
    QTest::qWait(50);
    QCOMPARE(text(), before);
    QVERIFY(!app->has_pending_recalculation());
}

void TstBackgroundWork::undo_of_an_option_change_takes_the_option_back_data()
{
    QTest::addColumn<int>("key_between");
    QTest::newRow("right after the switch") << 0;
    QTest::newRow("after an arrow key") << int(Qt::Key_Up);
}

// The whole sheet comes back as it read, the option with it: its check
// mark, the settings file, the colours and the totals.
void TstBackgroundWork::undo_of_an_option_change_takes_the_option_back()
{
    QFETCH(int, key_between);
    QAction* separators = action(MenuCommand::ToggleThousandsSeparator);
    separators->trigger();  // off
    set_text(QStringList(20'000, QStringLiteral("1000+1=1001")).join(u'\n'));
    const QString before = text();
    separators->trigger();
    QVERIFY(options().use_thousands_separator);
    QVERIFY(app->has_pending_recalculation());
    QTest::qWait(20);
    if (key_between != 0)
        QTest::keyClick(area(), Qt::Key(key_between));
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), before);
    QVERIFY(!options().use_thousands_separator);
    QVERIFY(!separators->isChecked());
    QVERIFY(read_settings().contains("use_thousands_separator = False"));
    QTRY_VERIFY_WITH_TIMEOUT(!app->has_pending_colours() && !app->has_pending_totals(), 60'000);
    QCOMPARE(text(), before);
    QCOMPARE(struck_lines(50), 0);
    QCOMPARE(bar_text(), QStringLiteral("全部　合计 20020000　计数 20000　平均 1001"));

    // Redone, the option and the converted sheet come back.
    QTest::keyClick(area(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(options().use_thousands_separator);
    QVERIFY(separators->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!app->has_pending_recalculation(), 60'000);
    QCOMPARE(text(), QStringList(20'000, QStringLiteral("1,000+1=1,001")).join(u'\n'));
}

// A total copied while pasted lines are still being calculated is the
// total of all of them, never the figure of those done so far.
void TstBackgroundWork::copy_total_waits_for_the_final_figure()
{
    QGuiApplication::clipboard()->setText(sums(5000));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(app->has_pending_recalculation());
    app->copy_total();
    // The sum of i+1000 for i below 5,000.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("17,497,500"));
}

void TstBackgroundWork::copies_wait_with_progress_data()
{
    QTest::addColumn<bool>("capital");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("复制合计, run to the end") << false << false;
    QTest::newRow("复制合计, cancelled") << false << true;
    QTest::newRow("复制大写金额 of a selection, run to the end") << true << false;
    QTest::newRow("复制大写金额 of a selection, cancelled") << true << true;
}

// The wait for the final figure (a total, an amount in words) goes through
// the progress dialog, its share rising to the end; cancelled, nothing is
// copied, not even a partial figure.
void TstBackgroundWork::copies_wait_with_progress()
{
    QFETCH(bool, capital);
    QFETCH(bool, cancel);
    const QString title = capital ? QStringLiteral("复制大写金额") : QStringLiteral("复制合计");
    QList<double> shares;
    AppServices services;
    services.run_with_progress = [&](QWidget*, const QString& dialog_title, const std::function<double()>& piece) {
        if (dialog_title != title)
            return false;
        for (;;) {
            shares.append(piece());
            if (shares.back() >= 1)
                return true;
            if (cancel)
                return false;
        }
    };
    start_app(std::move(services));
    scheduler().hold(true);
    QGuiApplication::clipboard()->setText(sums(20'000));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    if (capital) {
        area()->selectAll();
        app->copy_capital_amount();
    } else {
        app->copy_total();
    }
    QVERIFY(!shares.isEmpty());
    QVERIFY(std::is_sorted(shares.begin(), shares.end()));
    if (cancel) {
        QCOMPARE(shares.size(), 1);
        QVERIFY(shares.front() < 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    } else {
        QVERIFY(shares.size() > 1);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 capital ? *capital_amount(u"219,990,000") : QStringLiteral("219,990,000"));
    }
}

void TstBackgroundWork::replay_that_cannot_be_made_is_refused_whole_data()
{
    QTest::addColumn<bool>("redo");
    QTest::newRow("undo") << false;
    QTest::newRow("redo") << true;
}

// A line the step would give back that no longer reads as the step left it
// (work outside the history wrote it): nothing is written, the history
// stays where it was, and the desktop beeps.
void TstBackgroundWork::replay_that_cannot_be_made_is_refused_whole()
{
    QFETCH(bool, redo);
    int beeps = 0;
    AppServices services;
    services.beep = [&beeps] { ++beeps; };
    start_app(std::move(services));
    set_text(QStringLiteral("note 12\n1+1=2"));
    QTest::keyClick(area(), Qt::Key_Up);
    QTest::keyClick(area(), Qt::Key_End);
    QTest::keyClick(area(), Qt::Key_Backspace);
    QCOMPARE(text(), QStringLiteral("note 1\n1+1=2"));
    if (redo)
        QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    const EditHistory& history = CalculatorAppTestAccess::history(*app);
    const int steps = history.steps_to_undo();

    CalculatorAppTestAccess::stop_history(*app);
    QTextCursor first_line(area()->document()->firstBlock());
    first_line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    first_line.insertText(QStringLiteral("memo 3"));
    QTest::keyClick(area(), redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("memo 3\n1+1=2"));
    QCOMPARE(beeps, 1);
    QCOMPARE(history.steps_to_undo(), steps);

    // The step waits where it was: once the line reads as the step left it,
    // the same key replays it.
    first_line = QTextCursor(area()->document()->firstBlock());
    first_line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    first_line.insertText(redo ? QStringLiteral("note 12") : QStringLiteral("note 1"));
    QTest::keyClick(area(), redo ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), redo ? QStringLiteral("note 1\n1+1=2") : QStringLiteral("note 12\n1+1=2"));
    QCOMPARE(beeps, 1);
}

void TstBackgroundWork::bar_tells_that_it_is_still_counting()
{
    scheduler().hold(true);
    QGuiApplication::clipboard()->setText(sums(5000));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(app->has_pending_recalculation());
    scheduler().run_turn();
    QVERIFY2(bar_text().contains(QRegularExpression(QStringLiteral("^全部　计算中… \\d{1,2}%$"))), qPrintable(bar_text()));
    scheduler().hold(false);
    QTRY_VERIFY_WITH_TIMEOUT(bar_text().startsWith(QStringLiteral("全部　合计 17,497,500　计数 ")), 60'000);
}

// Opening the menu does not wait for the lines to be judged: 复制合计 is
// offered while the answer is not known.
void TstBackgroundWork::menu_opens_without_judging_the_lines()
{
    QGuiApplication::clipboard()->setText(sums(5000));
    QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
    app->show_context_menu(root->mapToGlobal(QPoint(10, 10)));
    CalculatorAppTestAccess::menu(*app).menu()->hide();
    QVERIFY(action(MenuCommand::CopyTotal)->isEnabled());
    QVERIFY(app->has_pending_totals());
}

// A run killed while the sheet still followed a new option left the option
// and half the sheet; the next start brings the rest in line, with no
// result taken for stale meanwhile.
void TstBackgroundWork::start_after_an_unfinished_recalculation_finishes_it()
{
    action(MenuCommand::ToggleThousandsSeparator)->trigger();  // off
    set_text(QStringList(20'000, QStringLiteral("1000+1=1001")).join(u'\n'));
    action(MenuCommand::ToggleThousandsSeparator)->trigger();
    QVERIFY(app->has_pending_recalculation());
    app->save_settings();  // as the recovery file would hold it
    app.reset();
    root.reset();

    start_app();
    QTRY_VERIFY_WITH_TIMEOUT(area()->document()->blockCount() == 20'000, 10'000);
    QCOMPARE(struck_lines(20'000), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!app->has_pending_recalculation() && !app->has_pending_colours(), 60'000);
    QCOMPARE(text(), QStringList(20'000, QStringLiteral("1,000+1=1,001")).join(u'\n'));
    QCOMPARE(struck_lines(20'000), 0);
    QTRY_VERIFY(bar_text().startsWith(QStringLiteral("全部　合计 20,020,000　计数 ")));
    app->save_settings();
    QVERIFY(read_settings().contains("recalculate_results = False"));
}

namespace {

LinePassOptions pass_options(const ResultOptions& options)
{
    return LinePassOptions{
        ResultFormat{options.decimal_places, round_mode_from_text(options.round_mode), options.use_thousands_separator},
        false};
}

// What work in idle time may write in place of `line` under `options`: the
// results of a pasted line, or every result brought in line with the
// options, or both in turn.
QStringList completed_forms(const QString& line, const ResultOptions& options)
{
    const LinePassOptions pass = pass_options(options);
    auto pasted = [&](const QString& text) {
        return is_calculated_when_pasted(text) ? run_line_pass(text, int(text.size()), pass).line : text;
    };
    auto recalculated = [&](const QString& text) {
        const qsizetype eq = text.indexOf(u'=');
        return eq >= 0 && result_number_length(text, eq + 1) > 0 ? run_line_pass(text, int(eq) + 1, pass).line
                                                                  : text;
    };
    return {line, pasted(line), recalculated(line), recalculated(pasted(line)), pasted(recalculated(line))};
}

}  // namespace

// After an undo or a redo the text is the text of that step, save the
// results that the step's own work in idle time has written since into
// lines of that text; the options are that step's, and the check mark, the
// settings file and the totals bar show them.
void TstBackgroundWork::check_step_state(const QString& expected_text, const ResultOptions& expected_options,
                                         const QString& what)
{
    const ResultOptions now_options = result_options();
    QVERIFY2(now_options == expected_options,
             qPrintable(what + QStringLiteral(": options %1/%2/%3, not %4/%5/%6")
                                   .arg(int(now_options.use_thousands_separator))
                                   .arg(now_options.decimal_places)
                                   .arg(now_options.round_mode)
                                   .arg(int(expected_options.use_thousands_separator))
                                   .arg(expected_options.decimal_places)
                                   .arg(expected_options.round_mode)));
    QCOMPARE(action(MenuCommand::ToggleThousandsSeparator)->isChecked(), expected_options.use_thousands_separator);
    const QByteArray settings = read_settings();
    QVERIFY2(settings.contains(QByteArray("decimal_places = ") + QByteArray::number(expected_options.decimal_places)),
             qPrintable(what + QStringLiteral(": settings file")));
    QVERIFY(settings.contains(expected_options.use_thousands_separator ? "use_thousands_separator = True"
                                                                       : "use_thousands_separator = False"));
    const QStringList now = text().split(u'\n');
    const QStringList expected = expected_text.split(u'\n');
    QVERIFY2(now.size() == expected.size(), qPrintable(what + QStringLiteral(": %1 lines, not %2").arg(now.size()).arg(expected.size())));
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (now[i] != expected[i] && !completed_forms(expected[i], expected_options).contains(now[i]))
            QFAIL(qPrintable(what + QStringLiteral(": line %1 reads «%2», not «%3»").arg(i).arg(now[i], expected[i])));
    }

    // The bar, once its judging is done, totals the lines as they read.
    if (app->has_pending_recalculation())
        return;
    do
        scheduler().run_turn();
    while (app->has_pending_totals());
    const ResultFormat format = pass_options(expected_options).format;
    FigureTotals totals;
    for (const QString& line : now) {
        WorkAllowance allowance;
        totals.add(line, line_figure(line, format, allowance));
    }
    QCOMPARE(bar_text(), totals_text(totals, format));
}

void TstBackgroundWork::random_edits_undo_to_what_each_step_left_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 32") << quint32(32);
    QTest::newRow("seed 1026") << quint32(1026);
    QTest::newRow("seed 77") << quint32(77);
}

// Keys, pastes, option switches, undo and redo at random, with idle work
// run in random amounts between them: every undo and redo gives the text
// and the options of the step it goes back or on to.
void TstBackgroundWork::random_edits_undo_to_what_each_step_left()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    scheduler().hold(true);
    app->save_settings();
    const EditHistory& history = CalculatorAppTestAccess::history(*app);
    struct State {
        QString text;
        ResultOptions options;
        // The step was an option change: done again, it brings the sheet in
        // line with its options anew.
        bool option_change = false;
    };
    std::vector<State> before_steps;  // what undoing each step gives back
    std::vector<State> after_steps;  // what redoing each undone step gives
    static const QList<int> KEYS{Qt::Key_1, Qt::Key_2, Qt::Key_5, Qt::Key_0, Qt::Key_Plus, Qt::Key_Minus,
                                 Qt::Key_Asterisk, Qt::Key_Slash, Qt::Key_Period, Qt::Key_Backspace,
                                 Qt::Key_Delete, Qt::Key_Return, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                                 Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_Equal};
    auto pasted_lines = [&] {
        // Now and then more lines than the screen shows, so that work waits.
        const int count = random.bounded(10) == 0 ? 200 + random.bounded(300) : 1 + random.bounded(6);
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            const int a = random.bounded(5000);
            const int b = random.bounded(1, 300);
            switch (random.bounded(5)) {
            case 0:
                lines << QStringLiteral("%1+%2").arg(a).arg(b);
                break;
            case 1:
                lines << QStringLiteral("%1×%2=1").arg(a).arg(b);
                break;
            case 2:
                lines << QString::number(a * 7);
                break;
            case 3:
                lines << QStringLiteral("%1÷%2=%3").arg(a).arg(b).arg(double(a) / b);
                break;
            default:
                lines << QStringLiteral("note %1").arg(a);
            }
        }
        return lines.join(u'\n');
    };

    for (int step = 0; step < 250; ++step) {
        State before{text(), result_options()};
        const int steps = history.steps_to_undo();
        const int roll = random.bounded(100);
        const QString what = QStringLiteral("seed %1, action %2").arg(seed).arg(step);
        if (roll < 12) {
            if (steps == 0)
                continue;
            QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(history.steps_to_undo(), steps - 1);
            check_step_state(before_steps.back().text, before_steps.back().options, what + QStringLiteral(" (undo)"));
            if (QTest::currentTestFailed())
                return;
            before.option_change = before_steps.back().option_change;
            after_steps.push_back(before);
            before_steps.pop_back();
            continue;
        }
        if (roll < 20) {
            QTest::keyClick(area(), Qt::Key_Y, Qt::ControlModifier);
            if (after_steps.empty()) {
                // A new step ended the redo: nothing is done again.
                QVERIFY2(text() == before.text && history.steps_to_undo() == steps,
                         qPrintable(what + QStringLiteral(": a redo left after a new step")));
                continue;
            }
            if (history.steps_to_undo() == steps) {
                // Refused whole: lines it would replace read otherwise now.
                QCOMPARE(text(), before.text);
                continue;
            }
            // Done again, an option change follows with the whole sheet anew;
            // the text it had come to is what finishing that gives.
            if (after_steps.back().option_change)
                scheduler().finish_all();
            check_step_state(after_steps.back().text, after_steps.back().options, what + QStringLiteral(" (redo)"));
            if (QTest::currentTestFailed())
                return;
            before.option_change = after_steps.back().option_change;
            before_steps.push_back(before);
            after_steps.pop_back();
            continue;
        }
        if (roll < 28) {
            QGuiApplication::clipboard()->setText(pasted_lines());
            QTest::keyClick(area(), Qt::Key_V, Qt::ControlModifier);
        } else if (roll < 32) {
            action(MenuCommand::ToggleThousandsSeparator)->trigger();
            before.option_change = true;
        } else if (roll < 35) {
            static const char* const MODES[] = {"mode_round", "mode_floor", "mode_ceil"};
            set_decimal_places(random.bounded(-1, 4), MODES[random.bounded(3)]);
            before.option_change = true;
        } else if (roll < 60) {
            const int turns = random.bounded(6);
            for (int i = 0; i < turns; ++i)
                scheduler().run_turn();
            if (random.bounded(20) == 0)
                scheduler().finish_all();
            continue;
        } else {
            QTest::keyClick(area(), Qt::Key(KEYS[random.bounded(KEYS.size())]));
        }
        if (history.steps_to_undo() > steps) {
            before_steps.push_back(before);
            after_steps.clear();
        }
        QVERIFY2(history.steps_to_undo() >= steps, qPrintable(what));
    }
}

QTEST_MAIN(TstBackgroundWork)
#include "tst_background_work.moc"
