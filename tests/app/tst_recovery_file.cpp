// The recovery file: its form, what counts as one, and who may touch it.

#include "file_bytes.h"
#include "app/recovery_file.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace quillix;

namespace {

using quillix::testing::read_bytes;
using quillix::testing::write_bytes;

}  // namespace

class TstRecoveryFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void text_reads_back_exactly_data();
    void text_reads_back_exactly();
    void other_files_are_not_taken_for_one_data();
    void other_files_are_not_taken_for_one();
    void keeper_writes_after_the_pause_and_the_next_run_finds_it();
    void discard_removes_the_file();
    void unreadable_file_is_left_alone();
    void second_window_keeps_its_hands_off();
    void lock_of_a_process_that_died_is_taken_over();

private:
    QString path() const { return dir_->filePath(QStringLiteral("calculator_settings.ini.recovery")); }

    std::optional<QTemporaryDir> dir_;
    QString text_;
};

void TstRecoveryFile::init()
{
    dir_.emplace();
    QVERIFY(dir_->isValid());
    text_.clear();
}

void TstRecoveryFile::text_reads_back_exactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("lines and results") << QStringLiteral("1+2=3\n1,234.5×3=3,703.5\n\n");
    QTest::newRow("no-break and ideographic spaces") << QString::fromUtf16(u"1\u00A0234\u3000=x");
    QTest::newRow("characters beyond the basic plane") << QString::fromUtf16(u"\U0001D7D9+1 \U0001F600");
    QTest::newRow("a byte order mark at the start") << QString::fromUtf16(u"\uFEFF1+1");
}

void TstRecoveryFile::text_reads_back_exactly()
{
    QFETCH(QString, text);
    QCOMPARE(parse_recovery_file(recovery_file_bytes(text)), std::optional<QString>(text));
    QVERIFY(!write_recovery_file(path(), text));
    QCOMPARE(parse_recovery_file(read_bytes(path())), std::optional<QString>(text));
}

void TstRecoveryFile::other_files_are_not_taken_for_one_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = recovery_file_bytes(QStringLiteral("1+1=2"));
    const qsizetype header_end = good.indexOf('\n') + 1;
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("a settings file") << QByteArray("[Settings]\nfont_size = 12\n");
    QTest::newRow("text without the header") << good.mid(header_end);
    QTest::newRow("base64 cut short") << good.left(good.size() - 3);
    QTest::newRow("not base64") << good.left(header_end) + "\xE4\xBD\xA0\xE5\xA5\xBD\n";
    QTest::newRow("bytes that are not UTF-8") << good.left(header_end) + QByteArray("\xFF\xFE").toBase64() + "\n";
}

void TstRecoveryFile::other_files_are_not_taken_for_one()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(parse_recovery_file(bytes), std::nullopt);
}

void TstRecoveryFile::keeper_writes_after_the_pause_and_the_next_run_finds_it()
{
    {
        RecoveryKeeper keeper(path(), [this] { return text_; });
        QVERIFY(keeper.owns_file());
        QCOMPARE(keeper.left_over_text(), std::nullopt);
        text_ = QStringLiteral("6×7=42");
        keeper.text_changed();
        QVERIFY(keeper.has_pending_write());
        QVERIFY(!QFile::exists(path()));  // not on the key path: only after the pause
        QTRY_VERIFY(!keeper.has_pending_write());
        QCOMPARE(parse_recovery_file(read_bytes(path())), std::optional<QString>(text_));
    }
    // The run ended without discard(), as a crash ends it.
    RecoveryKeeper next(path(), [] { return QString(); });
    QCOMPARE(next.left_over_text(), std::optional<QString>(QStringLiteral("6×7=42")));
}

void TstRecoveryFile::discard_removes_the_file()
{
    RecoveryKeeper keeper(path(), [this] { return text_; });
    text_ = QStringLiteral("1+1=2");
    QVERIFY(keeper.write_now());
    QVERIFY(QFile::exists(path()));
    keeper.text_changed();
    keeper.discard();  // a write still waiting for the pause does not come back
    QVERIFY(!QFile::exists(path()));
    QTest::qWait(RecoveryKeeper::PAUSE_MS + 100);
    QVERIFY(!QFile::exists(path()));
}

void TstRecoveryFile::unreadable_file_is_left_alone()
{
    const QByteArray foreign("my own notes, not Quillix's\n");
    QVERIFY(write_bytes(path(), foreign));
    RecoveryKeeper keeper(path(), [] { return QStringLiteral("new text"); });
    QCOMPARE(keeper.left_over_text(), std::nullopt);
    keeper.text_changed();
    QVERIFY(!keeper.write_now());
    keeper.discard();
    QCOMPARE(read_bytes(path()), foreign);
}

void TstRecoveryFile::second_window_keeps_its_hands_off()
{
    RecoveryKeeper first(path(), [] { return QStringLiteral("first"); });
    QVERIFY(first.write_now());
    RecoveryKeeper second(path(), [] { return QStringLiteral("second"); });
    QVERIFY(!second.owns_file());
    QCOMPARE(second.left_over_text(), std::nullopt);  // a live window's file is no left-over
    QVERIFY(!second.write_now());
    second.discard();
    QCOMPARE(parse_recovery_file(read_bytes(path())), std::optional<QString>(QStringLiteral("first")));
}

void TstRecoveryFile::lock_of_a_process_that_died_is_taken_over()
{
#ifdef Q_OS_UNIX
    QVERIFY(!write_recovery_file(path(), QStringLiteral("left by a crash")));
    // A child takes the lock and dies holding it, as a killed Quillix does.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(path() + QStringLiteral(".lock"));
        _exit(lock.tryLock(0) ? 0 : 1);  // no unlock: the lock file stays behind
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(path() + QStringLiteral(".lock")));

    RecoveryKeeper keeper(path(), [] { return QString(); });
    QVERIFY(keeper.owns_file());
    QCOMPARE(keeper.left_over_text(), std::optional<QString>(QStringLiteral("left by a crash")));
#else
    QSKIP("needs fork()");
#endif
}

QTEST_GUILESS_MAIN(TstRecoveryFile)
#include "tst_recovery_file.moc"
