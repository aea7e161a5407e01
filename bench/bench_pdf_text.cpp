// What correcting a PDF's text layer adds to writing it: the pages of a
// sheet painted into a PDF, and the glyph names of that PDF corrected to the
// characters drawn, timed in the same run so that their ratio holds on a
// noisy machine.

#include "ui/pdf_text_map.h"
#include "ui/sheet_print.h"
#include "bench_runner.h"
#include "text_builders.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

using quillix::PaperSheet;

// A ledger with Chinese text, as the CJK fonts' look-alikes need.
PaperSheet ledger(int lines)
{
    static const QStringList SAMPLES = {
        QStringLiteral("办公用品 第1页"),
        QStringLiteral("1,234.5×3=3,703.5"),
        QStringLiteral("运费 行李 12.50"),
        QStringLiteral("1,234.50"),
    };
    PaperSheet sheet;
    sheet.lines = quillix::testing::sheet_of(SAMPLES, lines).split(u'\n');
    sheet.font = QFont(QStringLiteral("Arial"), 12).toString();
    sheet.texts.header = QStringLiteral("打印时间 2026-01-02 10:00");
    sheet.texts.totals = QStringLiteral("全部　合计 1,234.50　计数 1　平均 1,234.50");
    return sheet;
}

QByteArray painted(const PaperSheet& sheet)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    if (quillix::paint_sheet(writer, sheet) != quillix::PaintOutcome::Painted)
        return {};
    return pdf;
}

void BM_PaintSheetPdf(benchmark::State& state)
{
    const PaperSheet sheet = ledger(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QByteArray pdf = painted(sheet);
        if (pdf.isEmpty()) {
            state.SkipWithError("the sheet was not painted");
            return;
        }
        benchmark::DoNotOptimize(pdf.data());
    }
}

void BM_NameSheetCharacters(benchmark::State& state)
{
    const PaperSheet sheet = ledger(static_cast<int>(state.range(0)));
    const QByteArray pdf = painted(sheet);
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray copy = pdf;
        copy.detach();
        state.ResumeTiming();
        if (quillix::name_sheet_characters(copy, sheet) == 0) {
            state.SkipWithError("no glyph name was corrected (is a CJK font installed?)");
            return;
        }
    }
}

BENCHMARK(BM_PaintSheetPdf)
    ->Apply(quillix::bench::sizes<100, 20'000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(quillix::bench::iterations<3>);
BENCHMARK(BM_NameSheetCharacters)
    ->Apply(quillix::bench::sizes<100, 20'000>)
    ->Unit(benchmark::kMillisecond)
    ->Apply(quillix::bench::iterations<3>);

}  // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; the offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return quillix::bench::run_benchmarks(argc, argv);
}
