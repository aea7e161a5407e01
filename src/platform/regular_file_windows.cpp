#include "platform/regular_file.h"

#include "platform/system_calls_windows.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <io.h>

namespace quillix {

using windows::error_number_of;

namespace {

// ReadFile takes at most this many bytes at a time.
constexpr qsizetype MAX_READ_BYTES = 1 << 30;

struct Opened {
    HANDLE handle = INVALID_HANDLE_VALUE;
    RegularFileRead::Status status = RegularFileRead::Status::Read;
    DWORD error = 0;
};

// Opens the regular file at `path` for reading, letting other programs read,
// write and replace it meanwhile, as a Unix file allows: Quillix never keeps
// the user's editor or backup program off its files. What is not a file on a
// disk (a folder, a pipe, a device such as "CON") is never read: opening a
// pipe's client end or a console could wait or take input that is not ours.
Opened open_for_reading(const QString& path)
{
    Opened opened;
    const std::wstring native = windows::wide_path(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        opened.status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                            ? RegularFileRead::Status::Missing
                            : RegularFileRead::Status::Failed;
        opened.error = error;
        return opened;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        opened.status = RegularFileRead::Status::NotAFile;
        return opened;
    }
    const HANDLE handle = ::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A link to nothing is there, so it is no missing file.
        opened.status = RegularFileRead::Status::Failed;
        opened.error = ::GetLastError();
        return opened;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        opened.status = RegularFileRead::Status::NotAFile;
        return opened;
    }
    opened.handle = handle;
    return opened;
}

}  // namespace

RegularFileRead read_regular_file(const QString& path, qint64 max_bytes)
{
    RegularFileRead file;
    const Opened opened = open_for_reading(path);
    if (opened.handle == INVALID_HANDLE_VALUE) {
        file.status = opened.status;
        if (opened.status == RegularFileRead::Status::Failed)
            file.error_number = error_number_of(opened.error);
        return file;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(opened.handle, &size)) {
        file.status = RegularFileRead::Status::Failed;
        file.error_number = error_number_of(::GetLastError());
        ::CloseHandle(opened.handle);
        return file;
    }
    if (size.QuadPart > max_bytes) {
        ::CloseHandle(opened.handle);
        file.status = RegularFileRead::Status::TooLarge;
        return file;
    }
    // Read to the end, not by the size seen: a file that grows meanwhile
    // still stops at the limit.
    QByteArray bytes(static_cast<qsizetype>(size.QuadPart), Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done >= max_bytes + 1)
                break;
            bytes.resize(std::min<qsizetype>(done + 4096, max_bytes + 1));
        }
        DWORD got = 0;
        const DWORD wanted = DWORD(std::min(bytes.size() - done, MAX_READ_BYTES));
        if (!::ReadFile(opened.handle, bytes.data() + done, wanted, &got, nullptr)) {
            file.status = RegularFileRead::Status::Failed;
            file.error_number = error_number_of(::GetLastError());
            ::CloseHandle(opened.handle);
            return file;
        }
        if (got == 0)
            break;
        done += got;
    }
    ::CloseHandle(opened.handle);
    if (done > max_bytes) {
        file.status = RegularFileRead::Status::TooLarge;
        return file;
    }
    bytes.truncate(done);
    file.status = RegularFileRead::Status::Read;
    file.bytes = std::move(bytes);
    return file;
}

bool open_regular_file(const QString& path, QFile& file)
{
    const Opened opened = open_for_reading(path);
    if (opened.handle == INVALID_HANDLE_VALUE)
        return false;
    // QFile takes a C library descriptor; closing it closes the handle.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(opened.handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(opened.handle);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return false;
    }
    return true;
}

}  // namespace quillix
