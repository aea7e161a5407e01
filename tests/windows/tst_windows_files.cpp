// The files Quillix keeps, written and read with Windows' own calls: a file
// that an antivirus or backup program holds for a moment, what is no file on
// a disk, Chinese and long paths, the settings file in the system's code
// page with CRLF line ends, and the private folder and named pipe by which
// one start finds another. Their Unix counterparts (fsync, links, planted
// files of another user, socket paths) are tested in tests/app.

#include "file_bytes.h"
#include "platform/home_folder.h"
#include "platform/private_folder.h"
#include "platform/regular_file.h"
#include "store/app_options.h"
#include "store/atomic_file.h"
#include "store/settings_file.h"
#include "store/stored_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

using namespace quillix;
using quillix::testing::read_bytes;
using quillix::testing::write_bytes;

namespace {

// Holds the file at `path` open as an antivirus scanner does: no one else
// may write, delete or replace it while the handle is open.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const QString& path)
        : handle_(::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~ExclusiveHold() { release(); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

    [[nodiscard]] bool is_held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// The folder's entries, but for `except`.
QStringList entries_but(const QString& folder, const QString& except)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(except);
    return names;
}

std::wstring wide(const QString& text)
{
    return QDir::toNativeSeparators(text).toStdWString();
}

}  // namespace

class TstWindowsFiles : public QObject {
    Q_OBJECT

private slots:
    void replace_waits_out_a_brief_hold();
    void replace_gives_up_on_a_lasting_hold();
    void replace_keeps_the_attributes_and_refuses_read_only();
    void what_is_no_disk_file_is_neither_read_nor_replaced_data();
    void what_is_no_disk_file_is_neither_read_nor_replaced();
    void chinese_and_long_paths_work();
    void settings_use_the_code_page_and_crlf();
    void home_folder_is_the_user_profile();
    void private_folder_is_the_users_only();
    void channel_is_a_pipe_per_user_and_session();
};

// A scanner lets go within a moment: the save waits for it rather than
// putting the error box in front of the user.
void TstWindowsFiles::replace_waits_out_a_brief_hold()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    QVERIFY(write_bytes(path, "old"));
    ExclusiveHold hold(path);
    QVERIFY(hold.is_held());
    std::thread releaser([&hold] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        hold.release();
    });
    const std::optional<QString> failure = write_file_atomically(path, "new");
    releaser.join();
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    QCOMPARE(read_bytes(path), QByteArray("new"));
    QVERIFY2(entries_but(dir.path(), QStringLiteral("calculator_settings.ini")).isEmpty(),
             qPrintable(entries_but(dir.path(), QStringLiteral("calculator_settings.ini")).join(u' ')));
}

// Held for good, the file is reported as in use, keeps its old content, and
// no half-made file is left beside it.
void TstWindowsFiles::replace_gives_up_on_a_lasting_hold()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    QVERIFY(write_bytes(path, "old"));
    ExclusiveHold hold(path);
    QVERIFY(hold.is_held());
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> failure = write_file_atomically(path, "new");
    QVERIFY(failure);
    QVERIFY2(failure->contains(QStringLiteral("文件正被占用")), qPrintable(*failure));
    QVERIFY2(failure->contains(QDir::toNativeSeparators(path)), qPrintable(*failure));
    hold.release();
    QCOMPARE(read_bytes(path), QByteArray("old"));
    QVERIFY2(entries_but(dir.path(), QStringLiteral("calculator_settings.ini")).isEmpty(),
             qPrintable(entries_but(dir.path(), QStringLiteral("calculator_settings.ini")).join(u' ')));
}

