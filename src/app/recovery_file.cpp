#include "app/recovery_file.h"

#include "app/atomic_file.h"
#include "app/base64_text.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

namespace quillix {

namespace {

// The first line of every recovery file; another file at the path is not
// taken for one.
constexpr char HEADER[] = "Quillix recovery file 1\n";

}  // namespace

QByteArray recovery_file_bytes(const QString& text)
{
    QByteArray bytes(HEADER);
    bytes += text.toUtf8().toBase64();
    bytes += '\n';
    return bytes;
}

std::optional<QString> parse_recovery_file(const QByteArray& bytes)
{
    if (!bytes.startsWith(HEADER))
        return std::nullopt;
    const QByteArray body = bytes.mid(qsizetype(sizeof HEADER - 1)).trimmed();
    const std::optional<QByteArray> utf8 = decode_base64(QString::fromLatin1(body));
    if (!utf8)
        return std::nullopt;
    // A U+FEFF the user had at the start of the text is text, not a mark.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(*utf8);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> write_recovery_file(const QString& path, const QString& text)
{
    return write_file_atomically(path, recovery_file_bytes(text));
}

RecoveryKeeper::RecoveryKeeper(const QString& path, std::function<TextSnapshot()> snapshot, QObject* parent)
    : QObject(parent), path_(path), snapshot_(std::move(snapshot)),
      lock_(std::make_unique<QLockFile>(path + QStringLiteral(".lock")))
{
    writer_.setMaxThreadCount(1);
    pause_.setSingleShot(true);
    connect(&pause_, &QTimer::timeout, this, &RecoveryKeeper::start_write);

    // Only the age of a lock could make it look stale; a lock whose process
    // is gone (a crash, a kill) is taken over all the same.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0))
        return;  // another Quillix keeps this file
    writes_allowed_ = true;
    QFile file(path_);
    if (!file.exists())
        return;
    if (file.open(QIODevice::ReadOnly))
        left_over_ = parse_recovery_file(file.readAll());
    // A file that does not read may be the user's own, or the only copy of
    // a text; it stays as it is, and this run keeps its hands off it.
    if (!left_over_)
        writes_allowed_ = false;
}

RecoveryKeeper::~RecoveryKeeper()
{
    writer_.waitForDone();
}

void RecoveryKeeper::text_changed()
{
    if (writes_allowed_)
        pause_.start(PAUSE_MS);
}

bool RecoveryKeeper::has_pending_write() const
{
    return pause_.isActive() || writes_in_flight_ > 0;
}

void RecoveryKeeper::start_write()
{
    TextSnapshot text = snapshot_();
    if (last_written_ && text.same_text(*last_written_))
        return;  // a change of colours only
    const quint64 generation = ++generation_;
    ++writes_in_flight_;
    QPointer<RecoveryKeeper> self(this);
    writer_.start([self, generation, path = path_, text] {
        const bool ok = !write_recovery_file(path, text.text());
        // The keeper lives on the main thread; it learns the outcome there.
        QMetaObject::invokeMethod(
            self,
            [self, generation, ok, text] {
                if (!self)
                    return;
                if (ok && generation == self->generation_) {
                    self->last_written_ = text;
                }
                self->on_written(generation, ok);
            },
            Qt::QueuedConnection);
    });
}

void RecoveryKeeper::on_written(quint64 generation, bool ok)
{
    --writes_in_flight_;
    // Failures stay silent; the text is tried again a little later.
    if (!ok && generation == generation_ && !pause_.isActive())
        pause_.start(RETRY_MS);
}

bool RecoveryKeeper::write_now()
{
    if (!writes_allowed_)
        return false;
    pause_.stop();
    writer_.waitForDone();
    const TextSnapshot text = snapshot_();
    const bool ok = !write_recovery_file(path_, text.text());
    if (ok) {
        ++generation_;
        last_written_ = text;
    }
    return ok;
}

void RecoveryKeeper::discard()
{
    pause_.stop();
    writer_.waitForDone();
    // The outcome of a write that was under way arrives later; it must not
    // start a retry that brings the file back.
    ++generation_;
    if (writes_allowed_)
        QFile::remove(path_);
    last_written_.reset();
}

}  // namespace quillix
