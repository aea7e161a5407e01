// The files kept in the home folder as they meet the file system: what the
// user is told of a failure, what a write may replace (a regular file, also
// through a link, and nothing else), and the copies set aside of a file that
// could not be read.

#include "file_bytes.h"
#include "platform/error_numbers.h"
#include "store/app_options.h"
#include "store/atomic_file.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"
#include "store/stored_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace quillix;

namespace {

using quillix::testing::read_bytes;
using quillix::testing::write_bytes;

// The one name the stored file gets in every test. When no link is wanted, the node itself takes
// this name; otherwise the first link does.
const QString FILE_NAME = QStringLiteral("calculator_settings.ini");

// Everything in `folder`, hidden entries and links included.
[[maybe_unused]] QStringList entries(const QString& folder)
{
    // AllEntries alone leaves out hidden dot-files and System entries such as pipes, device nodes
    // and dangling links. Without these flags a leftover temporary file or link would not show in
    // the before and after comparisons.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    // Sorting removes any dependence on the order the file system lists names in, so two listings
    // of an unchanged folder compare equal.
    names.sort();
    return names;
}

#ifdef Q_OS_UNIX
// What stands at `path` itself, without following a link.
QString kind_at(const QString& path)
{
    // lstat does not follow a link, so a test can tell a link left in place from one that a write
    // replaced with a regular file.
    struct stat info { };
    // Any lstat failure, a missing entry included, reads as "nothing", which never equals a kind a
    // test expects.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    // These strings match the kind column of the data rows, so a row's kind compares directly with
    // what stands on disk.
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    if (S_ISREG(info.st_mode))
        return QStringLiteral("file");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("pipe");
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("device");
    // Sockets and any other type land here.
    return QStringLiteral("other");
}
#endif

}  // namespace

class TstStoredFile : public QObject {
    Q_OBJECT

private slots:
    void error_numbers_read_as_chinese_data();
    void error_numbers_read_as_chinese();
    void only_regular_files_are_replaced_data();
    void only_regular_files_are_replaced();
    void settings_and_recovery_writes_refuse_a_device_alike();
    void links_to_files_are_written_through_data();
    void links_to_files_are_written_through();
    void replaced_file_keeps_its_rights();
    void damaged_content_is_set_aside_once();
};

// The same error number can read differently by direction of access: EACCES and ENOENT each appear
// with both Read and Write.
void TstStoredFile::error_numbers_read_as_chinese_data()
{
    QTest::addColumn<int>("error_number");
    QTest::addColumn<FileAccess>("access");
    QTest::addColumn<QString>("text");

    QTest::newRow("a full disk") << ENOSPC << FileAccess::Write << QStringLiteral("磁盘已满");
    QTest::newRow("a full quota") << QUOTA_EXCEEDED_ERROR << FileAccess::Write << QStringLiteral("磁盘配额已用完");
    QTest::newRow("a file past the size limit") << EFBIG << FileAccess::Write << QStringLiteral("文件太大");
    QTest::newRow("no right to write") << EACCES << FileAccess::Write << QStringLiteral("没有写入权限");
    QTest::newRow("no right to read") << EACCES << FileAccess::Read << QStringLiteral("没有读取权限");
    // EPERM is expected to give exactly the EACCES write text.
    QTest::newRow("an operation not permitted is a missing right")
        << EPERM << FileAccess::Write << QStringLiteral("没有写入权限");
    QTest::newRow("a read-only disk") << EROFS << FileAccess::Write << QStringLiteral("磁盘为只读");
    QTest::newRow("a missing file to read") << ENOENT << FileAccess::Read << QStringLiteral("文件不存在");
    QTest::newRow("a missing folder to write in") << ENOENT << FileAccess::Write << QStringLiteral("所在文件夹不存在");
    QTest::newRow("a file where a folder should be")
        << ENOTDIR << FileAccess::Write << QStringLiteral("路径中有一项不是文件夹");
    QTest::newRow("a folder where the file should be") << EISDIR << FileAccess::Read << QStringLiteral("这是一个文件夹");
    QTest::newRow("a name too long") << ENAMETOOLONG << FileAccess::Write << QStringLiteral("文件名太长");
    QTest::newRow("links in a loop") << ELOOP << FileAccess::Write << QStringLiteral("符号链接太多或成环");
    QTest::newRow("a failing disk") << EIO << FileAccess::Write << QStringLiteral("磁盘读写出错");
    QTest::newRow("too many open files") << EMFILE << FileAccess::Read << QStringLiteral("打开的文件太多");
    QTest::newRow("no memory") << ENOMEM << FileAccess::Write << QStringLiteral("内存不足");
    QTest::newRow("a busy file") << EBUSY << FileAccess::Write << QStringLiteral("文件正被占用");
    // The expected text is built from EXDEV's own value, so the row holds on any platform and
    // checks that the number appears in the message.
    QTest::newRow("an error without a phrase gives its number")
        << EXDEV << FileAccess::Write << QStringLiteral("系统错误（错误码 %1）").arg(EXDEV);
}