// ReplaceFile keeps what the user set on the file (here: hidden); a file
// marked read-only is not replaced behind that mark.
void TstWindowsFiles::replace_keeps_the_attributes_and_refuses_read_only()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    QVERIFY(write_bytes(path, "old"));
    QVERIFY(::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    QCOMPARE(write_file_atomically(path, "new"), std::nullopt);
    QCOMPARE(read_bytes(path), QByteArray("new"));
    QVERIFY((::GetFileAttributesW(wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0);

    QVERIFY(::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const std::optional<QString> failure = write_file_atomically(path, "newer");
    QVERIFY(::SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_NORMAL));
    QVERIFY(failure);
    QVERIFY2(failure->contains(QStringLiteral("没有写入权限")), qPrintable(*failure));
    QCOMPARE(read_bytes(path), QByteArray("new"));
}

void TstWindowsFiles::what_is_no_disk_file_is_neither_read_nor_replaced_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a folder") << QStringLiteral("folder");
    // Device names are devices in every folder.
    QTest::newRow("the null device") << QStringLiteral("NUL");
    QTest::newRow("the console") << QStringLiteral("CON");
}

// A device read as a file would wait for input or never end.
void TstWindowsFiles::what_is_no_disk_file_is_neither_read_nor_replaced()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString full = dir.filePath(path);
    QCOMPARE(read_regular_file(full, 1024).status, RegularFileRead::Status::NotAFile);
    QFile file;
    QVERIFY(!open_regular_file(full, file));
    const std::optional<QString> failure = write_file_atomically(full, "text");
    QVERIFY(failure);
    QVERIFY2(failure->contains(not_a_regular_file_text()), qPrintable(*failure));
}

// A home folder named in Chinese, deep enough that its files pass the old
// 260-character limit, holds the settings file like any other.
void TstWindowsFiles::chinese_and_long_paths_work()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder = dir.filePath(QStringLiteral("张三"));
    while (folder.size() < 300)
        folder += QStringLiteral("/财务报表文件夹-%1").arg(folder.size());
    QVERIFY(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("calculator_settings.ini"));
    QVERIFY(path.size() > MAX_PATH);
    AppOptions options;
    const QString text = QStringLiteral("1+2=3\n壹万元");
    QCOMPARE(write_settings_file(path, options, text), std::nullopt);
    QCOMPARE(write_settings_file(path, options, text), std::nullopt);  // replaces it
    AppOptions read_options;
    const LoadOutcome outcome = read_settings_file(path, read_options);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QCOMPARE(outcome.last_content, text);
    const StoredFile stored = read_stored_file(path);
    QCOMPARE(stored.status, StoredFileStatus::Read);
    QVERIFY2(entries_but(folder, QStringLiteral("calculator_settings.ini")).isEmpty(),
             qPrintable(entries_but(folder, QStringLiteral("calculator_settings.ini")).join(u' ')));
}

