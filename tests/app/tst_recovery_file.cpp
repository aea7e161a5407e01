// The recovery file: its form, what counts as one, and who may touch it.

#include "file_bytes.h"
#include "recovered_text.h"
#include "store/recovery_file.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>

#include <atomic>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace quillix;

namespace {

using quillix::testing::read_bytes;
using quillix::testing::recovered_text;
using quillix::testing::write_bytes;

}  // namespace

// Test fixture for the recovery file and RecoveryKeeper; each test works on one file in its own
// temporary folder, and the keeper's text callbacks read text_ through a captured this.
class TstRecoveryFile : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before every test function, so no test sees another's files or text.
    void init();

    // Each _data slot fills the rows that the test function of the same name then runs once per
    // row.
    void text_reads_back_exactly_data();
    void text_reads_back_exactly();
    void other_files_are_not_taken_for_one_data();
    void other_files_are_not_taken_for_one();
    void file_says_when_it_was_written();
    void keeper_writes_after_the_pause_and_the_next_run_finds_it();
    void steady_typing_is_written_within_the_longest_delay();
    void discard_removes_the_file();
    void unreadable_file_is_moved_aside_and_protection_goes_on_data();
    void unreadable_file_is_moved_aside_and_protection_goes_on();
    void second_window_keeps_its_hands_off();
    void lock_of_a_process_that_died_is_taken_over();
    void lock_of_another_computer_shows_its_text_and_says_so();
    void folder_that_cannot_hold_the_lock_is_told();
    void write_of_a_text_seen_before_is_not_skipped_while_another_runs();
    void failed_write_is_tried_again();
    void text_too_large_to_read_back_is_not_written();

private:
    // Every test uses this one name in the current folder; the lock is the sibling reached by
    // appending ".lock" to it.
    QString path() const { return dir_->filePath(QStringLiteral("calculator_settings.ini.recovery")); }

    // Optional so that init() can put a new folder in place for each test; emplace destroys the
    // previous QTemporaryDir, which removes its folder by default.
    std::optional<QTemporaryDir> dir_;
    // What the keepers under test read as the current text when they write; tests change it before
    // calling text_changed() or write_now().
    QString text_;
};

void TstRecoveryFile::init()
{
    // The folder of the previous test is removed here, before the new one is made.
    dir_.emplace();
    QVERIFY(dir_->isValid());
    text_.clear();
}

void TstRecoveryFile::text_reads_back_exactly_data()
{
    QTest::addColumn<QString>("text");
    // An empty text must come back as an empty string, not as std::nullopt, which means "not a
    // recovery file".
    QTest::newRow("empty") << QString();
    QTest::newRow("lines and results") << QStringLiteral("1+2=3\n1,234.5×3=3,703.5\n\n");
    QTest::newRow("no-break and ideographic spaces") << QString::fromUtf16(u"1\u00A0234\u3000=x");
    QTest::newRow("characters beyond the basic plane") << QString::fromUtf16(u"\U0001D7D9+1 \U0001F600");
    // A leading byte order mark belongs to the text and must survive, not be dropped as an
    // encoding mark.
    QTest::newRow("a byte order mark at the start") << QString::fromUtf16(u"\uFEFF1+1");
}

void TstRecoveryFile::text_reads_back_exactly()
{
    QFETCH(QString, text);
    // Checks the in-memory form first, then the same text written to disk and read back.
    QCOMPARE(recovered_text(recovery_file_bytes(text)), std::optional<QString>(text));
    // write_recovery_file gives an empty optional on success and a reason string on failure, hence
    // the negation.
    QVERIFY(!write_recovery_file(path(), text));
    QCOMPARE(recovered_text(read_bytes(path())), std::optional<QString>(text));
}

