#include "window/session.h"

#include "window/close_guard.h"
#include "window/history_controller.h"
#include "sheet/pass_writer.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"
#include "store/settings_writer.h"
#include "sheet/sheet_calculation.h"
#include "sheet/text_mirror.h"

#include "ui/notice_bar.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace quillix {

namespace {

// Beside the settings file, named after it.
const QString RECOVERY_SUFFIX = QStringLiteral(".recovery");
// The restored text waits for the event loop, as the text area is built
// only after the settings are read; whatever changes the text before then
// puts it back first (see HistoryController::begin_step).
constexpr int RESTORE_DELAY_MS = 100;

}  // namespace

Session::Session(const QString& config_file, AppOptions& options, const AppServices& services, QWidget* root,
                 QObject* parent)
    : QObject(parent), config_file_(config_file), options_(options), services_(services), root_(root)
{
    recovery_ = new RecoveryKeeper(
        config_file_ + RECOVERY_SUFFIX,
        [this] { return sheet_.mirror ? sheet_.mirror->snapshot() : TextSnapshot(); }, this);
    settings_writer_ = new SettingsWriter(config_file_, this);
    connect(settings_writer_, &SettingsWriter::write_failed, this, [this](const QString& reason) {
        show_message(MessageBoxRequest::Kind::Error, save_error_title(), save_error_text(reason));
    });
}

Session::~Session() = default;

void Session::load_settings()
{
    const LoadOutcome outcome = read_settings_file(config_file_, options_);
    if (const std::optional<QString> warning = load_warning(config_file_, outcome))
        show_message(MessageBoxRequest::Kind::Warning, load_warning_title(), *warning);
    if (const std::optional<QString>& notice = recovery_->notice())
        show_message(MessageBoxRequest::Kind::Warning, recovery_notice_title(), *notice);

    // A recovery file still there means a run did not end cleanly: its text
    // is newer than the settings file's, unless the settings file says it
    // was saved later (another window closed cleanly after the crash).
    QString text = outcome.last_content;
    if (const std::optional<RecoveredText>& left_over = recovery_->left_over()) {
        const bool saved_later =
            outcome.text_saved_at && left_over->written && *outcome.text_saved_at > *left_over->written;
        if (!saved_later)
            text = left_over->text;
    }
    if (text.isEmpty()) {
        options_.recalculate_results = false;
        return;
    }
    pending_text_ = text;
    QTimer::singleShot(RESTORE_DELAY_MS, this, [this] { restore_pending_text(); });
}

void Session::attach(const Sheet& sheet)
{
    sheet_ = sheet;
    // The text's protection failing is told once, in the window, and the
    // notice goes when the recovery file can be written again.
    connect(recovery_, &RecoveryKeeper::write_failure_changed, this, [this] {
        const std::optional<QString>& failure = recovery_->write_failure();
        sheet_.notice_bar->set_notice(failure ? unprotected_notice(*failure) : QString());
    });
    close_guard_ = std::make_unique<CloseGuard>(
        root_, *recovery_, services_,
        CloseGuard::Steps{[this] { restore_pending_text(); }, [this] { return _write_settings(); },
                          [this] { return _document_text(); }});
    // The end of a desktop session saves as a close does, but asks nothing:
    // a box would hold up the session's end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { close_guard_->save_without_asking(); });
}

void Session::text_changed()
{
    recovery_->text_changed();
}

// The last text goes in at the start, coloured but neither processed nor
// saved; the cursor ends behind it. A close, or anything that changes the
// text, before the timer does it first, so the text read at start is saved
// again, not lost. A text saved while its results still followed an option
// change follows it now; that work is no step the user could undo.
void Session::restore_pending_text()
{
    if (!pending_text_ || !sheet_.area)
        return;
    const QString text = *std::exchange(pending_text_, std::nullopt);
    // The history starts with the text as it came back.
    sheet_.history->outside_history([&] { sheet_.writer->put_at_start(text); });
    if (options_.recalculate_results)
        sheet_.calculation->start_results(std::nullopt);
}

// The text exactly as the document holds it, lines joined by "\n", from the
// copy kept beside it. The editor's toPlainText() would turn no-break
// spaces, common in figures pasted from spreadsheets, into plain ones.
QString Session::_document_text() const
{
    return sheet_.mirror ? sheet_.mirror->text() : QString();
}

void Session::save_settings()
{
    settings_writer_->write_later(options_, sheet_.mirror ? sheet_.mirror->snapshot() : TextSnapshot(),
                                  QDateTime::currentDateTimeUtc());
}

std::optional<QString> Session::_write_settings()
{
    return settings_writer_->write_now(options_, _document_text(), QDateTime::currentDateTimeUtc());
}

bool Session::close_requested()
{
    return close_guard_->close_requested();
}

void Session::end_without_asking()
{
    close_guard_->end_without_asking();
}

void Session::show_message(MessageBoxRequest::Kind kind, const QString& title, const QString& text)
{
    if (services_.show_message)
        services_.show_message(root_, MessageBoxRequest{kind, title, text});
}

}  // namespace quillix