// The settings file is a text file of the system's: its code page (936 on
// Chinese Windows) and CRLF line ends, so that Notepad and the finance
// department's other tools read it, and a Chinese font's name comes back.
void TstWindowsFiles::settings_use_the_code_page_and_crlf()
{
    if (::GetACP() != 936)
        QSKIP("needs the Chinese code page 936 as the system's (run with a Chinese locale, LANG=zh_CN.UTF-8 "
              "under Wine)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calculator_settings.ini"));
    AppOptions options;
    options.current_font_family = QStringLiteral("微软雅黑");
    QCOMPARE(write_settings_file(path, options, QStringLiteral("1+1=2\n2+2=4")), std::nullopt);
    const QByteArray bytes = read_bytes(path);
    // 微软雅黑 in GBK.
    QVERIFY(bytes.contains("\xce\xa2\xc8\xed\xd1\xc5\xba\xda"));
    QVERIFY(!bytes.contains("微软雅黑"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QVERIFY(bytes.count("\r\n") > 3);
    AppOptions read_options;
    const LoadOutcome outcome = read_settings_file(path, read_options);
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QCOMPARE(read_options.current_font_family, QStringLiteral("微软雅黑"));
    QCOMPARE(outcome.last_content, QStringLiteral("1+1=2\n2+2=4"));
}

// %USERPROFILE% names the home folder, as Windows users and their scripts
// know it; where it names no folder, the account's profile serves.
void TstWindowsFiles::home_folder_is_the_user_profile()
{
    const std::wstring saved = qEnvironmentVariable("USERPROFILE").toStdWString();
    const auto restore = qScopeGuard([&saved] { ::_wputenv_s(L"USERPROFILE", saved.c_str()); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString profile = dir.filePath(QStringLiteral("张三"));
    QVERIFY(QDir().mkdir(profile));
    QCOMPARE(::_wputenv_s(L"USERPROFILE", wide(profile).c_str()), 0);
    QCOMPARE(home_folder(), profile);
    QCOMPARE(settings_file_path(), QDir(profile).filePath(QStringLiteral("calculator_settings.ini")));
    QCOMPARE(::_wputenv_s(L"USERPROFILE", wide(dir.filePath(QStringLiteral("gone"))).c_str()), 0);
    QCOMPARE(home_folder(), QDir::homePath());
}

// The folder for the lock is made the user's alone; one that lets others
// add files is refused, as is a file where the folder belongs.
void TstWindowsFiles::private_folder_is_the_users_only()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("quillix"));
    QCOMPARE(make_private_folder(folder), 0);
    QCOMPARE(make_private_folder(folder), 0);  // there already: left as it is
    const std::optional<FolderFault> fault = private_folder_fault_of(folder);
    QVERIFY2(!fault, fault ? qPrintable(QString::number(int(fault->kind))) : "");

    const QString file = dir.filePath(QStringLiteral("file"));
    QVERIFY(write_bytes(file, "x"));
    QCOMPARE(private_folder_fault_of(file)->kind, FolderFault::Kind::NotAFolder);
    QCOMPARE(private_folder_fault_of(dir.filePath(QStringLiteral("missing")))->kind, FolderFault::Kind::Unreachable);
    QVERIFY(!is_another_users_file(file, false));

    const QString shared = dir.filePath(QStringLiteral("shared"));
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    // Everyone may add files.
    QVERIFY(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                   &security.lpSecurityDescriptor, nullptr));
    const bool made = ::CreateDirectoryW(wide(shared).c_str(), &security);
    ::LocalFree(security.lpSecurityDescriptor);
    QVERIFY(made);
    // Wine keeps an access list only where the Unix file system takes
    // extended attributes; elsewhere it makes one up from the Unix rights.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    QCOMPARE(::GetNamedSecurityInfoW(wide(shared).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, &dacl, nullptr, &descriptor),
             DWORD(ERROR_SUCCESS));
    const bool kept = dacl != nullptr && dacl->AceCount == 1;
    ::LocalFree(descriptor);
    if (!kept)
        QSKIP("this file system keeps no access list set on a folder (Wine on a file system without extended "
              "attributes)");
    const std::optional<FolderFault> open = private_folder_fault_of(shared);
    QVERIFY(open);
    QCOMPARE(open->kind, FolderFault::Kind::OpenToOthers);

}

// Named pipes share one namespace across the machine: the name carries the
// user (by security identifier, which no other user has) and the session.
void TstWindowsFiles::channel_is_a_pipe_per_user_and_session()
{
    const QString tag = user_tag();
    QVERIFY2(tag.startsWith(QStringLiteral("S-1-")), qPrintable(tag));
    DWORD session = 0;
    QVERIFY(::ProcessIdToSessionId(::GetCurrentProcessId(), &session));
    const QString name = local_channel_name(QStringLiteral("C:/folder"), QStringLiteral("quillix-") + tag);
    QCOMPARE(name, QStringLiteral("\\\\.\\pipe\\quillix-%1-%2").arg(tag).arg(session));
    QVERIFY(name.size() <= max_local_socket_path_bytes());
    QVERIFY(!is_another_users_file(name, true));
}

QTEST_GUILESS_MAIN(TstWindowsFiles)
#include "tst_windows_files.moc"