void TstRecoveryFile::other_files_are_not_taken_for_one_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = recovery_file_bytes(QStringLiteral("1+1=2"));
    // Offset just past the first newline: for "header\nbody\n" indexOf gives 6 and header_end is
    // 7, so left() keeps the header line and mid() keeps the body.
    const qsizetype header_end = good.indexOf('\n') + 1;
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("a settings file") << QByteArray("[Settings]\nfont_size = 12\n");
    QTest::newRow("text without the header") << good.mid(header_end);
    // Dropping the last three bytes cuts into the encoded line and its newline.
    QTest::newRow("base64 cut short") << good.left(good.size() - 3);
    // A correct header followed by bytes that are not base64.
    QTest::newRow("not base64") << good.left(header_end) + "\xE4\xBD\xA0\xE5\xA5\xBD\n";
    // Valid base64 whose decoded bytes are not valid UTF-8, so the check must go past the encoding
    // step.
    QTest::newRow("bytes that are not UTF-8") << good.left(header_end) + QByteArray("\xFF\xFE").toBase64() + "\n";
}

void TstRecoveryFile::other_files_are_not_taken_for_one()
{
    QFETCH(QByteArray, bytes);
    // Each must be rejected outright rather than read as some text.
    QCOMPARE(recovered_text(bytes), std::nullopt);
}

void TstRecoveryFile::file_says_when_it_was_written()
{
    // The time carries milliseconds so that the round trip is checked to that precision.
    const QDateTime written = QDateTime::fromString(QStringLiteral("2026-12-17T11:22:33.456Z"), Qt::ISODateWithMs);
    const std::optional<RecoveredText> read = read_recovery_bytes(recovery_file_bytes(QStringLiteral("1+1"), written));
    QVERIFY(read);
    QCOMPARE(read->text, QStringLiteral("1+1"));
    QCOMPARE(read->written, std::optional<QDateTime>(written));
    // Files of the first version say nothing of it.
    const std::optional<RecoveredText> old = read_recovery_bytes("Quillix recovery file 1\nMSsx\n");
    QVERIFY(old);
    QCOMPARE(old->text, QStringLiteral("1+1"));
    QCOMPARE(old->written, std::nullopt);
}

void TstRecoveryFile::keeper_writes_after_the_pause_and_the_next_run_finds_it()
{
    {
        // The keeper asks the callback for the text when it writes, so text_ is read at write time
        // and not at text_changed().
        RecoveryKeeper keeper(path(), [this] { return text_; });
        // A fresh folder holds nothing left over.
        QVERIFY(!keeper.left_over());
        text_ = QStringLiteral("6×7=42");
        keeper.text_changed();
        // text_changed() only starts the pause; nothing is written before it ends.
        QVERIFY(!QFile::exists(path()));  // not on the key path: only after the pause
        // QTRY_COMPARE keeps the event loop running while it polls, which lets the pause timer
        // fire.
        QTRY_COMPARE(recovered_text(read_bytes(path())), std::optional<QString>(text_));
    }
    // The run ended without discard(), as a crash ends it.
    const QDateTime before_close = QDateTime::currentDateTimeUtc();
    RecoveryKeeper next(path(), [] { return QString(); });
    QVERIFY(next.left_over());
    QCOMPARE(next.left_over()->text, QStringLiteral("6×7=42"));
    QVERIFY(next.left_over()->written && *next.left_over()->written <= before_close);
    // The first keeper released its lock when it was destroyed, so the next run has nothing to
    // warn about.
    QCOMPARE(next.notice(), std::nullopt);
}

// The pause timer starts again at every change: a key every 100 ms would
// put the write off for as long as the typing goes on.
void TstRecoveryFile::steady_typing_is_written_within_the_longest_delay()
{
    RecoveryKeeper keeper(path(), [this] { return text_; });
    QElapsedTimer typing;
    typing.start();
    // Bounded at three times the longest delay so a keeper that never writes fails instead of
    // looping; the loop ends as soon as the file appears.
    while (!QFile::exists(path()) && typing.elapsed() < 3 * RecoveryKeeper::MAX_DELAY_MS) {
        text_ += u'1';
        keeper.text_changed();
        // qWait runs the event loop, so the keeper's timers can fire between keys.
        QTest::qWait(100);
    }
    QVERIFY2(QFile::exists(path()), "nothing was written while the typing went on");
    // The file must hold some of the typed text, not an empty one.
    QVERIFY(!recovered_text(read_bytes(path())).value_or(QString()).isEmpty());
}

