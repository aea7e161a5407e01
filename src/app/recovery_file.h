#pragma once

// The recovery file: the text of the text area kept on disk between saves of
// the settings file, so that a crash, a power cut or a kill loses nothing
// typed. It lives beside the settings file and holds a header line, so that
// a foreign file at that path is recognised, then the text as base64 of its
// UTF-8 bytes, as `last_content` holds it.

#include "app/text_snapshot.h"

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quillix {

// The whole file for `text`.
[[nodiscard]] QByteArray recovery_file_bytes(const QString& text);

// The text a recovery file holds; nullopt for a file without the header or
// whose text does not decode.
[[nodiscard]] std::optional<QString> parse_recovery_file(const QByteArray& bytes);

// Replaces the file at `path` atomically and durably (written to a temporary
// file, synced, renamed): on any failure the old file stays as it was. Gives
// nullopt on success, else the description of the failure.
[[nodiscard]] std::optional<QString> write_recovery_file(const QString& path, const QString& text);

// Keeps the recovery file of one window. It is only the owner's while the
// owner holds its lock: a second Quillix running at the same time neither
// reads, writes nor removes it. Writes happen once typing has paused, on a
// thread of their own, so a large text never holds up a key.
class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    // Writes follow a change by this much, or by more while changes go on.
    static constexpr int PAUSE_MS = 500;
    // A failed write is tried again after this long.
    static constexpr int RETRY_MS = 5000;

    // `snapshot` gives the current text; it is called on the caller's thread
    // and the text is joined on the writer's.
    RecoveryKeeper(const QString& path, std::function<TextSnapshot()> snapshot, QObject* parent = nullptr);
    ~RecoveryKeeper() override;

    // The text a run that did not end cleanly left behind, when this window
    // owns the file and the file reads; nullopt otherwise. A file that does
    // not read is left in place for the user, and this run then writes none.
    [[nodiscard]] std::optional<QString> left_over_text() const { return left_over_; }
    [[nodiscard]] bool owns_file() const { return lock_ && lock_->isLocked(); }

    // The text has changed: a write follows once it has paused.
    void text_changed();
    // Writes the current text now and waits for it; false when it failed.
    bool write_now();
    // A clean end: waits for a write under way, then removes the file.
    void discard();
    // True while a write is waiting for the pause or under way.
    [[nodiscard]] bool has_pending_write() const;

private:
    void start_write();
    void on_written(quint64 generation, bool ok);

    QString path_;
    std::function<TextSnapshot()> snapshot_;
    std::unique_ptr<QLockFile> lock_;
    bool writes_allowed_ = false;
    std::optional<QString> left_over_;
    QTimer pause_;
    // One thread, so writes reach the disk in the order they were taken.
    QThreadPool writer_;
    // The text the file holds as far as this window knows; none when unknown.
    std::optional<TextSnapshot> last_written_;
    quint64 generation_ = 0;
    int writes_in_flight_ = 0;
};

}  // namespace quillix