void TstStoredFile::error_numbers_read_as_chinese()
{
    QFETCH(int, error_number);
    QFETCH(FileAccess, access);
    QFETCH(QString, text);
    // QCOMPARE compares whole strings, so one extra or missing character fails the row.
    QCOMPARE(file_error_text(error_number, access), text);
}

// Each kind is tried under the stored name itself and behind a link at that name, since a write
// that follows the link reaches the node.
void TstStoredFile::only_regular_files_are_replaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("linked");

    QTest::newRow("a pipe") << QStringLiteral("pipe") << false;
    QTest::newRow("a link to a pipe") << QStringLiteral("pipe") << true;
    QTest::newRow("a device") << QStringLiteral("device") << false;
    QTest::newRow("a link to a device") << QStringLiteral("device") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
    QTest::newRow("a link to a folder") << QStringLiteral("folder") << true;
}

// A rename over a device node (as root, behind a link) would put a regular
// file in its place; every write refuses it, says why, and leaves nothing.
void TstStoredFile::only_regular_files_are_replaced()
{
#ifdef Q_OS_WIN
    QSKIP("pipes and device nodes are POSIX files; tst_windows_files covers what is no disk file on Windows");
#else
    QFETCH(QString, kind);
    QFETCH(bool, linked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Unlinked, the node takes the stored file's name. Linked, it gets a name of its own and the
    // link takes FILE_NAME.
    const QString node = dir.filePath(linked ? QStringLiteral("node") : FILE_NAME);
    const QByteArray native = QFile::encodeName(node);
    if (kind == QStringLiteral("pipe")) {
        // Making a pipe needs no special rights, so a failure here fails the row, unlike the mknod
        // skip below.
        QCOMPARE(::mkfifo(native.constData(), 0666), 0);
    } else if (kind == QStringLiteral("device")) {
        // The numbers of /dev/null, in a node of the test's own.
        if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root (CAP_MKNOD)");
    } else {
        QVERIFY(QDir().mkdir(node));
    }
    const QString path = dir.filePath(FILE_NAME);
    if (linked)
        QVERIFY(QFile::link(node, path));
    // Taken once the node and any link exist, so the final comparison shows the refused write left
    // no extra entry behind.
    const QStringList before = entries(dir.path());

    // Success is an empty optional and failure a message, as the checks below read it.
    const std::optional<QString> error = write_file_atomically(path, QByteArrayLiteral("new"));
    QVERIFY(error);
    QVERIFY2(error->startsWith(not_a_regular_file_text() + QStringLiteral("（")), qPrintable(*error));
    // The node, not the link, must be named, so through a link the message points at what was
    // refused.
    QVERIFY2(error->contains(node), qPrintable(*error));
    QCOMPARE(kind_at(node), kind);
    // A rename over the path would have turned either the node or the link into a regular file.
    QCOMPARE(kind_at(path), linked ? QStringLiteral("link") : kind);
    QCOMPARE(entries(dir.path()), before);
#endif
}

// One pipe stands behind both links, so the settings write and the recovery write meet the same
// refusal.
void TstStoredFile::settings_and_recovery_writes_refuse_a_device_alike()
{
#ifdef Q_OS_WIN
    QSKIP("named pipes in the file system are POSIX files; tst_windows_files covers what is no disk file on Windows");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
    const QString settings = dir.filePath(FILE_NAME);
    const QString recovery = settings + QStringLiteral(".recovery");
    QVERIFY(QFile::link(pipe, settings));
    QVERIFY(QFile::link(pipe, recovery));

    // Default options and a short text, because the refusal concerns what stands at the path, not
    // what would go in.
    const std::optional<QString> settings_error = write_settings_file(settings, AppOptions(), QStringLiteral("1+1=2"));
    const std::optional<QString> recovery_error = write_recovery_file(recovery, QStringLiteral("1+1=2"));
    QVERIFY(settings_error && recovery_error);
    QVERIFY2(settings_error->contains(not_a_regular_file_text()), qPrintable(*settings_error));
    QVERIFY2(recovery_error->contains(not_a_regular_file_text()), qPrintable(*recovery_error));
    // Both writes must leave the pipe still a pipe.
    QCOMPARE(kind_at(pipe), QStringLiteral("pipe"));
#endif
}

// Each entry is a link target. A leading slash means a path under the temporary folder; each
// further entry is made where the one before points.
void TstStoredFile::links_to_files_are_written_through_data()
{
    // How the settings file reaches its target, from the home folder.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<bool>("target_exists");

    QTest::newRow("an absolute link") << QStringList{QStringLiteral("/dotfiles/quillix.ini")} << true;
    QTest::newRow("a relative link") << QStringList{QStringLiteral("dotfiles/quillix.ini")} << true;
    // The home link points at dotfiles/current.ini, which is itself a link to quillix.ini beside
    // it.
    QTest::newRow("a link to a link")
        << QStringList{QStringLiteral("dotfiles/current.ini"), QStringLiteral("quillix.ini")} << true;
    // The link dangles at first, so the write must create the target rather than replace the link.
    QTest::newRow("a link to a file not made yet") << QStringList{QStringLiteral("/dotfiles/quillix.ini")} << false;
}

// A settings file kept in a dotfiles repository and linked from the home
// folder: the write lands in the repository's file, and the link stays.
void TstStoredFile::links_to_files_are_written_through()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need a privilege on Windows; tst_windows_files covers replacing there");
#else
    QFETCH(QStringList, links);
    QFETCH(bool, target_exists);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dotfiles")));
    const QString target = dir.filePath(QStringLiteral("dotfiles/quillix.ini"));
    if (target_exists)
        QVERIFY(write_bytes(target, "old"));
    // Each link is made where the one before it points: the first in the
    // home folder, the others beside their targets.
    QString at = dir.filePath(FILE_NAME);
    for (const QString& link : links) {
        // "/dotfiles/quillix.ini" becomes the temporary folder path plus that text. A relative
        // entry is stored as written and resolves against the link's own folder.
        const QString to = link.startsWith(u'/') ? dir.path() + link : link;
        QCOMPARE(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()), 0);
        // For the two-link row, at moves from the home file to dotfiles/current.ini. There the
        // link "quillix.ini" is made, resolving to dotfiles/quillix.ini. An absolute target passes
        // through filePath unchanged.
        at = QFileInfo(at).absoluteDir().filePath(to);
    }

    QCOMPARE(write_file_atomically(dir.filePath(FILE_NAME), "new"), std::nullopt);
    QCOMPARE(kind_at(dir.filePath(FILE_NAME)), QStringLiteral("link"));
    QCOMPARE(kind_at(target), QStringLiteral("file"));
    QCOMPARE(read_bytes(target), QByteArray("new"));
    // Reading through the link gives the new bytes, so the link still leads to the written file.
    QCOMPARE(read_bytes(dir.filePath(FILE_NAME)), QByteArray("new"));
    // Any name containing "quillix.ini." beside the target would be a leftover of the write.
    QCOMPARE(entries(dir.filePath(QStringLiteral("dotfiles"))).filter(QStringLiteral("quillix.ini.")), QStringList());

    // Links in a loop lead nowhere: refused, with the reason.
    const QString loop = dir.filePath(QStringLiteral("loop.ini"));
    // A link naming itself never resolves, so the write must fail with the ELOOP text.
    QCOMPARE(::symlink("loop.ini", QFile::encodeName(loop).constData()), 0);
    const std::optional<QString> error = write_file_atomically(loop, "new");
    QVERIFY(error);
    // The message opens with the same phrase file_error_text gives for ELOOP on write.
    QVERIFY2(error->startsWith(file_error_text(ELOOP, FileAccess::Write)), qPrintable(*error));
    QCOMPARE(kind_at(loop), QStringLiteral("link"));