void TstRecoveryFile::discard_removes_the_file()
{
    RecoveryKeeper keeper(path(), [this] { return text_; });
    text_ = QStringLiteral("1+1=2");
    // write_now() writes at once and returns whether it succeeded.
    QVERIFY(keeper.write_now());
    QVERIFY(QFile::exists(path()));
    // Leaves a write waiting for the pause, for discard() to cancel.
    keeper.text_changed();
    keeper.discard();  // a write still waiting for the pause does not come back
    QVERIFY(!QFile::exists(path()));
    // Waits past the pause to show the cancelled write never fires.
    QTest::qWait(RecoveryKeeper::PAUSE_MS + 100);
    QVERIFY(!QFile::exists(path()));
}

void TstRecoveryFile::unreadable_file_is_moved_aside_and_protection_goes_on_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a foreign file") << QStringLiteral("foreign");
    QTest::newRow("an empty file") << QStringLiteral("empty");
    QTest::newRow("a damaged file") << QStringLiteral("damaged");
    QTest::newRow("a pipe, which would block a read for ever") << QStringLiteral("fifo");
    QTest::newRow("a link to a device that never ends") << QStringLiteral("zero");
    QTest::newRow("a file too large to be one") << QStringLiteral("huge");
}

// None of these may stop this run or any later one from keeping the text,
// and none may be lost: each is moved aside, and the user told where.
void TstRecoveryFile::unreadable_file_is_moved_aside_and_protection_goes_on()
{
    QFETCH(QString, kind);
    // Kept so the test can compare the file moved aside byte for byte.
    const QByteArray foreign("my own notes, not Quillix's\n");
    if (kind == QStringLiteral("foreign")) {
        QVERIFY(write_bytes(path(), foreign));
    } else if (kind == QStringLiteral("empty")) {
        QVERIFY(write_bytes(path(), QByteArray()));
    } else if (kind == QStringLiteral("damaged")) {
        QVERIFY(write_bytes(path(), recovery_file_bytes(QStringLiteral("1+1=2")).chopped(3)));
    } else if (kind == QStringLiteral("fifo") || kind == QStringLiteral("zero")) {
#ifdef Q_OS_WIN
        QSKIP("pipes and devices in the file system are POSIX files; tst_windows_files covers what is no disk file");
#else
        if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path()));
#endif
    } else {
        QFile huge(path());
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 600 MiB, beyond the sizes the last test shows being written and read back.
        QVERIFY(huge.resize(600LL * 1024 * 1024));  // sparse: nothing reaches the disk
    }
    RecoveryKeeper keeper(path(), [] { return QStringLiteral("new text"); });
    QVERIFY(!keeper.left_over());
    QVERIFY(keeper.notice());
    // QDir::System is needed so the pipe and the link to a device are listed too; QDir::Files
    // alone lists ordinary files.
    const QStringList aside = QDir(dir_->path()).entryList({QStringLiteral("*.recovery.unreadable-*")}, QDir::System |
                                                                                                        QDir::Files);
    // Exactly one file moved aside, and nothing left behind at the recovery path.
    QCOMPARE(aside.size(), 1);
    // The notice must name the file moved aside so the user can find it.
    QVERIFY2(keeper.notice()->contains(aside.first()), qPrintable(*keeper.notice()));
    if (kind == QStringLiteral("foreign"))
        QCOMPARE(read_bytes(dir_->filePath(aside.first())), foreign);
    // With the unreadable file out of the way, writing at the path works in this same run.
    QVERIFY(keeper.write_now());
    QCOMPARE(recovered_text(read_bytes(path())), std::optional<QString>(QStringLiteral("new text")));
}

