// Recolouring after one typed character, in documents of growing length:
// the time per call must stay the same, since only the edited line is
// recoloured.

#include "ui/color_tags.h"
#include "bench_runner.h"
#include "text_builders.h"

#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using quillix::ColorTagger;

// Lines of the kinds the calculator holds: chains of results, grouped
// numbers, a function call.
QString document_text(int lines)
{
    static const QStringList SAMPLES = {
        QStringLiteral("1,234.5×3=3,703.5+17=3,720.5"),
        QStringLiteral("12+3=15"),
        QStringLiteral("sqrt(16)=4"),
        QStringLiteral("1÷100000=1e-05"),
    };
    return quillix::testing::sheet_of(SAMPLES, lines);
}

// Types `typed` into the middle line and takes it out again, so the
// document stays the same across iterations; only the recolouring after
// each edit is timed (by hand: pausing the timer costs more than a call).
void time_one_character_edits(benchmark::State& state, const QString& typed)
{
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    // The text area's own layout, which lays out a changed line at once.
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    document.setPlainText(document_text(static_cast<int>(state.range(0))));
    // What the colours are does not change what colouring costs.
    ColorTagger tagger(&document, {QColor(Qt::blue), QColor(Qt::red), QColor(Qt::green)});
    tagger.apply_color_tags();

    // Edits go into a "12+3=15" line in the middle while a wider line is
    // laid out, as in a text area showing its first lines: when the widest
    // line laid out so far shrinks, Qt's plain-text layout measures every
    // line again, work of its own that would swamp the figures.
    document.documentLayout()->blockBoundingRect(document.firstBlock());
    const int line = document.blockCount() / 2 / 4 * 4 + 1;
    const int position = document.findBlockByNumber(line).position() + 1;
    QTextCursor cursor(&document);
    bool inserted = false;
    for (auto _ : state) {
        cursor.setPosition(position);
        if (inserted)
            cursor.deleteChar();
        else
            cursor.insertText(typed);
        inserted = !inserted;
        const auto start = std::chrono::steady_clock::now();
        tagger.apply_color_tags();
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

// A digit typed into "12" takes its neighbour's colour, which is already right.
void BM_ApplyColorTags_TypedDigit(benchmark::State& state)
{
    time_one_character_edits(state, QStringLiteral("7"));
}

// An operator typed into "12" splits the number: the line's colours change.
void BM_ApplyColorTags_TypedOperator(benchmark::State& state)
{
    time_one_character_edits(state, QStringLiteral("+"));
}

BENCHMARK(BM_ApplyColorTags_TypedDigit)
    ->Apply(quillix::bench::sizes<100, 10'000, 100'000>)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyColorTags_TypedOperator)
    ->Apply(quillix::bench::sizes<100, 10'000, 100'000>)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // QTextDocument lays out text with fonts, which need a GUI application;
    // the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return quillix::bench::run_benchmarks(argc, argv);
}
