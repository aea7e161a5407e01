#include "window/close_guard.h"

#include "store/atomic_file.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"

#include <QDateTime>
#include <QDir>
#include <QScopedValueRollback>

namespace quillix {

CloseGuard::CloseGuard(QWidget* window, RecoveryKeeper& recovery, const AppServices& services, Steps steps)
    : window_(window), recovery_(recovery), services_(services), steps_(std::move(steps))
{
}

// The recovery file holds the text before anything can fail: a question
// waits for the user, and a crash or a signal meanwhile must lose nothing.
// Once the settings file holds the text, the recovery file may go.
bool CloseGuard::close_requested()
{
    if (ending_)
        return true;
    // A second close while the question is open: the question decides.
    if (asking_)
        return false;
    steps_.bring_text_back();
    (void)recovery_.flush();
    std::optional<QString> failure = steps_.save_settings();
    if (!failure) {
        recovery_.discard();
        return true;
    }

    const QScopedValueRollback asking(asking_, true);
    for (;;) {
        // Nobody to ask: the window stays, and nothing is lost.
        if (!services_.ask_failed_close)
            return false;
        const FailedCloseChoice choice = services_.ask_failed_close(
            window_, save_error_title(),
            save_error_text(*failure)
                + QStringLiteral("\n\n窗口中的内容尚未保存。可以重试，把内容另存为文本文件，或者不保存就退出。"));
        if (ending_)
            return true;
        switch (choice) {
        case FailedCloseChoice::Retry:
            failure = steps_.save_settings();
            if (!failure) {
                recovery_.discard();
                return true;
            }
            break;
        case FailedCloseChoice::SaveAs:
            // The recovery file stays: the settings file still lacks the
            // text, and the next start brings it back from there.
            if (save_as() || ending_)
                return true;
            break;
        case FailedCloseChoice::QuitWithoutSaving:
            if (services_.confirm_quit_without_saving
                && services_.confirm_quit_without_saving(
                    window_, QStringLiteral("不保存退出"),
                    QStringLiteral("确定不保存就退出吗？\n尚未保存的内容可能会丢失。")))
                return true;
            if (ending_)
                return true;
            break;
        case FailedCloseChoice::KeepOpen:
            return false;
        }
    }
}

// The text as UTF-8 in a file the user picks; false when the user cancelled
// or the file could not be written (the user has been told why).
bool CloseGuard::save_as()
{
    if (!services_.choose_text_file)
        return false;
    const QString title = QStringLiteral("另存为");
    const QString suggested = QDir::home().filePath(
        QStringLiteral("Quillix-%1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    const QString path = services_.choose_text_file(window_, title, suggested);
    if (path.isEmpty())
        return false;
    if (const std::optional<QString> failure = write_file_atomically(path, steps_.text().toUtf8())) {
        show_error(title, QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), *failure));
        return false;
    }
    return true;
}

void CloseGuard::show_error(const QString& title, const QString& text)
{
    if (services_.show_message)
        services_.show_message(window_, MessageBoxRequest{MessageBoxRequest::Kind::Error, title, text});
}

// Both files are written: the recovery file first, so that a save of the
// settings that fails (or a recovery file that cannot be written) still
// leaves the text in one of them.
void CloseGuard::save_without_asking()
{
    steps_.bring_text_back();
    (void)recovery_.flush();
    if (!steps_.save_settings())
        recovery_.discard();
}

void CloseGuard::end_without_asking()
{
    ending_ = true;
    save_without_asking();
}

}  // namespace quillix
