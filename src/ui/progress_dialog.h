#pragma once

// The window that shows how far a long job in the background has got, with
// 取消. It keeps the main window from input while it is open, yet waits for
// nothing: the caller returns at once, and the main window goes on painting.
// A job that ends within SHOW_DELAY_MS never shows it.

#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillix {

class ProgressDialog : public QDialog {
    Q_OBJECT

public:
    // Shorter jobs pass without a window that flashes up and goes.
    static constexpr int SHOW_DELAY_MS = 500;

    // `cancel` is called once, when the user presses 取消, presses Escape or
    // closes the window; the dialog then says it is stopping and stays until
    // its owner deletes it.
    ProgressDialog(const QString& title, const QString& label, std::function<void()> cancel, QWidget* parent);

    // `done` of `total` units.
    void set_progress(qint64 done, qint64 total);
    void set_label(const QString& label);
    // Work that cannot be called back any more (pages gone to a printer)
    // offers no 取消.
    void set_cancellable(bool cancellable);
    // Shows the window now, however short the job has run.
    void show_now();

protected:
    void reject() override;

private:
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_button_;
    std::function<void()> cancel_;
    bool cancelled_ = false;
    QTimer show_later_;
};

}  // namespace quillix
