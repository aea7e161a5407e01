#include "window/sheet_export.h"

#include "store/atomic_file.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QThread>

#include <atomic>
#include <utility>

namespace quillix {

namespace {

// How often the progress window follows the painting thread.
constexpr int PROGRESS_TICK_MS = 50;

const QString PRINT_TITLE = QStringLiteral("打印");
const QString PDF_TITLE = QStringLiteral("导出PDF");

// A4 with margins of 15 mm, as office printers and PDF readers expect.
QPageLayout paper_layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

// A print to a PDF file gets the same text layer as an export: the file the
// printer wrote is read back, corrected and put in its place whole. Where
// that fails the file stays as the printer wrote it, its pages right.
void name_printed_characters(const QPrinter& printer, const PaperSheet& sheet)
{
    QFile file(printer.outputFileName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray pdf = file.readAll();
    file.close();
    if (name_sheet_characters(pdf, sheet) > 0)
        (void)write_file_atomically(printer.outputFileName(), pdf);
}

}  // namespace

// One print or export. The window's thread owns it; the painting thread
// reads the sheet and the printer and writes the atomics and the outcome,
// which the window's thread reads once that thread has ended.
struct SheetExport::Job {
    enum class Stage {
        Running,
        Cancelled,
        // The file is being written or the pages go to the printer: too
        // late to call back.
        Committed,
    };
    enum class Outcome { Done, Failed, Cancelled };

    QString title;
    PaperSheet sheet;
    QString pdf_path;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<ProgressWindow> progress;
    std::unique_ptr<QThread> thread;
    bool told_committed = false;

    std::atomic<Stage> stage{Stage::Running};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    Outcome outcome = Outcome::Cancelled;
    QString problem;

    // Each true only for the first of the two to ask.
    bool cancel() { return move_on(Stage::Cancelled); }
    bool commit() { return move_on(Stage::Committed); }

