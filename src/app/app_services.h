#pragma once

// What the application asks of the user through modal boxes, replaceable so
// that tests observe the boxes instead of blocking on them.

#include <QColor>
#include <QString>

#include <functional>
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

    // The question of a close whose save failed. Unset, the window stays
    // open: nothing is lost without the user's word.
    std::function<FailedCloseChoice(QWidget* parent, const QString& title, const QString& text)> ask_failed_close;
    // The second question before quitting without saving: true to quit.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> confirm_quit_without_saving;
    // The text file the text is saved as, or an empty text when the user
    // cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggested)> choose_text_file;

    // The platform's message boxes, colour chooser, file dialogs, question
    // box and print dialog.
    static AppServices platform();
};

}  // namespace quillix
