// The window as a user feels it: the time from a typed digit to the
// repainted text area, in documents of growing length, the time from
// construction to the first painted window beside a bare Qt window with a
// text area, and what keeping the text in the recovery file costs.

#include "window/calculator_app.h"
#include "window/context_menu.h"
#include "window/options_controller.h"
#include "store/recovery_file.h"
#include "store/stored_text_capacity.h"
#include "sheet/text_mirror.h"
#include "arith/result_format.h"
#include "calculator_app_access.h"
#include "ui/color_tags.h"
#include "ui/text_area.h"
#include "ui/totals_bar.h"
#include "bench_runner.h"
#include "window_bench_main.h"
#include "text_builders.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextOption>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using quillix::CalculatorApp;
using quillix::bench::iterations;
using quillix::bench::repetitions;
using quillix::bench::sizes;
using quillix::testing::chained_results_sheet;
using quillix::testing::line_of_size;

// Counts the paint events a widget receives, so that a benchmark can wait
// for the repaint that an event caused rather than for a fixed time.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }

    // Handles events until a paint arrives after the last call; false when
    // none came within the deadline.
    bool wait_for_paint()
    {
        const QDeadlineTimer deadline(5000);
        while (paints_ == seen_ && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const bool painted = paints_ != seen_;
        seen_ = paints_;
        return painted;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    QWidget* widget_;
    int paints_ = 0;
    int seen_ = 0;
};

// Deferred deletes and the events of a closed window are dealt with before
// the next measurement starts.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A window and its text area, shown, holding `lines` lines of the sample
// document, with the cursor in front of the first "=" of the middle line
// (rounded down to one of the first sample's, so every size edits the same
// chain) and that line on screen.
template <typename Editor>
QTextBlock place_cursor_in_middle_chain(Editor* editor)
{
    const int middle = editor->document()->blockCount() / 2;
    const QTextBlock line = editor->document()->findBlockByNumber(middle - middle % 4);
    QTextCursor cursor(line);
    cursor.setPosition(line.position() + static_cast<int>(line.text().indexOf(u'=')));
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    return line;
}

// Types a digit and removes it with BackSpace, in turn, timing each key from
// press to repaint; the document keeps its size.
template <typename Editor>
void time_typing(benchmark::State& state, Editor* editor, PaintWatcher& watcher)
{
    bool typed = false;
    for (auto _ : state) {
        QTest::keyClick(editor, typed ? Qt::Key_Backspace : Qt::Key_7);
        typed = !typed;
        if (!watcher.wait_for_paint()) {
            state.SkipWithError("no repaint followed the keystroke");
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(editor->document()->blockCount());
}

// A window reads what earlier windows left in the home folder: the
// settings file holds the text of the last option change saved, and a
// window dropped without closing leaves its recovery file, as a crash does.
// Either would bring an earlier benchmark's text into the next window.
void forget_earlier_windows()
{
    const QDir home = QDir::home();
    QFile::remove(home.filePath(QStringLiteral("calculator_settings.ini")));
    QFile::remove(home.filePath(QStringLiteral("calculator_settings.ini.recovery")));
}

// With or without the undo history, to weigh what keeping it costs a key.
enum class History { Kept, Off };
// With or without the totals bar, to weigh what counting the lines costs.
enum class Totals { Shown, Hidden };

// One iteration is one key press and release: a digit typed in front of the
// middle line's first "=", then its removal with BackSpace, in turn, so the
// document keeps its size. Both releases run a pass that rewrites the chain.
void time_keystroke(benchmark::State& state, History history, Totals totals = Totals::Shown)
{
    forget_earlier_windows();
    QWidget root;
    CalculatorApp app(&root);
    if (history == History::Off)
        quillix::CalculatorAppTestAccess::stop_history(app);
    if (totals == Totals::Hidden)
        quillix::CalculatorAppTestAccess::menu(app).action(quillix::MenuCommand::ToggleShowTotals)->trigger();
    quillix::TextArea* text_area = quillix::CalculatorAppTestAccess::text_area(app);
    text_area->setPlainText(chained_results_sheet(static_cast<int>(state.range(0))));
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    PaintWatcher watcher(text_area->viewport());
    const QTextBlock line = place_cursor_in_middle_chain(text_area);
    const QString chain = line.text();

    // The first pass colours the whole text that arrived without one; that
    // happens once per document and is not what a keystroke costs, so it is
    // reported on its own. A typed and removed digit then leaves the line as
    // every later pass finds it.
    QElapsedTimer first_pass;
    first_pass.start();
    app.process_current_line();
    // Lines off screen are coloured in idle time: the pass itself is what
    // holds up the next key; the paint may come after the idle chunks.
    state.counters["first_pass_ms"] = static_cast<double>(first_pass.nsecsElapsed()) / 1e6;
    watcher.wait_for_paint();
    state.counters["first_paint_ms"] = static_cast<double>(first_pass.nsecsElapsed()) / 1e6;
    // The keystrokes are timed once the lines off screen are coloured too.
    while (app.has_pending_colours())
        QCoreApplication::processEvents();
    state.counters["all_coloured_ms"] = static_cast<double>(first_pass.nsecsElapsed()) / 1e6;
    // And once every line is counted in the totals: that too happens once.
    while (app.has_pending_totals())
        QCoreApplication::processEvents();
    state.counters["all_counted_ms"] = static_cast<double>(first_pass.nsecsElapsed()) / 1e6;
    if (!text_area->viewport()->rect().contains(text_area->cursorRect())) {
        state.SkipWithError("the edited line is not on screen");
        return;
    }
    QTest::keyClick(text_area, Qt::Key_7);
    watcher.wait_for_paint();
    const bool recomputed = line.text() != QString(chain).insert(chain.indexOf(u'='), u'7');
    QTest::keyClick(text_area, Qt::Key_Backspace);
    watcher.wait_for_paint();
    if (!recomputed || line.text() != chain) {
        state.SkipWithError("the typed digit did not recompute the chain");
        return;
    }
    time_typing(state, text_area, watcher);
}

void BM_Keystroke(benchmark::State& state)
{
    time_keystroke(state, History::Kept);
}

// The gap between BM_Keystroke and this is what the undo history costs.
void BM_KeystrokeWithoutHistory(benchmark::State& state)
{
    time_keystroke(state, History::Off);
}

// The gap between BM_Keystroke and this is what the totals bar costs.
void BM_KeystrokeWithoutTotals(benchmark::State& state)
{
    time_keystroke(state, History::Kept, Totals::Hidden);
}

// The totals bar after Ctrl+A over a counted sheet: from the key to the
// bar's new text, the sum of every line of the selection.
void BM_SelectAllTotals(benchmark::State& state)
{
    forget_earlier_windows();
    QWidget root;
    CalculatorApp app(&root);
    quillix::TextArea* text_area = quillix::CalculatorAppTestAccess::text_area(app);
    const quillix::TotalsBar* bar = quillix::CalculatorAppTestAccess::totals_bar(app);
    const int lines = static_cast<int>(state.range(0));
    text_area->setPlainText(chained_results_sheet(lines));
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    QElapsedTimer counting;
    counting.start();
    QCoreApplication::processEvents();
    while (app.has_pending_totals())
        QCoreApplication::processEvents();
    state.counters["all_counted_ms"] = static_cast<double>(counting.nsecsElapsed()) / 1e6;
    // Counts are grouped, as separators are on.
    const QString count = quillix::_add_thousands_sep(QString::number(lines));
    const QString selected = QStringLiteral("选中 %1 行").arg(count);
    // The bar shows the selection's figures, not that it is still counting.
    auto shows_selection = [&] {
        return bar->text().startsWith(selected) && bar->text().contains(QStringLiteral("计数 %1").arg(count));
    };
    if (bar->text().contains(QStringLiteral("正在合计"))) {
        state.SkipWithError("the bar was still counting after every line was judged");
        return;
    }
    for (auto _ : state) {
        QTest::keyClick(text_area, Qt::Key_A, Qt::ControlModifier);
        const QDeadlineTimer deadline(5000);
        while (!shows_selection() && !deadline.hasExpired())
            QCoreApplication::processEvents();
        if (!shows_selection()) {
            state.SkipWithError("the bar did not show the selection's totals");
            break;
        }
        state.PauseTiming();
        QTest::keyClick(text_area, Qt::Key_End, Qt::ControlModifier);
        const QDeadlineTimer cleared(5000);
        while (bar->text().startsWith(selected) && !cleared.hasExpired())
            QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The resident memory of the process, in MB.
double resident_mb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// One iteration types 1,000 keys into a sheet of `lines` lines, a digit in
// front of the middle line's first "=" and its removal in turn, each key and
// its pass a step of the undo history. Counter: what the process grew by
// over the keys.
void BM_KeysIntoHistory(benchmark::State& state)
{
    forget_earlier_windows();
    QWidget root;
    CalculatorApp app(&root);
    quillix::TextArea* text_area = quillix::CalculatorAppTestAccess::text_area(app);
    text_area->setPlainText(chained_results_sheet(static_cast<int>(state.range(0))));
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    place_cursor_in_middle_chain(text_area);
    app.process_current_line();
    while (app.has_pending_colours())
        QCoreApplication::processEvents();
    constexpr int KEYS = 1000;
    double grown_mb = 0;
    for (auto _ : state) {
        quillix::CalculatorAppTestAccess::forget_history(app);
        QCoreApplication::processEvents();
        const double before_mb = resident_mb();
        for (int i = 0; i < KEYS; ++i)
            QTest::keyClick(text_area, i % 2 == 0 ? Qt::Key_7 : Qt::Key_Backspace);
        QCoreApplication::processEvents();
        grown_mb = resident_mb() - before_mb;
        // The last key's step stays open until the next action begins.
        if (quillix::CalculatorAppTestAccess::history(app).steps() != KEYS - 1) {
            state.SkipWithError("the keys did not make one step each");
            return;
        }
    }
    state.counters["rss_growth_mb"] = grown_mb;
}

// What a bare editor holds: the sample text alone, or the same text in the
// calculator's colours.
enum class BareText { Plain, Coloured };

// The same document, keys and paint wait on a bare editor configured like the
// calculator's text area (wrap anywhere, no undo, no scroll bars, the same
// font and frame): what the toolkit alone costs a keystroke.
QPlainTextEdit* configured_bare_editor(QWidget& root)
{
    root.resize(600, 400);
    auto* frame_layout = new QVBoxLayout(&root);
    frame_layout->setContentsMargins(5, 5, 5, 5);
    root.setFont(QFont(QStringLiteral("Arial"), 20));
    auto* editor = new QPlainTextEdit(&root);
    frame_layout->addWidget(editor);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setWordWrapMode(QTextOption::WrapAnywhere);
    editor->setUndoRedoEnabled(false);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return editor;
}

void time_bare_editor(benchmark::State& state, BareText text)
{
    QWidget root;
    QPlainTextEdit* editor = configured_bare_editor(root);
    editor->setPlainText(chained_results_sheet(static_cast<int>(state.range(0))));
    if (text == BareText::Coloured) {
        // Coloured once and left alone: the keys then pay what Qt asks for
        // laying out and drawing a line in its runs of colour, and nothing
        // recolours the line they change.
        quillix::ColorTagger colours(editor->document(), quillix::tag_colors_of(quillix::AppOptions(), Qt::black));
        colours.apply_color_tags();
        while (colours.has_pending_lines())
            QCoreApplication::processEvents();
    }
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    editor->setFocus();
    PaintWatcher watcher(editor->viewport());
    const QTextBlock line = place_cursor_in_middle_chain(editor);
    int colour_runs = 0;
    for (auto run = line.begin(); run != line.end(); ++run)
        ++colour_runs;
    if ((text == BareText::Coloured) != (colour_runs > 1)) {
        state.SkipWithError("the edited line is not coloured as asked");
        return;
    }
    QTest::keyClick(editor, Qt::Key_7);
    watcher.wait_for_paint();
    QTest::keyClick(editor, Qt::Key_Backspace);
    watcher.wait_for_paint();
    time_typing(state, editor, watcher);
    state.counters["colour_runs"] = colour_runs;
}

void BM_KeystrokeBare(benchmark::State& state)
{
    time_bare_editor(state, BareText::Plain);
}

// The gap between this and BM_KeystrokeBare is what the colours cost Qt on
// every key; the gap between BM_Keystroke and this is the calculator's own.
void BM_KeystrokeBareColoured(benchmark::State& state)
{
    time_bare_editor(state, BareText::Coloured);
}

// One iteration is one switch of the thousands separators from the menu,
// on and off in turn: the time until the switch returns (the settings
// written, the lines it renders at once, the cursor's pass). Counters: the
// longest the event loop is then held up while the rest of the sheet
// follows in idle time, and the time until every line has followed.
void BM_OptionChange(benchmark::State& state)
{
    forget_earlier_windows();
    QWidget root;
    CalculatorApp app(&root);  // with no settings file left, the separators start on
    quillix::TextArea* text_area = quillix::CalculatorAppTestAccess::text_area(app);
    text_area->setPlainText(chained_results_sheet(static_cast<int>(state.range(0))));
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    app.process_current_line();
    while (app.has_pending_colours())
        QCoreApplication::processEvents();

    const QString before = text_area->document()->lastBlock().text();
    double longest_stall_ms = 0;
    double all_done_ms = 0;
    for (auto _ : state) {
        QElapsedTimer total;
        total.start();
        quillix::CalculatorAppTestAccess::menu(app).action(quillix::MenuCommand::ToggleThousandsSeparator)->trigger();
        state.PauseTiming();
        while (app.has_pending_recalculation() || app.has_pending_colours()) {
            QElapsedTimer stall;
            stall.start();
            QCoreApplication::processEvents();
            longest_stall_ms = std::max(longest_stall_ms, static_cast<double>(stall.nsecsElapsed()) / 1e6);
        }
        all_done_ms = std::max(all_done_ms, static_cast<double>(total.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    if (text_area->document()->lastBlock().text() == before && state.iterations() % 2 == 1) {
        state.SkipWithError("the last line did not follow the switch");
        return;
    }
    state.counters["longest_stall_ms"] = longest_stall_ms;
    state.counters["all_done_ms"] = all_done_ms;
}

// `sheet` pasted with Ctrl+V into the empty window, then a "1" typed at the
// end of its last line, whose pass must turn that line into `last_line`.
// The iteration time is that key, from press to repaint, with the pasted
// lines off screen still waiting for their colours; the paste (its pass and
// first paint included) and the longest the event loop is held up while the
// remaining lines are coloured are reported as counters, the worst of the
// iterations, as the slowest is what a user would feel.
void paste_then_key(benchmark::State& state, const QString& sheet, const QString& last_line)
{
    forget_earlier_windows();
    QWidget root;
    CalculatorApp app(&root);
    // Results are checked as plain digits: the separators are switched off
    // from the menu.
    quillix::CalculatorAppTestAccess::menu(app).action(quillix::MenuCommand::ToggleThousandsSeparator)->trigger();
    quillix::TextArea* text_area = quillix::CalculatorAppTestAccess::text_area(app);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    text_area->setFocus();
    PaintWatcher watcher(text_area->viewport());

    double paste_ms = 0;
    double longest_stall_ms = 0;
    double all_coloured_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        text_area->clear();
        QGuiApplication::clipboard()->setText(sheet);
        QElapsedTimer paste;
        paste.start();
        QTest::keyClick(text_area, Qt::Key_V, Qt::ControlModifier);
        watcher.wait_for_paint();
        paste_ms = std::max(paste_ms, static_cast<double>(paste.nsecsElapsed()) / 1e6);
        state.ResumeTiming();

        QTest::keyClick(text_area, Qt::Key_1);
        const bool painted = watcher.wait_for_paint();

        state.PauseTiming();
        if (!painted || text_area->document()->lastBlock().text() != last_line) {
            state.SkipWithError("the key after the paste was not calculated and shown");
            break;
        }
        QElapsedTimer colouring;
        colouring.start();
        while (app.has_pending_colours()) {
            QElapsedTimer stall;
            stall.start();
            QCoreApplication::processEvents();
            longest_stall_ms = std::max(longest_stall_ms, static_cast<double>(stall.nsecsElapsed()) / 1e6);
        }
        all_coloured_ms = std::max(all_coloured_ms, static_cast<double>(colouring.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    state.counters["paste_ms"] = paste_ms;
    state.counters["longest_stall_ms"] = longest_stall_ms;
    state.counters["all_coloured_ms"] = all_coloured_ms;
}

// 100,000 lines of results and chains, the last one "7×6".
void BM_PasteThenKey_ManyLines(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    paste_then_key(state, chained_results_sheet(lines - 1) + QStringLiteral("\n7×6"), QStringLiteral("7×61=427"));
}

// A sum of ones of at least `chars` characters.
QString sum_of_ones(qsizetype chars)
{
    return line_of_size(QStringLiteral("1"), chars);
}

// 1,000 such sums, one a line: a megabyte in lines short enough to be
// coloured when `chars` is about 1,000.
QString wide_sheet(qsizetype chars)
{
    return QStringList(1000, sum_of_ones(chars)).join(u'\n');
}

// A sum of ones once a "1" is typed at its end: its last term is 11, and the
// pass writes the total behind it.
QString with_one_typed(const QString& sum)
{
    const qsizetype ones = sum.size() / 2 + 1;
    return sum + u'1' + u'=' + QString::number(ones + 10);
}

void BM_PasteThenKey_WideLines(benchmark::State& state)
{
    paste_then_key(state, wide_sheet(state.range(0)), with_one_typed(sum_of_ones(state.range(0))));
}

// One line of a megabyte: the pass over the whole line and Qt's layout of a
// line that long (shown without colours).
void BM_PasteThenKey_OneLongLine(benchmark::State& state)
{
    const QString line = sum_of_ones(state.range(0));
    paste_then_key(state, line, with_one_typed(line));
}

// Builds the window and puts `text` into its text area before showing it,
// as text restored at start-up is.
struct QuillixWindow {
    explicit QuillixWindow(const QString& text)
        : root(std::make_unique<QWidget>()), app(std::make_unique<CalculatorApp>(root.get()))
    {
        if (!text.isEmpty())
            quillix::CalculatorAppTestAccess::text_area(*app)->setPlainText(text);
    }

    ~QuillixWindow()
    {
        app.reset();  // the application object goes before its window, as in main
        root.reset();
    }

    QWidget* window() const { return root.get(); }
    QWidget* viewport() const { return quillix::CalculatorAppTestAccess::text_area(*app)->viewport(); }

    std::unique_ptr<QWidget> root;
    std::unique_ptr<CalculatorApp> app;
};

// The same window size with a default editor in a layout and nothing else.
struct BareWindow {
    explicit BareWindow(const QString& text) : root(std::make_unique<QWidget>())
    {
        root->resize(600, 400);
        auto* layout = new QVBoxLayout(root.get());
        editor = new QPlainTextEdit(root.get());
        layout->addWidget(editor);
        if (!text.isEmpty())
            editor->setPlainText(text);
    }

    QWidget* window() const { return root.get(); }
    QWidget* viewport() const { return editor->viewport(); }

    std::unique_ptr<QWidget> root;
    QPlainTextEdit* editor = nullptr;
};

// Times construction, show and everything up to the text area's first paint;
// the building of the text and the destruction of the window are not timed.
template <typename Window>
void time_startup(benchmark::State& state)
{
    const QString text = chained_results_sheet(static_cast<int>(state.range(0)));
    // The first window of its kind loads the fonts and plugins that every
    // later one finds ready; that is left out of all iterations alike.
    forget_earlier_windows();
    {
        Window warm_up(text);
        PaintWatcher watcher(warm_up.viewport());
        warm_up.window()->show();
        watcher.wait_for_paint();
    }
    settle();
    for (auto _ : state) {
        forget_earlier_windows();
        const auto start = std::chrono::steady_clock::now();
        auto window = std::make_unique<Window>(text);
        PaintWatcher watcher(window->viewport());
        window->window()->show();
        const bool painted = watcher.wait_for_paint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        window.reset();
        settle();
        if (!painted) {
            state.SkipWithError("the text area was never painted");
            break;
        }
    }
}

void BM_Startup_Quillix(benchmark::State& state)
{
    time_startup<QuillixWindow>(state);
}

void BM_Startup_BareWindow(benchmark::State& state)
{
    time_startup<BareWindow>(state);
}

// The same pastes into an editor configured like the calculator's text area:
// what Qt's own insertion and layout of the text cost, beside paste_ms above.
// (A default editor wraps at word boundaries and spent over a minute laying
// out the megabyte line, which measured nothing of the calculator.)
void paste_into_bare_window(benchmark::State& state, const QString& sheet)
{
    QWidget root;
    QPlainTextEdit* editor = configured_bare_editor(root);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    editor->setFocus();
    PaintWatcher watcher(editor->viewport());
    for (auto _ : state) {
        state.PauseTiming();
        editor->clear();
        QGuiApplication::clipboard()->setText(sheet);
        state.ResumeTiming();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        watcher.wait_for_paint();
    }
}

void BM_PasteBare_ManyLines(benchmark::State& state)
{
    paste_into_bare_window(state, chained_results_sheet(static_cast<int>(state.range(0))));
}

void BM_PasteBare_WideLines(benchmark::State& state)
{
    paste_into_bare_window(state, wide_sheet(state.range(0)));
}

void BM_PasteBare_OneLongLine(benchmark::State& state)
{
    paste_into_bare_window(state, sum_of_ones(state.range(0)));
}

// One iteration scrolls a sheet to its end and back to its top, both drawn
// before the event loop runs, then lets it run. The lines that left the
// screen give up their shaped glyphs, laid out once more; those back on
// screen must be spared, or each is laid out and shaped afresh for nothing.
// Counters: the lines on screen, and how many of them were laid out again.
void BM_ScrollAwayAndBack(benchmark::State& state)
{
    QWidget root;
    root.resize(600, 400);
    auto* layout = new QVBoxLayout(&root);
    auto* area = new quillix::TextArea(&root);
    layout->addWidget(area);
    area->setPlainText(chained_results_sheet(static_cast<int>(state.range(0))));
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    QScrollBar* scroll = area->verticalScrollBar();
    // A line laid out again without its glyphs is reported by the layout.
    QList<int> relaid;
    QObject::connect(area->document()->documentLayout(), &QAbstractTextDocumentLayout::updateBlock, area,
                     [&relaid](const QTextBlock& block) { relaid.append(block.position()); });
    int on_screen = 0;
    int relaid_on_screen = 0;
    for (auto _ : state) {
        scroll->setValue(scroll->maximum());
        area->viewport()->repaint();
        scroll->setValue(0);
        area->viewport()->repaint();
        relaid.clear();
        QCoreApplication::processEvents();
        on_screen = 0;
        int end_of_screen = 0;
        const int bottom = area->viewport()->height();
        for (QTextBlock block = area->cursorForPosition(QPoint(0, 0)).block();
             block.isValid() && area->cursorRect(QTextCursor(block)).top() < bottom; block = block.next()) {
            ++on_screen;
            end_of_screen = block.position() + block.length();
        }
        relaid_on_screen = static_cast<int>(
            std::count_if(relaid.begin(), relaid.end(), [end_of_screen](int position) { return position < end_of_screen; }));
    }
    state.counters["on_screen"] = on_screen;
    state.counters["relaid_on_screen"] = relaid_on_screen;
    if (relaid_on_screen != 0)
        state.SkipWithError("lines back on screen gave up their shaped glyphs");
}

// An argument of LARGEST_ALLOWED stands for the largest paste the calculator
// lets in: exactly as much text as its files can keep.
constexpr std::int64_t LARGEST_ALLOWED = std::numeric_limits<int>::max();

// The sample lines up to `megabytes` MB of text, or for LARGEST_ALLOWED the
// sample lines and a last line of letters (which the pass after the paste
// leaves as they are) that bring it to exactly the most text the files keep,
// in bytes of UTF-8.
QString sheet_of_megabytes(std::int64_t megabytes)
{
    const QString line = chained_results_sheet(4);
    const qint64 bytes = megabytes == LARGEST_ALLOWED ? quillix::stored_text_capacity(quillix::AppOptions())
                                                       : megabytes * 1024 * 1024;
    const qint64 block_bytes = quillix::utf8_size(line) + 1;
    QString sheet = chained_results_sheet(static_cast<int>(bytes / block_bytes * 4));
    if (megabytes != LARGEST_ALLOWED)
        return sheet;
    const qint64 rest = bytes - quillix::utf8_size(sheet);
    if (rest > 1)
        sheet += u'\n' + QString(rest - 1, u'x');
    return sheet;
}

// One iteration is one paste with Ctrl+V of `megabytes` MB of sample lines
// into the emptied `editor`, from the press to the repaint the paste causes.
// Counter rss_mb: what the process grew by over the first paste; text_mb:
// the size of the paste in UTF-8.
void time_large_paste(benchmark::State& state, QPlainTextEdit* editor)
{
    const QString sheet = sheet_of_megabytes(state.range(0));
    editor->setFocus();
    PaintWatcher watcher(editor->viewport());
    double grown_mb = -1;
    for (auto _ : state) {
        state.PauseTiming();
        editor->clear();
        QGuiApplication::clipboard()->setText(sheet);
        settle();
        const double before_mb = resident_mb();
        state.ResumeTiming();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        const bool painted = watcher.wait_for_paint();
        state.PauseTiming();
        if (editor->document()->characterCount() != sheet.size() + 1) {
            state.SkipWithError("the paste did not arrive whole");
            break;
        }
        if (!painted) {
            state.SkipWithError("no repaint followed the paste");
            break;
        }
        if (grown_mb < 0)
            grown_mb = resident_mb() - before_mb;
        state.ResumeTiming();
    }
    state.counters["rss_mb"] = grown_mb;
    state.counters["text_mb"] = static_cast<double>(quillix::utf8_size(sheet)) / (1024 * 1024);
    editor->clear();
}

// Boxes are counted, not shown: a box would wait for a user.
quillix::AppServices counting_services(int& boxes)
{
    quillix::AppServices services;
    services.show_message = [&boxes](QWidget*, const quillix::MessageBoxRequest&) { ++boxes; };
    return services;
}

void BM_PasteLarge_Quillix(benchmark::State& state)
{
    forget_earlier_windows();
    int boxes = 0;
    QWidget root;
    CalculatorApp app(&root, counting_services(boxes));
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    time_large_paste(state, quillix::CalculatorAppTestAccess::text_area(app));
    if (boxes > 0)
        state.SkipWithError("the paste was refused");
}

// The same paste into an editor configured like the calculator's text area.
void BM_PasteLarge_Bare(benchmark::State& state)
{
    QWidget root;
    QPlainTextEdit* editor = configured_bare_editor(root);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    time_large_paste(state, editor);
}

// One iteration is a paste with Ctrl+V of 50 MB of sample lines, more than
// the files keep, from the press until it has been refused.
void BM_PasteRefused_Quillix(benchmark::State& state)
{
    forget_earlier_windows();
    int boxes = 0;
    QWidget root;
    CalculatorApp app(&root, counting_services(boxes));
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    quillix::TextArea* text_area = quillix::CalculatorAppTestAccess::text_area(app);
    text_area->setFocus();
    QGuiApplication::clipboard()->setText(sheet_of_megabytes(state.range(0)));
    settle();
    for (auto _ : state)
        QTest::keyClick(text_area, Qt::Key_V, Qt::ControlModifier);
    if (boxes != static_cast<int>(state.iterations()) || !text_area->document()->isEmpty())
        state.SkipWithError("the paste was not refused");
}

// One iteration is one write of the recovery file holding `lines` lines of
// results, as the writer thread does it once typing has paused: the text
// joined and written. The counter snapshot_ms is the part the main thread
// pays before that write, the longest of a few: the text taken, after a key
// on one line, from the copy the window keeps beside its coloured document.
void BM_RecoveryWrite(benchmark::State& state)
{
    const QString text = chained_results_sheet(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini.recovery"));

    QPlainTextEdit editor;
    QTextDocument* document = editor.document();
    quillix::ColorTagger colours(document, quillix::tag_colors_of(quillix::AppOptions(), Qt::black));
    quillix::TextMirror mirror(document);
    QObject::connect(document, &QTextDocument::contentsChange, &mirror, [&](int position, int, int added) {
        if (!colours.is_formatting())
            mirror.follow(position, added);
    });
    editor.setPlainText(text);
    colours.apply_color_tags();
    while (colours.has_pending_lines())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    constexpr int SNAPSHOTS = 7;
    double longest_snapshot_ms = 0;
    quillix::TextSnapshot snapshot = mirror.snapshot();
    const QTextBlock middle = document->findBlockByNumber(document->blockCount() / 2);
    for (int i = 0; i < SNAPSHOTS; ++i) {
        QTextCursor key(middle);
        if (i % 2 == 0)
            key.insertText(QStringLiteral("7"));
        else
            key.deleteChar();
        QElapsedTimer timer;
        timer.start();
        snapshot = mirror.snapshot();
        longest_snapshot_ms = std::max(longest_snapshot_ms, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    if (snapshot.text() != QString(text).insert(middle.position(), u'7') || mirror.resynchronisations() != 0) {
        state.SkipWithError("the snapshot differs from the text");
        return;
    }

    for (auto _ : state) {
        if (quillix::write_recovery_file(path, snapshot.text())) {
            state.SkipWithError("the recovery file was not written");
            break;
        }
    }
    state.counters["snapshot_ms"] = longest_snapshot_ms;
    state.counters["file_kb"] = static_cast<double>(QFileInfo(path).size()) / 1024;
}

// Medians of several runs: a shared machine's occasional stall shows in the
// mean, not in the median.
constexpr int REPETITIONS = 9;

// The three document sizes, each the median of several runs.
void document_sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Apply(sizes<100, 10'000, 100'000>)
        ->UseRealTime()
        ->Apply(repetitions<REPETITIONS>)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Keystroke)->Apply(document_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeWithoutHistory)->Apply(document_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeWithoutTotals)->Apply(document_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectAllTotals)->Apply(sizes<1000, 100'000>)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(iterations<20>);
BENCHMARK(BM_KeystrokeBare)->Apply(document_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeBareColoured)->Apply(document_sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecoveryWrite)->Apply(document_sizes)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_OptionChange)
    ->Apply(sizes<1000, 100'000>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(iterations<3>);

BENCHMARK(BM_PasteThenKey_ManyLines)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(iterations<5>);
BENCHMARK(BM_PasteThenKey_WideLines)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(iterations<5>);
BENCHMARK(BM_PasteThenKey_OneLongLine)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(iterations<3>);
BENCHMARK(BM_PasteBare_ManyLines)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(iterations<5>);
BENCHMARK(BM_PasteBare_WideLines)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(iterations<5>);
BENCHMARK(BM_PasteBare_OneLongLine)
    ->Arg(1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(iterations<3>);

BENCHMARK(BM_KeysIntoHistory)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(iterations<1>);
BENCHMARK(BM_ScrollAwayAndBack)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(iterations<20>);
BENCHMARK(BM_PasteLarge_Quillix)
    ->Apply(sizes<10, LARGEST_ALLOWED>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(iterations<3>);
BENCHMARK(BM_PasteLarge_Bare)
    ->Apply(sizes<10, LARGEST_ALLOWED>)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(iterations<3>);
BENCHMARK(BM_PasteRefused_Quillix)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(iterations<5>);

BENCHMARK(BM_Startup_Quillix)
    ->Apply(sizes<0, 100'000>)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(repetitions<REPETITIONS>)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_Startup_BareWindow)
    ->Apply(sizes<0, 100'000>)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(repetitions<REPETITIONS>)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    // The keystroke figures are read as ratios of benchmarks run one after
    // another on a shared machine; run in turn, one of them could take all
    // of a slow spell. Repetitions are interleaved unless the caller says;
    // a smoke run only checks the cases and keeps their order, so that a
    // failure comes back on the next run.
    std::vector<char*> arguments(argv, argv + argc);
    const bool interleaving_chosen = std::any_of(arguments.begin(), arguments.end(), [](const char* argument) {
        return std::string_view(argument).starts_with("--benchmark_enable_random_interleaving");
    });
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleaving_chosen && !quillix::bench::smoke_run())
        arguments.insert(arguments.begin() + 1, interleave);
    return quillix::bench::run_window_benchmarks(static_cast<int>(arguments.size()), arguments.data());
}