void TstRecoveryFile::second_window_keeps_its_hands_off()
{
    // The first keeper holds the lock for as long as it lives.
    RecoveryKeeper first(path(), [] { return QStringLiteral("first"); });
    QVERIFY(first.write_now());
    RecoveryKeeper second(path(), [] { return QStringLiteral("second"); });
    // The second keeper sees the lock as held by a live process, not as a stale left-over.
    QVERIFY(!second.left_over());  // a live window's file is no left-over
    QVERIFY(second.notice());  // and this one's text is not protected
    // The second keeper must not overwrite the first one's file.
    QVERIFY(!second.write_now());
    // Nor may its discard() remove a file it does not own.
    second.discard();
    QCOMPARE(recovered_text(read_bytes(path())), std::optional<QString>(QStringLiteral("first")));
}

void TstRecoveryFile::lock_of_a_process_that_died_is_taken_over()
{
#ifdef Q_OS_UNIX
    QVERIFY(!write_recovery_file(path(), QStringLiteral("left by a crash")));
    // A child takes the lock and dies holding it, as a killed Quillix does.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(path() + QStringLiteral(".lock"));
        // _exit skips destructors, so QLockFile never unlocks and its file keeps the child's pid.
        _exit(lock.tryLock(0) ? 0 : 1);  // no unlock: the lock file stays behind
    }
    int status = 0;
    // Reaping the child ensures its pid no longer belongs to a live process when the keeper checks
    // the lock.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(path() + QStringLiteral(".lock")));

    RecoveryKeeper keeper(path(), [] { return QString(); });
    // The stale lock is taken over: the left-over text is offered and no warning is given.
    QVERIFY(keeper.left_over());
    QCOMPARE(keeper.left_over()->text, QStringLiteral("left by a crash"));
    QCOMPARE(keeper.notice(), std::nullopt);
    QVERIFY(keeper.write_now());
#else
    QSKIP("needs fork() to leave the lock of a process that died");
#endif
}

// A home folder shared between computers: the lock names the other one,
// whose process cannot be looked for from here.
void TstRecoveryFile::lock_of_another_computer_shows_its_text_and_says_so()
{
    QVERIFY(!write_recovery_file(path(), QStringLiteral("typed over there")));
    // The lock names a pid, an application and another host, so the keeper cannot test whether
    // that process is alive.
    QVERIFY(write_bytes(path() + QStringLiteral(".lock"), "4242\nquillix\nanother-computer\n"));
    RecoveryKeeper keeper(path(), [] { return QStringLiteral("here"); });
    QVERIFY(keeper.left_over());
    QCOMPARE(keeper.left_over()->text, QStringLiteral("typed over there"));
    QVERIFY(keeper.notice());
    QVERIFY2(keeper.notice()->contains(QStringLiteral("another-computer")), qPrintable(*keeper.notice()));
    // That lock may still be live, so this run must not write.
    QVERIFY(!keeper.write_now());
    keeper.discard();
    // The other computer's file stays as it was.
    QCOMPARE(recovered_text(read_bytes(path())), std::optional<QString>(QStringLiteral("typed over there")));
}

// A lock that cannot be made (as in a read-only home folder) leaves the
// text unprotected; the user is told rather than left to believe otherwise.
void TstRecoveryFile::folder_that_cannot_hold_the_lock_is_told()
{
    // A folder with content sits where the lock file would go, so the lock can be neither made nor
    // removed.
    QVERIFY(QDir().mkpath(path() + QStringLiteral(".lock/in the way")));
    RecoveryKeeper keeper(path(), [] { return QStringLiteral("text"); });
    QVERIFY(keeper.notice());
    // Without a lock the keeper refuses to write, and its notice says so.
    QVERIFY(!keeper.write_now());
}

