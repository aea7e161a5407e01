#pragma once

// Printing and the PDF export. The questions come first, on the window's
// thread: the print dialog, or the file name and whether to replace a file.
// The pages are then coloured, laid out and painted on a thread of their
// own, from a copy of the lines taken as the job starts, with a progress
// window and 取消; a 100,000-line sheet took the window away for seconds.
// The outcome is told back on the window's thread.

#include "window/app_services.h"
#include "ui/sheet_print.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quillix {

class SheetExport : public QObject {
    Q_OBJECT

public:
    // The sheet as it stands, taken once the questions are answered; nullopt
    // when nothing is to be printed after all. `title` names the job (打印,
    // 导出PDF) for whatever the taking has to ask or show.
    using TakeSheet = std::function<std::optional<PaperSheet>(const QString& title)>;

    // Boxes and dialogs open over `window` through `services`, which must
    // outlive the export.
    SheetExport(QWidget* window, const AppServices& services, TakeSheet take_sheet, QObject* parent = nullptr);
    // A job under way is stopped and waited for; a PDF is then not written.
    ~SheetExport() override;

    // Asks the print dialog, then prints.
    void print();
    // Asks for a file name, then writes the PDF there whole or not at all.
    void export_pdf();

    // True from the start of a job until its outcome has been told.
    [[nodiscard]] bool is_running() const { return job_ != nullptr; }
    // Stops the job under way: nothing is written, nothing printed. Pages
    // that have begun to go to a printer are printed all the same.
    void cancel();

signals:
    // A job has ended: done, failed (its box shown) or cancelled.
    void finished();

private:
    struct Job;

    void start(std::unique_ptr<Job> job, std::function<void(Job& job)> work);
    void follow_progress();
    void end_job();

    QWidget* window_;
    const AppServices& services_;
    TakeSheet take_sheet_;
    std::unique_ptr<Job> job_;
    QTimer progress_ticks_;
};

}  // namespace quillix
