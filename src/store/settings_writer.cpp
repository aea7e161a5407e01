#include "store/settings_writer.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <utility>

namespace quillix {

SettingsWriter::SettingsWriter(const QString& path, QObject* parent, SettingsWrite write)
    : QObject(parent), path_(path), write_(std::move(write))
{
    thread_.setMaxThreadCount(1);
}

SettingsWriter::~SettingsWriter()
{
    thread_.waitForDone();
}

// Every request starts a task; a task takes whatever request waits when its
// turn comes, so a burst of switches writes the first and the last.
void SettingsWriter::write_later(const AppOptions& options, const TextSnapshot& text, const QDateTime& saved_at)
{
    {
        const QMutexLocker lock(&mutex_);
        waiting_ = Request{++last_asked_, options, text, saved_at};
    }
    ++unreported_;
    thread_.start([this] { write_waiting(); });
}

// On the writer's thread. The owner waits for this thread before it goes, so
// the outcome finds it; an outcome still queued then goes with it.
void SettingsWriter::write_waiting()
{
    std::optional<Request> request;
    {
        const QMutexLocker lock(&mutex_);
        request = std::exchange(waiting_, std::nullopt);
    }
    quint64 number = 0;
    std::optional<QString> failure;
    if (request) {
        number = request->number;
        failure = write_(path_, request->options, request->text.text(), request->saved_at);
    }
    QMetaObject::invokeMethod(
        this, [this, number, failure] { take_outcome(number, failure); }, Qt::QueuedConnection);
}

void SettingsWriter::take_outcome(quint64 number, const std::optional<QString>& failure)
{
    --unreported_;
    if (failure && number == last_asked_ && number > last_silenced_)
        emit write_failed(*failure);
}

std::optional<QString> SettingsWriter::write_now(const AppOptions& options, const QString& text,
                                                 const QDateTime& saved_at)
{
    {
        const QMutexLocker lock(&mutex_);
        waiting_.reset();
    }
    thread_.waitForDone();
    last_silenced_ = last_asked_;
    return write_(path_, options, text, saved_at);
}

void SettingsWriter::wait_for_writes()
{
    thread_.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

}  // namespace quillix
