#pragma once

// Writes the settings file of one window. An option switch asks for a
// write on a thread of its own: the file carries the whole text (up to
// 64 MB) and is synced twice, which held the window up for a fifth of a
// second at 100,000 lines. The close writes at once and waits, as the window
// goes right after it.

#include "store/app_options.h"
#include "store/settings_file.h"
#include "store/text_snapshot.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace quillix {

// How the writer writes the file; replaceable so that tests can hold or fail
// a write.
using SettingsWrite = std::function<std::optional<QString>(const QString& path, const AppOptions& options,
                                                           const QString& text, const QDateTime& saved_at)>;

class SettingsWriter : public QObject {
    Q_OBJECT

public:
    explicit SettingsWriter(const QString& path, QObject* parent = nullptr, SettingsWrite write = write_settings_file);
    // Waits for the writes asked for: a window dropped without its close
    // still leaves its newest options on disk.
    ~SettingsWriter() override;

    // Writes `options` and `text`, saved at `saved_at`, on the writer's
    // thread, once the write under way (if any) is done. A write asked for
    // earlier that has not begun yet is dropped: only the newest matters.
    void write_later(const AppOptions& options, const TextSnapshot& text, const QDateTime& saved_at);

    // Writes now and waits. A write still waiting to begin is dropped and one
    // under way is waited for, so that no older text can land after this
    // one; neither is told of. Nullopt on success, else why it failed.
    [[nodiscard]] std::optional<QString> write_now(const AppOptions& options, const QString& text,
                                                   const QDateTime& saved_at);

    // True until the outcome of every write asked for has come back.
    [[nodiscard]] bool has_pending_write() const { return unreported_ > 0; }
    // Waits for every write asked for and takes in their outcomes.
    void wait_for_writes();

signals:
    // The newest write asked for failed because `reason`. An older write's
    // outcome is never told: the newest tells what the file now holds, and
    // one failure gives one box however many switches came before it.
    void write_failed(const QString& reason);

private:
    struct Request {
        quint64 number = 0;
        AppOptions options;
        TextSnapshot text;
        QDateTime saved_at;
    };

    void write_waiting();
    void take_outcome(quint64 number, const std::optional<QString>& failure);

    const QString path_;
    const SettingsWrite write_;
    // Shared with the writer's thread.
    QMutex mutex_;
    std::optional<Request> waiting_;
    // The rest belongs to the owner's thread.
    quint64 last_asked_ = 0;
    // Outcomes of writes up to this number are not told: a write made at
    // once came after them.
    quint64 last_silenced_ = 0;
    int unreported_ = 0;
    // One thread, so that writes reach the disk in the order they were asked.
    QThreadPool thread_;
};

}  // namespace quillix
