// How long the window stops answering while it does one large thing: the
// menu opened after a paste, an option switched on a long sheet (its save
// included), the sheet exported as a PDF, the whole text selected. Each
// case reports the longest stall of the event loop, which is what a user
// feels as a freeze (a frame is 16 ms), and the time until the whole job is
// done.

#include "window/app_services.h"
#include "window/calculator_app.h"
#include "window/context_menu.h"
#include "calculator_app_access.h"
#include "ui/text_area.h"
#include "ui/totals_bar.h"
#include "bench_runner.h"
#include "text_builders.h"
#include "window_bench_main.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using quillix::CalculatorApp;
using quillix::CalculatorAppTestAccess;
using quillix::MenuCommand;
using quillix::bench::iterations;
using quillix::bench::sizes;
using quillix::testing::chained_results_sheet;

// The longest time the event loop goes without coming back to its timers.
// A precise timer ticks every millisecond while the job runs; the widest
// gap between two ticks (from the start to the first, and from the last to
// the end included) is the longest a key or a paint would have waited. A
// timer rather than a clock around each event: the time between events (the
// dispatcher's own work, the window system's flush) holds a key up as well,
// and a handler that runs the event loop itself (a modal box) does not.
// The figures include the timer's own lateness, well under a millisecond.
class StallMeter {
public:
    StallMeter()
    {
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(1);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { note(); });
    }

    // Starts measuring, runs `job` from the event loop and handles events
    // until `done` holds; false when it did not within `timeout_ms`.
    bool measure(const std::function<void()>& job, const std::function<bool()>& done, int timeout_ms = 120'000)
    {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        ticks_.start();
        QTimer::singleShot(0, job);
        const QDeadlineTimer deadline(timeout_ms);
        bool finished = false;
        // Waits for events rather than spinning: a job on another thread
        // gets the processor the event loop leaves.
        while (!(finished = done()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        note();
        ticks_.stop();
        total_ = clock_.nsecsElapsed();
        return finished;
    }

    [[nodiscard]] double longest_stall_ms() const { return static_cast<double>(longest_) / 1e6; }
    [[nodiscard]] double total_ms() const { return static_cast<double>(total_) / 1e6; }

private:
    void note()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QTimer ticks_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 total_ = 0;
};

// The worst of the iterations, as the slowest is what a user remembers;
// the time of an iteration is the job's alone, what it took to set it up
// left out.
struct WorstOf {
    double stall_ms = 0;
    double total_ms = 0;

    void add(benchmark::State& state, const StallMeter& meter)
    {
        state.SetIterationTime(meter.total_ms() / 1000);
        stall_ms = std::max(stall_ms, meter.longest_stall_ms());
        total_ms = std::max(total_ms, meter.total_ms());
    }

    void report(benchmark::State& state) const
    {
        state.counters["longest_stall_ms"] = stall_ms;
        state.counters["total_ms"] = total_ms;
    }
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    [[nodiscard]] int paints() const { return paints_; }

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
};

// Handles events until `condition` holds; false when it did not in time.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 120'000)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// A window reads what earlier windows left in the home folder.
void forget_earlier_windows()
{
    const QDir home = QDir::home();
    QFile::remove(home.filePath(QStringLiteral("calculator_settings.ini")));
    QFile::remove(home.filePath(QStringLiteral("calculator_settings.ini.recovery")));
}

// The window of one case, shown; boxes are counted, not shown, as a box
// would wait for a user.
struct Window {
    explicit Window(quillix::AppServices services = {})
    {
        forget_earlier_windows();
        services.show_message = [this](QWidget*, const quillix::MessageBoxRequest&) { ++boxes; };
        app = std::make_unique<CalculatorApp>(root.get(), std::move(services));
        root->show();
    }

    ~Window()
    {
        app.reset();  // the application object goes before its window, as in main
        root.reset();
    }

    [[nodiscard]] quillix::TextArea* area() const { return CalculatorAppTestAccess::text_area(*app); }
    [[nodiscard]] QAction* action(MenuCommand command) const
    {
        return CalculatorAppTestAccess::menu(*app).action(command);
    }

    // Puts `lines` lines in and waits until every one is coloured and
    // counted: a sheet that has settled.
    bool settle_with_lines(int lines)
    {
        area()->setPlainText(chained_results_sheet(lines));
        app->process_current_line();
        return wait_until([this] {
            return !app->has_pending_colours() && !app->has_pending_recalculation() && !app->has_pending_totals();
        });
    }

    int boxes = 0;
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    std::unique_ptr<CalculatorApp> app;
};

// One iteration pastes `lines` lines with Ctrl+V into the emptied window and
// waits for the paste's repaint, then opens the menu with a right click
// while the pasted lines are still being calculated, coloured and counted.
// Measured: from the click until the menu shows.
void BM_MenuOpen(benchmark::State& state)
{
    Window window;
    if (!QTest::qWaitForWindowExposed(window.root.get())) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    quillix::TextArea* area = window.area();
    area->setFocus();
    QMenu* menu = CalculatorAppTestAccess::menu(*window.app).menu();
    const QString sheet = chained_results_sheet(static_cast<int>(state.range(0)));
    PaintCounter painted(area->viewport());
    WorstOf worst;
    for (auto _ : state) {
        area->clear();
        QGuiApplication::clipboard()->setText(sheet);
        const int paints = painted.paints();
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
        if (!wait_until([&] { return painted.paints() > paints; })) {
            state.SkipWithError("no repaint followed the paste");
            return;
        }
        StallMeter meter;
        const bool shown = meter.measure(
            [area] { QTest::mouseClick(area->viewport(), Qt::RightButton, {}, QPoint(20, 20)); },
            [menu] { return menu->isVisible(); });
        menu->hide();
        if (!shown) {
            state.SkipWithError("the menu did not open");
            return;
        }
        worst.add(state, meter);
    }
    worst.report(state);
}

// Whether the first lines of the settings file (the options, before the
// text) say `key = value`: read without the text, so that asking costs the
// event loop a few microseconds.
bool settings_say(const QString& key, const QString& value)
{
    QFile file(QDir::home().filePath(QStringLiteral("calculator_settings.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(file.read(1024)).contains(key + QStringLiteral(" = ") + value);
}

// One iteration switches the thousands separators from the menu, on and off
// in turn, on a settled sheet of `lines` lines. Measured: from the switch
// until the settings file holds the new option and every line has followed
// it (recalculated, coloured and counted).
void BM_OptionSwitch(benchmark::State& state)
{
    Window window;
    if (!QTest::qWaitForWindowExposed(window.root.get())) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    QAction* item = window.action(MenuCommand::ToggleThousandsSeparator);
    if (!window.settle_with_lines(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the sheet did not settle");
        return;
    }
    CalculatorApp& app = *window.app;
    const QString last_line = window.area()->document()->lastBlock().text();
    WorstOf worst;
    for (auto _ : state) {
        const QString wanted = item->isChecked() ? QStringLiteral("False") : QStringLiteral("True");
        StallMeter meter;
        const bool done = meter.measure([item] { item->trigger(); }, [&] {
            return settings_say(QStringLiteral("use_thousands_separator"), wanted) && !app.has_pending_recalculation()
                   && !app.has_pending_colours() && !app.has_pending_totals();
        });
        if (!done) {
            state.SkipWithError("the switch was not saved and followed");
            return;
        }
        worst.add(state, meter);
    }
    if (state.iterations() % 2 == 1 && window.area()->document()->lastBlock().text() == last_line) {
        state.SkipWithError("the last line did not follow the switch");
        return;
    }
    if (window.boxes > 0)
        state.SkipWithError("a box was shown");
    worst.report(state);
}

// One iteration exports a settled sheet of `lines` lines as a PDF. Measured:
// from the menu command until the file is there and the job has ended.
void BM_ExportPdf(benchmark::State& state)
{
    QTemporaryDir out;
    if (!out.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const QString path = out.filePath(QStringLiteral("sheet.pdf"));
    quillix::AppServices services = quillix::AppServices::platform();
    services.choose_pdf_file = [path](QWidget*, const QString&, const QString&) { return path; };
    Window window(services);
    if (!QTest::qWaitForWindowExposed(window.root.get())) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    if (!window.settle_with_lines(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the sheet did not settle");
        return;
    }
    QAction* item = window.action(MenuCommand::ExportPdf);
    WorstOf worst;
    qint64 pdf_bytes = 0;
    for (auto _ : state) {
        QFile::remove(path);
        StallMeter meter;
        const quillix::SheetExport& job = CalculatorAppTestAccess::sheet_export(*window.app);
        if (!meter.measure([item] { item->trigger(); }, [&] { return QFile::exists(path) && !job.is_running(); })) {
            state.SkipWithError("the PDF was not written");
            return;
        }
        worst.add(state, meter);
        pdf_bytes = QFile(path).size();
    }
    if (window.boxes > 0) {
        state.SkipWithError("a box was shown");
        return;
    }
    state.counters["pdf_kb"] = static_cast<double>(pdf_bytes) / 1024;
    worst.report(state);
}

// One iteration selects the whole of a settled sheet of `lines` lines with
// Ctrl+A. Measured: from the key until the text area has repainted and the
// bar shows the selection's totals.
void BM_SelectAll(benchmark::State& state)
{
    Window window;
    if (!QTest::qWaitForWindowExposed(window.root.get())) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    const int lines = static_cast<int>(state.range(0));
    if (!window.settle_with_lines(lines)) {
        state.SkipWithError("the sheet did not settle");
        return;
    }
    quillix::TextArea* area = window.area();
    area->setFocus();
    const quillix::TotalsBar* bar = CalculatorAppTestAccess::totals_bar(*window.app);
    const QString selected = QStringLiteral("选中 %1 行").arg(lines);
    PaintCounter painted(area->viewport());
    WorstOf worst;
    for (auto _ : state) {
        const int paints = painted.paints();
        StallMeter meter;
        const bool done = meter.measure([area] { QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier); }, [&] {
            return painted.paints() > paints && QString(bar->text()).remove(u',').startsWith(selected) && bar->text().contains(QStringLiteral("计数"));
        });
        if (!done || area->textCursor().selectedText().size() + 1 != area->document()->characterCount()) {
            state.SkipWithError("the whole text was not selected and totalled");
            return;
        }
        worst.add(state, meter);
        QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
        if (!wait_until([&] { return !QString(bar->text()).remove(u',').startsWith(selected); })) {
            state.SkipWithError("the selection did not end");
            return;
        }
    }
    worst.report(state);
}

BENCHMARK(BM_MenuOpen)->Apply(sizes<1000, 100'000>)->Unit(benchmark::kMillisecond)->UseManualTime()->Apply(iterations<3>);
BENCHMARK(BM_OptionSwitch)
    ->Apply(sizes<1000, 100'000>)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(iterations<4>);
BENCHMARK(BM_ExportPdf)
    ->Apply(sizes<100, 20'000, 100'000>)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(iterations<2>);
BENCHMARK(BM_SelectAll)->Apply(sizes<1000, 100'000>)->Unit(benchmark::kMillisecond)->UseManualTime()->Apply(iterations<5>);

}  // namespace

int main(int argc, char** argv)
{
    return quillix::bench::run_window_benchmarks(argc, argv);
}
