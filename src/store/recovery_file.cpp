#include "store/recovery_file.h"

#include "store/atomic_file.h"
#include "store/base64_text.h"
#include "store/stored_file.h"

#include <QFile>
#include <QPointer>
#include <QSysInfo>

namespace quillix {

namespace {

// The first line of every recovery file; another file at the path is not
// taken for one. Files of version 1 have no line saying when they were
// written.
constexpr char HEADER_1[] = "Quillix recovery file 1\n";
constexpr char HEADER_2[] = "Quillix recovery file 2\n";
constexpr char WRITTEN[] = "written ";

}  // namespace

QString unprotected_notice(const QString& reason)
{
    return QStringLiteral("无法写入恢复文件（%1）。\n本次输入的内容只在关闭窗口时保存，程序异常退出时可能丢失。")
        .arg(reason);
}

QByteArray recovery_file_bytes(const QString& text, const QDateTime& written)
{
    QByteArray bytes(HEADER_2);
    if (written.isValid())
        bytes += WRITTEN + written.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    bytes += text.toUtf8().toBase64();
    bytes += '\n';
    return bytes;
}

std::optional<RecoveredText> read_recovery_bytes(const QByteArray& bytes)
{
    QByteArrayView body;
    RecoveredText recovered;
    if (bytes.startsWith(HEADER_1)) {
        body = QByteArrayView(bytes).sliced(qsizetype(sizeof HEADER_1 - 1));
    } else if (bytes.startsWith(HEADER_2)) {
        body = QByteArrayView(bytes).sliced(qsizetype(sizeof HEADER_2 - 1));
        if (body.startsWith(WRITTEN)) {
            const qsizetype end = body.indexOf('\n');
            if (end < 0)
                return std::nullopt;
            const QDateTime written = QDateTime::fromString(
                QString::fromLatin1(body.sliced(sizeof WRITTEN - 1, end - (sizeof WRITTEN - 1))), Qt::ISODateWithMs);
            if (!written.isValid())
                return std::nullopt;
            recovered.written = written;
            body = body.sliced(end + 1);
        }
    } else {
        return std::nullopt;
    }
    const std::optional<QString> text = decode_stored_text(QString::fromLatin1(body.trimmed()));
    if (!text)
        return std::nullopt;
    recovered.text = *text;
    return recovered;
}

std::optional<QString> write_recovery_file(const QString& path, const QString& text, const QDateTime& written)
{
    const QByteArray bytes = recovery_file_bytes(text, written);
    if (auto fault = oversized_file_fault(bytes.size()))
        return fault;
    return write_file_atomically(path, bytes);
}

RecoveryKeeper::RecoveryKeeper(const QString& path, std::function<TextSnapshot()> snapshot, QObject* parent,
                               RecoveryWriter writer)
    : QObject(parent), path_(path), snapshot_(std::move(snapshot)), write_(std::move(writer)),
      lock_(std::make_unique<QLockFile>(path + QStringLiteral(".lock")))
{
    writer_.setMaxThreadCount(1);
    pause_.setSingleShot(true);
    deadline_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, &RecoveryKeeper::start_write);
    connect(&deadline_, &QTimer::timeout, this, &RecoveryKeeper::start_write);
    take_file();
}

