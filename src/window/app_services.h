#pragma once

// What the application asks of the user through modal boxes, replaceable so
// that tests observe the boxes instead of blocking on them.

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace quillix {

// A message box the application shows: the warning of a settings file that
// could not be read, the error of one that could not be written.
struct MessageBoxRequest {
    enum class Kind { Warning, Error };
    Kind kind;
    QString title;
    QString text;
};

// A window that shows how far work in the background has got, with 取消;
// it goes when the object is destroyed.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    // `done` of `total` units.
    virtual void set_progress(qint64 done, qint64 total) = 0;
    virtual void set_label(const QString& label) = 0;
    // Work that cannot be called back any more offers no 取消.
    virtual void set_cancellable(bool cancellable) = 0;
    // Shows the window now, however short the work has run.
    virtual void show_now() = 0;
};

struct ProgressRequest {
    QString title;
    QString label;
    // Called once, when the user cancels.
    std::function<void()> cancel;
};

// What the user chose when the text could not be saved as the window closed.
enum class FailedCloseChoice { Retry, SaveAs, QuitWithoutSaving, KeepOpen };

struct AppServices {
    std::function<void(QWidget* parent, const MessageBoxRequest& request)> show_message;
    // The chosen colour, or nullopt when the user cancelled.
    std::function<std::optional<QColor>(QWidget* parent, const QString& title, const QColor& initial)> choose_color;

    // The file a PDF goes to, or an empty text when the user cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested)> choose_pdf_file;
    // Asks before an existing file is replaced: true to replace it.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm_replace;
    // The print dialog for `printer`: true when the user chose to print.
    std::function<bool(QWidget* parent, QPrinter& printer)> confirm_print;
    // A progress window over `parent` that holds the main window's input
    // while it is open but waits for nothing. Unset, work goes on unseen.
    std::function<std::unique_ptr<ProgressWindow>(QWidget* parent, const ProgressRequest& request)> show_progress;

    // The question of a close whose save failed. Unset, the window stays
    // open: nothing is lost without the user's word.
    std::function<FailedCloseChoice(QWidget* parent, const QString& title, const QString& text)> ask_failed_close;
    // The second question before quitting without saving: true to quit.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm_quit_without_saving;
    // The text file the text is saved as, or an empty text when the user
    // cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested)> choose_text_file;

    // Long work done a piece at a time: `piece` does some and gives the share
    // done so far, 1 once all is done. A progress dialog titled `title` with
    // 取消 shows once the work has taken half a second. False when the user
    // cancelled. Unset, the pieces run to the end without a dialog.
    std::function<bool(QWidget* parent, const QString& title, const std::function<double()>& piece)>
        run_with_progress;
    // The desktop's beep: an undo or a redo that cannot be made.
    std::function<void()> beep;

    // The platform's message boxes, colour chooser, file dialogs, question
    // box, print dialog, progress dialog and beep.
    static AppServices platform();
};

}  // namespace quillix
