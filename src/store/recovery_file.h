#pragma once

// The recovery file: the text of the text area kept on disk between saves of
// the settings file, so that a crash, a power cut or a kill loses nothing
// typed. It lives beside the settings file and holds a header line, so that
// a foreign file at that path is recognised, the time it was written, then
// the text as base64 of its UTF-8 bytes, as `last_content` holds it.

#include "store/text_snapshot.h"

#include <QByteArray>
#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quillix {

// The whole file for `text`, written at `written` (left out when invalid).
[[nodiscard]] QByteArray recovery_file_bytes(const QString& text, const QDateTime& written = {});

// What a recovery file holds; nullopt for a file without the header or whose
// text does not decode.
struct RecoveredText {
    QString text;
    // When it was written; files of older versions do not say.
    std::optional<QDateTime> written;
};
[[nodiscard]] std::optional<RecoveredText> read_recovery_bytes(const QByteArray& bytes);

// Replaces the file at `path` atomically and durably (written to a temporary
// file, synced, renamed, the folder synced): on any failure the old file
// stays as it was. A text too large to be read back is not written. Gives
// nullopt on success, else the description of the failure.
[[nodiscard]] std::optional<QString> write_recovery_file(const QString& path, const QString& text,
                                                         const QDateTime& written = {});

// What the user is told while the text is not kept in the recovery file
// because `reason`.
[[nodiscard]] QString unprotected_notice(const QString& reason);

// How the keeper writes a file; replaceable so that tests can hold a write.
using RecoveryWriter =
    std::function<std::optional<QString>(const QString& path, const QString& text, const QDateTime& written)>;

// Keeps the recovery file of one window. It is only the owner's while the
// owner holds its lock: a second Quillix running at the same time neither
// writes nor removes it. Writes happen once typing has paused, and at most
// MAX_DELAY_MS after the first change not yet written, on a thread of their
// own, so a large text never holds up a key.
class RecoveryKeeper : public QObject {
    Q_OBJECT

public:
    // Writes follow a change by this much, or by more while changes go on...
    static constexpr int PAUSE_MS = 500;
    // ...but never by more than this, so steady typing is kept too.
    static constexpr int MAX_DELAY_MS = 2000;
    // A failed write is tried again after this long.
    static constexpr int RETRY_MS = 5000;

    // `snapshot` gives the current text; it is called on the caller's thread
    // and the text is joined on the writer's.
    RecoveryKeeper(const QString& path, std::function<TextSnapshot()> snapshot, QObject* parent = nullptr,
                   RecoveryWriter writer = write_recovery_file);
    ~RecoveryKeeper() override;

    // What a run that did not end cleanly left behind, when the file reads;
    // nullopt otherwise. Read also when another computer's Quillix holds the
    // file, to be shown if it is the newest text.
    [[nodiscard]] const std::optional<RecoveredText>& left_over() const { return left_over_; }
    // What the user is told once at start when the text is not protected, or
    // when a file that did not read was moved aside (naming where); nullopt
    // when all is well.
    [[nodiscard]] const std::optional<QString>& notice() const { return notice_; }

    // The text has changed: a write follows once it has paused.
    void text_changed();
    // Writes the current text now and waits for it; false when it failed.
    bool write_now();
    // Writes now, as write_now does, when a change is still waiting for its
    // write; true when the file then holds the current text.
    bool flush();
    // A clean end: waits for a write under way, then removes the file.
    void discard();

    // Why the last write failed, while writes fail; nullopt once one
    // succeeds (and before the first).
    [[nodiscard]] const std::optional<QString>& write_failure() const { return write_failure_; }

signals:
    // Writes have begun to fail, or succeed again.
    void write_failure_changed();

private:
    void take_file();
    void start_write();
    void on_written(quint64 generation, const std::optional<QString>& failure);
    void note_outcome(const std::optional<QString>& failure);

    QString path_;
    std::function<TextSnapshot()> snapshot_;
    RecoveryWriter write_;
    std::unique_ptr<QLockFile> lock_;
    bool writes_allowed_ = false;
    std::optional<RecoveredText> left_over_;
    std::optional<QString> notice_;
    QTimer pause_;
    QTimer deadline_;
    // One thread, so writes reach the disk in the order they were taken.
    QThreadPool writer_;
    // The newest text a write was started for, while that write has not
    // failed: a text equal to it needs no write of its own, whether or not
    // that write has finished.
    std::optional<TextSnapshot> last_asked_;
    quint64 generation_ = 0;
    int writes_in_flight_ = 0;
    std::optional<QString> write_failure_;
};

}  // namespace quillix