// A → B → A with the write of B still running must end with A on disk: a
// write is skipped only for the text of the newest write asked for.
void TstRecoveryFile::write_of_a_text_seen_before_is_not_skipped_while_another_runs()
{
    QSemaphore entered;
    QSemaphore release;
    std::atomic<int> writes{0};
    std::atomic<int> written_files{0};
    // writes++ gives the old count: call 0 is A from write_now(), call 1 is B and blocks until
    // released, and call 2 is A again.
    RecoveryWriter held = [&](const QString& path, const QString& text, const QDateTime& written) {
        if (writes++ == 1) {
            entered.release();
            release.acquire();
        }
        const std::optional<QString> failure = write_recovery_file(path, text, written);
        ++written_files;
        return failure;
    };
    // The custom writer replaces the keeper's own, so the test controls when a write runs.
    RecoveryKeeper keeper(path(), [this] { return text_; }, nullptr, held);
    text_ = QStringLiteral("A");
    QVERIFY(keeper.write_now());
    text_ = QStringLiteral("B");
    keeper.text_changed();
    // Waits until B's write is under way and held.
    QVERIFY(QTest::qWaitFor([&] { return entered.tryAcquire(); }, 5000));  // B's write is held
    text_ = QStringLiteral("A");
    // A is the text of the last finished write; the keeper must still write it, because B is
    // newer.
    keeper.text_changed();
    // Lets the pause end so that A's write is asked for while B's is still held.
    QTest::qWait(RecoveryKeeper::PAUSE_MS + 100);
    release.release();
    // All three writes finish, A's second one after B's.
    QTRY_COMPARE(written_files.load(), 3);
    // A on disk shows the repeated text was not skipped.
    QCOMPARE(recovered_text(read_bytes(path())), std::optional<QString>(QStringLiteral("A")));
}

void TstRecoveryFile::failed_write_is_tried_again()
{
    std::atomic<int> writes{0};
    // The first call reports a failure reason without touching the disk.
    RecoveryWriter failing_once = [&](const QString& path, const QString& text, const QDateTime& written) {
        if (writes++ == 0)
            return std::optional<QString>(QStringLiteral("disk full"));
        return write_recovery_file(path, text, written);
    };
    RecoveryKeeper keeper(path(), [] { return QStringLiteral("1+1=2"); }, nullptr, failing_once);
    keeper.text_changed();
    // The timeout covers the pause, the retry delay and two seconds to spare.
    QTRY_COMPARE_WITH_TIMEOUT(recovered_text(read_bytes(path())), std::optional<QString>(QStringLiteral("1+1=2")),
                              RecoveryKeeper::PAUSE_MS + RecoveryKeeper::RETRY_MS + 2000);
    // Exactly one failure and one retry, with no further writes.
    QCOMPARE(writes.load(), 2);
}

// What is written is read back: a text whose file would pass the limit of
// what is read is refused with its reason, and the file keeps its text.
void TstRecoveryFile::text_too_large_to_read_back_is_not_written()
{
    QVERIFY(!write_recovery_file(path(), QStringLiteral("old")));
    // This size and the one below are just under and just over 48 MiB of one-byte characters, on
    // either side of what is accepted.
    const QString fits(48 * 1024 * 1024 - 1024, u'1');
    const std::optional<QString> fitting = write_recovery_file(path(), fits);
    QVERIFY2(!fitting, qPrintable(fitting.value_or(QString())));
    // A new keeper reads the file back, showing the file that was written is within what is read.
    RecoveryKeeper reader(path(), [] { return QString(); });
    QVERIFY(reader.left_over());
    QCOMPARE(reader.left_over()->text.size(), fits.size());
    // Removes the file and releases the lock before the next write.
    reader.discard();

    // Puts back a small text so the refusal can be seen to leave it in place.
    QVERIFY(!write_recovery_file(path(), QStringLiteral("old")));
    const std::optional<QString> refused = write_recovery_file(path(), QString(48 * 1024 * 1024 + 3, u'1'));
    QVERIFY(refused);
    // The reason string comes from write_recovery_file and must be this message.
    QVERIFY2(refused->contains(QStringLiteral("内容太大")), qPrintable(*refused));
    QCOMPARE(recovered_text(read_bytes(path())), std::optional<QString>(QStringLiteral("old")));
}

// Runs the tests with a QCoreApplication and no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstRecoveryFile)
#include "tst_recovery_file.moc"
