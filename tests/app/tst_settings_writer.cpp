// The settings writer: writes off the window's thread, the newest first
// among those waiting, failures told once, and a write made at once that
// nothing older can follow.

#include "store/settings_writer.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace quillix;

namespace {

// Writes that wait at a gate until the test lets them through, recording
// the texts in the order they were written; a text in `failing` fails.
class HeldWrites {
public:
    SettingsWrite function()
    {
        return [this](const QString&, const AppOptions&, const QString& text, const QDateTime&) -> std::optional<QString> {
            started_.release();
            gate_.acquire();
            const QMutexLocker lock(&mutex_);
            written_.append(text);
            if (failing_.contains(text))
                return QStringLiteral("磁盘已满");
            return std::nullopt;
        };
    }

    // True once a write has reached the gate.
    bool wait_for_a_write_to_start() { return started_.tryAcquire(1, 5000); }
    void let_through(int writes) { gate_.release(writes); }
    void fail(const QString& text) { failing_.append(text); }
    QStringList written()
    {
        const QMutexLocker lock(&mutex_);
        return written_;
    }

private:
    QSemaphore started_;
    QSemaphore gate_;
    QMutex mutex_;
    QStringList written_;
    QStringList failing_;
};

// Lets `writes` writes through the gate a moment from now, from a thread of
// its own, while the test's thread waits inside the writer.
std::unique_ptr<QThread> let_through_later(HeldWrites& writes, int count)
{
    std::unique_ptr<QThread> thread(QThread::create([&writes, count] {
        QThread::msleep(50);
        writes.let_through(count);
    }));
    thread->start();
    return thread;
}

}  // namespace

class TstSettingsWriter : public QObject {
    Q_OBJECT

private slots:
    void init();

    void newest_waiting_write_wins();
    void only_the_newest_outcome_is_told_data();
    void only_the_newest_outcome_is_told();
    void write_now_is_the_last_the_file_sees();
    void dropped_writer_finishes_what_was_asked();

private:
    QString path() const { return dir_->filePath(QStringLiteral("calculator_settings.ini")); }

    std::optional<QTemporaryDir> dir_;
    const QDateTime saved_at_ = QDateTime::currentDateTimeUtc();
};

void TstSettingsWriter::init()
{
    dir_.emplace();
    QVERIFY(dir_->isValid());
}

// A burst of switches while a write is under way writes the first and the
// last; the file ends with the last, written by the real writer.
void TstSettingsWriter::newest_waiting_write_wins()
{
    HeldWrites writes;
    const SettingsWrite held = writes.function();
    SettingsWriter writer(path(), nullptr, [&held](const QString& path, const AppOptions& options, const QString& text,
                                                   const QDateTime& saved_at) {
        (void)held(path, options, text, saved_at);
        return write_settings_file(path, options, text, saved_at);
    });
    AppOptions options;
    writer.write_later(options, QStringLiteral("1+1=2"), saved_at_);
    QVERIFY(writes.wait_for_a_write_to_start());
    options.decimal_places = 2;
    writer.write_later(options, QStringLiteral("1+1=2\n2+2=4"), saved_at_);
    options.decimal_places = 3;
    writer.write_later(options, QStringLiteral("1+1=2\n2+2=4\n3+3=6"), saved_at_);
    QVERIFY(writer.has_pending_write());
    writes.let_through(3);
    writer.wait_for_writes();

    QVERIFY(!writer.has_pending_write());
    QCOMPARE(writes.written(), (QStringList{QStringLiteral("1+1=2"), QStringLiteral("1+1=2\n2+2=4\n3+3=6")}));
    AppOptions read;
    const LoadOutcome outcome = read_settings_file(path(), read);
    QCOMPARE(outcome.status, LoadStatus::Loaded);
    QCOMPARE(outcome.last_content, QStringLiteral("1+1=2\n2+2=4\n3+3=6"));
    QCOMPARE(read.decimal_places, 3);
}

void TstSettingsWriter::only_the_newest_outcome_is_told_data()
{
    QTest::addColumn<bool>("older_fails");
    QTest::addColumn<bool>("newest_fails");
    QTest::newRow("the older fails, the newest is written: nothing to tell") << true << false;
    QTest::newRow("both fail: told once") << true << true;
    QTest::newRow("the newest fails: told once") << false << true;
}

void TstSettingsWriter::only_the_newest_outcome_is_told()
{
    QFETCH(bool, older_fails);
    QFETCH(bool, newest_fails);
    HeldWrites writes;
    if (older_fails)
        writes.fail(QStringLiteral("older"));
    if (newest_fails)
        writes.fail(QStringLiteral("newest"));
    SettingsWriter writer(path(), nullptr, writes.function());
    QSignalSpy told(&writer, &SettingsWriter::write_failed);
    writer.write_later(AppOptions(), QStringLiteral("older"), saved_at_);
    QVERIFY(writes.wait_for_a_write_to_start());
    writer.write_later(AppOptions(), QStringLiteral("newest"), saved_at_);
    writes.let_through(2);
    writer.wait_for_writes();

    QCOMPARE(writes.written(), (QStringList{QStringLiteral("older"), QStringLiteral("newest")}));
    QCOMPARE(told.size(), newest_fails ? 1 : 0);
    if (newest_fails)
        QCOMPARE(told.first().first().toString(), QStringLiteral("磁盘已满"));
}

// The close's write waits for the write under way, drops the one waiting,
// and tells nothing of them: its own outcome is the one that counts.
void TstSettingsWriter::write_now_is_the_last_the_file_sees()
{
    HeldWrites writes;
    writes.fail(QStringLiteral("under way"));
    SettingsWriter writer(path(), nullptr, writes.function());
    QSignalSpy told(&writer, &SettingsWriter::write_failed);
    writer.write_later(AppOptions(), QStringLiteral("under way"), saved_at_);
    QVERIFY(writes.wait_for_a_write_to_start());
    writer.write_later(AppOptions(), QStringLiteral("waiting"), saved_at_);
    const std::unique_ptr<QThread> later = let_through_later(writes, 2);
    QCOMPARE(writer.write_now(AppOptions(), QStringLiteral("closing"), saved_at_), std::nullopt);
    later->wait();
    writer.wait_for_writes();

    QCOMPARE(writes.written(), (QStringList{QStringLiteral("under way"), QStringLiteral("closing")}));
    QVERIFY(told.isEmpty());
}

// A window dropped without its close still leaves the newest options.
void TstSettingsWriter::dropped_writer_finishes_what_was_asked()
{
    HeldWrites writes;
    auto writer = std::make_unique<SettingsWriter>(path(), nullptr, writes.function());
    writer->write_later(AppOptions(), QStringLiteral("under way"), saved_at_);
    QVERIFY(writes.wait_for_a_write_to_start());
    writer->write_later(AppOptions(), QStringLiteral("waiting"), saved_at_);
    const std::unique_ptr<QThread> later = let_through_later(writes, 2);
    writer.reset();
    later->wait();
    QCOMPARE(writes.written(), (QStringList{QStringLiteral("under way"), QStringLiteral("waiting")}));
}

QTEST_GUILESS_MAIN(TstSettingsWriter)
#include "tst_settings_writer.moc"
