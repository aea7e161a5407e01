/*
 * Builds the AppServices whose functions open Qt's real dialogs, message boxes and beep. Most of
 * them run a modal dialog to its end and turn the user's answer into the plain value the header
 * promises: nullopt, an empty string, a bool or a FailedCloseChoice. Progress windows are
 * DialogProgress objects, which forward to a ProgressDialog whose parent may delete it first.
 * run_with_progress drives its piece function in a loop under a QProgressDialog and stops when the
 * user cancels.
 */
#include "window/app_services.h"

#include "ui/progress_dialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace quillix {

namespace {

// The dialog belongs to its parent window as well, which may go first.
class DialogProgress : public ProgressWindow {
public:
    // The parent window owns the dialog too, so either this object or the parent may be the one
    // that deletes it.
    DialogProgress(QWidget* parent, const ProgressRequest& request)
        : dialog_(new ProgressDialog(request.title, request.label, request.cancel, parent))
    {
    }
    // If the parent has already deleted the dialog, the QPointer is null here, and deleting null
    // does nothing.
    ~DialogProgress() override { delete dialog_; }
    DialogProgress(const DialogProgress&) = delete;
    DialogProgress& operator=(const DialogProgress&) = delete;

    void set_progress(qint64 done, qint64 total) override
    {
        // Each forwarding call checks the QPointer because it turns null once the parent has
        // destroyed the dialog.
        if (dialog_)
            dialog_->set_progress(done, total);
    }
    void set_label(const QString& label) override
    {
        if (dialog_)
            dialog_->set_label(label);
    }
    void set_cancellable(bool cancellable) override
    {
        if (dialog_)
            dialog_->set_cancellable(cancellable);
    }
    void show_now() override
    {
        if (dialog_)
            dialog_->show_now();
    }

private:
    QPointer<ProgressDialog> dialog_;
};

}  // namespace

AppServices AppServices::platform()
{
    AppServices services;
    services.show_message = [](QWidget* parent, const MessageBoxRequest& request) {
        // Every kind other than Warning, which is only Error, shows a critical box.
        if (request.kind == MessageBoxRequest::Kind::Warning)
            QMessageBox::warning(parent, request.title, request.text);
        else
            QMessageBox::critical(parent, request.title, request.text);
    };
    services.choose_color = [](QWidget* parent, const QString& title, const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, parent, title);
        // QColorDialog::getColor gives an invalid colour when the user cancels; that becomes
        // nullopt.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    services.choose_pdf_file = [](QWidget* parent, const QString& title, const QString& suggested) {
        // No default suffix is set here, unlike choose_text_file; on cancel the returned name is
        // empty.
        return QFileDialog::getSaveFileName(parent, title, suggested, QStringLiteral("PDF 文件 (*.pdf)"));
    };
    services.confirm_replace = [](QWidget* parent, const QString& title, const QString& text) {
        // NoButton starts the box without buttons, so only the two added below appear.
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QPushButton* replace = box.addButton(QStringLiteral("替换"), QMessageBox::AcceptRole);
        // 取消 is the default, so pressing Return without choosing does not replace the file.
        box.setDefaultButton(box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole));
        box.exec();
        // Any way of closing the box other than clicking 替换 gives false.
        return box.clickedButton() == replace;
    };
    services.confirm_print = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        // On acceptance the printer keeps the settings the user chose in the dialog.
        return dialog.exec() == QDialog::Accepted;
    };
    services.show_progress = [](QWidget* parent, const ProgressRequest& request) -> std::unique_ptr<ProgressWindow> {
        // The caller owns the returned window; destroying it deletes the dialog unless the parent
        // already did.
        return std::make_unique<DialogProgress>(parent, request);
    };
    services.ask_failed_close = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton, parent);
        const QAbstractButton* retry = box.addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
        const QAbstractButton* save_as = box.addButton(QStringLiteral("另存为..."), QMessageBox::ActionRole);
        const QAbstractButton* quit = box.addButton(QStringLiteral("不保存退出"), QMessageBox::DestructiveRole);
        QPushButton* keep_open = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        // Escape, and the box's own close button, keep the window.
        box.setEscapeButton(keep_open);
        box.exec();
        // The answer is found by comparing pointers; any other button, or none, falls through to
        // KeepOpen.
        const QAbstractButton* clicked = box.clickedButton();
        if (clicked == retry)
            return FailedCloseChoice::Retry;
        if (clicked == save_as)
            return FailedCloseChoice::SaveAs;
        if (clicked == quit)
            return FailedCloseChoice::QuitWithoutSaving;
        return FailedCloseChoice::KeepOpen;
    };
    services.confirm_quit_without_saving = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
        const QAbstractButton* quit = box.addButton(QStringLiteral("不保存退出"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        // 取消 is both the default and the escape button, so Return and Escape both keep the window
        // open.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == quit;
    };
    services.choose_text_file = [](QWidget* parent, const QString& title, const QString& suggested) {
        QFileDialog dialog(parent, title, suggested, QStringLiteral("文本文件 (*.txt)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The suffix is added before the dialog asks about replacing a file
        // of that name, so the file it asks about is the one written.
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        // Checking selectedFiles() first means first() is never called on an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    services.run_with_progress = [](QWidget* parent, const QString& title, const std::function<double()>& piece) {
        // Shown only once the work has taken half a second: most of it is
        // done before the dialog could be seen.
        constexpr int STEPS = 1000;
        // STEPS is the bar's resolution: a share of 0.4567 becomes 456 of 1000.
        QProgressDialog dialog(QStringLiteral("正在计算\u2026"), QStringLiteral("取消"), 0, STEPS, parent);
        dialog.setWindowTitle(title);
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setMinimumDuration(500);
        // With auto-close and auto-reset off, reaching the maximum neither hides nor resets the
        // dialog; the loop ends it by returning.
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setValue(0);
        for (;;) {
            // Each call does one piece of the work and reports the share done so far.
            const double share = piece();
            if (share >= 1)
                return true;
            // The value is clamped to 1..STEPS-1. A share of 0 still moves the bar past the start,
            // and a share such as 0.9999 gives 999, so only a finished run fills it. For a
            // window-modal dialog, setValue also processes events, which is how a click on 取消
            // reaches wasCanceled().
            dialog.setValue(std::clamp(static_cast<int>(share * STEPS), 1, STEPS - 1));
            // Cancellation is checked only between pieces, so the piece already running always
            // finishes.
            if (dialog.wasCanceled())
                return false;
        }
    };
    services.beep = [] { QApplication::beep(); };
    return services;
}

}  // namespace quillix