// Takes the file over, reading what it holds; a file that does not read is
// moved aside, so that it neither gets lost nor stops this run, and every
// later one, from keeping the text.
void RecoveryKeeper::take_file()
{
    // Only the age of a lock could make it look stale; a lock whose process
    // is gone (a crash, a kill) is taken over all the same.
    lock_->setStaleLockTime(0);
    const bool locked = lock_->tryLock(0);
    const StoredFile file = read_stored_file(path_);
    auto read_left_over = [&] {
        if (file.status == StoredFileStatus::Read)
            left_over_ = read_recovery_bytes(file.bytes);
    };
    if (!locked) {
        qint64 pid = 0;
        QString host;
        QString application;
        const bool held = lock_->error() == QLockFile::LockFailedError;
        if (held && lock_->getLockInfo(&pid, &host, &application) && host != QSysInfo::machineHostName()) {
            // Whether it still runs there cannot be told from here; its text
            // is shown where it is the newest, and left where it is.
            read_left_over();
            notice_ = unprotected_notice(QStringLiteral("另一台电脑 %1 上的 Quillix 正在使用它").arg(host));
        } else if (held) {
            // A window on this computer keeps that text and will save it.
            notice_ = unprotected_notice(QStringLiteral("另一个 Quillix 窗口正在使用它"));
        } else {
            read_left_over();
            notice_ = unprotected_notice(QStringLiteral("无法创建 %1.lock").arg(path_));
        }
        return;
    }
    read_left_over();
    if (file.status != StoredFileStatus::Missing && !left_over_) {
        const std::optional<SetAsideCopy> aside = set_aside(path_, SetAside::Move);
        if (!aside) {
            notice_ = unprotected_notice(path_);
            return;
        }
        notice_ = QStringLiteral("上次留下的恢复文件无法读取，已移到：\n%1").arg(aside->path);
    }
    writes_allowed_ = true;
}

RecoveryKeeper::~RecoveryKeeper()
{
    writer_.waitForDone();
}

void RecoveryKeeper::text_changed()
{
    if (!writes_allowed_)
        return;
    pause_.start(PAUSE_MS);
    if (!deadline_.isActive())
        deadline_.start(MAX_DELAY_MS);
}

void RecoveryKeeper::start_write()
{
    pause_.stop();
    deadline_.stop();
    TextSnapshot text = snapshot_();
    if (last_asked_ && text.same_text(*last_asked_))
        return;  // nothing changed since the newest write was asked for
    last_asked_ = text;
    const quint64 generation = ++generation_;
    ++writes_in_flight_;
    QPointer<RecoveryKeeper> self(this);
    writer_.start([self, generation, path = path_, text, write = write_, written = QDateTime::currentDateTimeUtc()] {
        const std::optional<QString> failure = write(path, text.text(), written);
        // The keeper lives on the main thread; it learns the outcome there.
        QMetaObject::invokeMethod(
            self,
            [self, generation, failure] {
                if (self)
                    self->on_written(generation, failure);
            },
            Qt::QueuedConnection);
    });
}

void RecoveryKeeper::on_written(quint64 generation, const std::optional<QString>& failure)
{
    --writes_in_flight_;
    // Writes end in the order they began: the last outcome is the state.
    note_outcome(failure);
    if (!failure || generation != generation_)
        return;
    // The text is tried again a little later.
    last_asked_.reset();
    if (!pause_.isActive())
        pause_.start(RETRY_MS);
}

// The owner hears of a change of state only, so a failure that repeats at
// every retry is told once.
void RecoveryKeeper::note_outcome(const std::optional<QString>& failure)
{
    if (failure.has_value() == write_failure_.has_value())
        return;
    write_failure_ = failure;
    emit write_failure_changed();
}

bool RecoveryKeeper::write_now()
{
    if (!writes_allowed_)
        return false;
    pause_.stop();
    deadline_.stop();
    writer_.waitForDone();
    const TextSnapshot text = snapshot_();
    const std::optional<QString> failure = write_(path_, text.text(), QDateTime::currentDateTimeUtc());
    ++generation_;
    if (!failure)
        last_asked_ = text;
    else
        last_asked_.reset();
    note_outcome(failure);
    return !failure;
}

bool RecoveryKeeper::flush()
{
    if (!writes_allowed_)
        return false;
    if (!pause_.isActive() && !deadline_.isActive() && writes_in_flight_ == 0 && last_asked_ &&
        snapshot_().same_text(*last_asked_))
        return true;
    return write_now();
}

void RecoveryKeeper::discard()
{
    pause_.stop();
    deadline_.stop();
    writer_.waitForDone();
    // The outcome of a write that was under way arrives later; it must not
    // start a retry that brings the file back.
    ++generation_;
    if (writes_allowed_ && QFile::remove(path_))
        (void)sync_directory_of(path_);
    last_asked_.reset();
}

}  // namespace quillix