    [[nodiscard]] PaintControl control()
    {
        PaintControl control;
        control.progress = [this](qint64 now_done, qint64 now_total) {
            done.store(now_done, std::memory_order_relaxed);
            total.store(now_total, std::memory_order_relaxed);
        };
        control.stop_requested = [this] { return stage.load() == Stage::Cancelled; };
        return control;
    }

private:
    bool move_on(Stage next)
    {
        Stage running = Stage::Running;
        return stage.compare_exchange_strong(running, next);
    }
};

SheetExport::SheetExport(QWidget* window, const AppServices& services, TakeSheet take_sheet, QObject* parent)
    : QObject(parent), window_(window), services_(services), take_sheet_(std::move(take_sheet))
{
    progress_ticks_.setInterval(PROGRESS_TICK_MS);
    connect(&progress_ticks_, &QTimer::timeout, this, &SheetExport::follow_progress);
}

SheetExport::~SheetExport()
{
    if (!job_)
        return;
    job_->cancel();
    job_->thread->wait();
}

void SheetExport::cancel()
{
    if (job_)
        job_->cancel();
}

// The pages the printer gets are painted on the painting thread; the dialog
// and the printer's set-up stay on this one.
void SheetExport::print()
{
    if (job_) {
        if (job_->progress)
            job_->progress->show_now();
        return;
    }
    if (!services_.confirm_print)
        return;
    auto job = std::make_unique<Job>();
    job->title = PRINT_TITLE;
    job->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    job->printer->setPageLayout(paper_layout());
    job->printer->setDocName(QStringLiteral("Quillix"));
    if (!services_.confirm_print(window_, *job->printer))
        return;
    start(std::move(job), [](Job& job) {
        PaintControl control = job.control();
        control.may_begin_painting = [&job] { return job.commit(); };
        switch (paint_sheet(*job.printer, job.sheet, control)) {
        case PaintOutcome::Painted:
            job.outcome = Job::Outcome::Done;
            if (job.printer->outputFormat() == QPrinter::PdfFormat)
                name_printed_characters(*job.printer, job.sheet);
            break;
        case PaintOutcome::Failed:
            job.outcome = Job::Outcome::Failed;
            job.problem = QStringLiteral("无法打印：打印机没有接受这份文档。");
            break;
        case PaintOutcome::Stopped:
            job.outcome = Job::Outcome::Cancelled;
            break;
        }
    });
}

void SheetExport::export_pdf()
{
    if (job_) {
        if (job_->progress)
            job_->progress->show_now();
        return;
    }
    if (!services_.choose_pdf_file)
        return;
    const QString suggested = QDir::home().filePath(
        QStringLiteral("Quillix-%1.pdf").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    QString path = services_.choose_pdf_file(window_, PDF_TITLE, suggested);
    if (path.isEmpty())
        return;
    // The file dialog asked before replacing the name it was given; with
    // ".pdf" added the name is another file's, not asked about yet.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".pdf");
        const QString question =
            QStringLiteral("文件已存在：\n%1\n要替换它吗？").arg(QDir::toNativeSeparators(path));
        if (QFileInfo(path).exists()
            && !(services_.confirm_replace && services_.confirm_replace(window_, PDF_TITLE, question)))
            return;
    }
    auto job = std::make_unique<Job>();
    job->title = PDF_TITLE;
    job->pdf_path = path;
    // Made whole in memory, then written as the settings are: beside the
    // target and renamed over it once synced, so that a failure at any point
    // (a full disk) leaves the earlier file or none, and says why.
    start(std::move(job), [](Job& job) {
        QByteArray pdf;
        PaintOutcome painted = PaintOutcome::Failed;
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setPageLayout(paper_layout());
            writer.setResolution(300);
            writer.setTitle(QStringLiteral("Quillix"));
            writer.setCreator(QStringLiteral("Quillix"));
            painted = paint_sheet(writer, job.sheet, job.control());
        }
        if (painted == PaintOutcome::Stopped || !job.commit()) {
            job.outcome = Job::Outcome::Cancelled;
            return;
        }
        if (painted == PaintOutcome::Failed) {
            job.outcome = Job::Outcome::Failed;
            job.problem = QStringLiteral("无法导出PDF：无法生成PDF页面。");
            return;
        }
        name_sheet_characters(pdf, job.sheet);
        if (const std::optional<QString> problem = write_file_atomically(job.pdf_path, pdf)) {
            job.outcome = Job::Outcome::Failed;
            job.problem = QStringLiteral("无法导出PDF：") + *problem;
            return;
        }
        job.outcome = Job::Outcome::Done;
    });
}

void SheetExport::start(std::unique_ptr<Job> job, std::function<void(Job& job)> work)
{
    std::optional<PaperSheet> sheet = take_sheet_(job->title);
    if (!sheet)
        return;
    job->sheet = std::move(*sheet);
    if (services_.show_progress) {
        job->progress = services_.show_progress(
            window_, ProgressRequest{job->title,
                                     job->printer ? QStringLiteral("正在准备打印…") : QStringLiteral("正在生成PDF…"),
                                     [this] { cancel(); }});
    }
    Job* running = job.get();
    job->thread.reset(QThread::create([running, work = std::move(work)] { work(*running); }));
    connect(job->thread.get(), &QThread::finished, this, &SheetExport::end_job);
    job_ = std::move(job);
    job_->thread->start();
    progress_ticks_.start();
}

void SheetExport::follow_progress()
{
    if (!job_ || !job_->progress)
        return;
    job_->progress->set_progress(job_->done.load(std::memory_order_relaxed),
                                 job_->total.load(std::memory_order_relaxed));
    if (job_->printer && !job_->told_committed && job_->stage.load() == Job::Stage::Committed) {
        job_->told_committed = true;
        job_->progress->set_label(QStringLiteral("正在发送到打印机…"));
        job_->progress->set_cancellable(false);
    }
}

void SheetExport::end_job()
{
    progress_ticks_.stop();
    if (!job_)
        return;
    job_->thread->wait();
    const std::unique_ptr<Job> job = std::move(job_);
    job->progress.reset();
    if (job->outcome == Job::Outcome::Failed && services_.show_message)
        services_.show_message(window_, MessageBoxRequest{MessageBoxRequest::Kind::Error, job->title, job->problem});
    emit finished();
}

}  // namespace quillix