#endif
}

void TstStoredFile::replaced_file_keeps_its_rights()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX modes do not exist on Windows; tst_windows_files checks that attributes are kept");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(FILE_NAME);
    QVERIFY(write_bytes(path, "old"));
    // The mode is set on the existing file, so the check below shows what an atomic replacement
    // does with it.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QCOMPARE(write_file_atomically(path, "new"), std::nullopt);
    struct stat info { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Masking with 07777 drops the file-type bits, leaving permission, setuid, setgid and sticky
    // bits.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(read_bytes(path), QByteArray("new"));
    // The folder holds only the stored file, with no temporary entry left.
    QCOMPARE(entries(dir.path()), QStringList{FILE_NAME});
#endif
}

// A damaged file that is never rewritten (read-only, or every run killed)
// meets every start: one copy per content, however often that is.
void TstStoredFile::damaged_content_is_set_aside_once()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(FILE_NAME);
    // Matches every set-aside copy: the name, ".unreadable-", then anything.
    const QString pattern = FILE_NAME + QStringLiteral(".unreadable-*");
    QVERIFY(write_bytes(path, "damaged one"));

    const std::optional<SetAsideCopy> first = set_aside(path, SetAside::Copy);
    QVERIFY(first);
    // No copy of this content existed yet.
    QVERIFY(!first->earlier);
    const std::optional<SetAsideCopy> again = set_aside(path, SetAside::Copy);
    QVERIFY(again);
    // The second call reports the copy already made and returns its path; the count of one below
    // shows nothing new was written.
    QVERIFY(again->earlier);
    QCOMPARE(again->path, first->path);
    QCOMPARE(QDir(dir.path()).entryList({pattern}, QDir::Files).size(), 1);

    // Other damage is other content: a copy of its own.
    QVERIFY(write_bytes(path, "damaged two"));
    // Different content is not matched to the first copy, so it gets a path of its own while the
    // first keeps "damaged one".
    const std::optional<SetAsideCopy> other = set_aside(path, SetAside::Copy);
    QVERIFY(other);
    QVERIFY(!other->earlier);
    QVERIFY(other->path != first->path);
    QCOMPARE(read_bytes(other->path), QByteArray("damaged two"));
    QCOMPARE(read_bytes(first->path), QByteArray("damaged one"));

    // A copy the user removed is made again: it is the only one.
    QVERIFY(QFile::remove(other->path));
    // With its copy removed, the same content counts as new again: what is earlier depends on the
    // copies still on disk.
    const std::optional<SetAsideCopy> remade = set_aside(path, SetAside::Copy);
    QVERIFY(remade);
    QVERIFY(!remade->earlier);
    QCOMPARE(read_bytes(remade->path), QByteArray("damaged two"));
    // The copy of "damaged one" and the remade copy of "damaged two".
    QCOMPARE(QDir(dir.path()).entryList({pattern}, QDir::Files).size(), 2);
}

// Runs under a core application, since nothing here needs the GUI.
QTEST_GUILESS_MAIN(TstStoredFile)
#include "tst_stored_file.moc"
