// Reads any bytes as a settings file. Whatever loads must survive a save:
// the written file reads back to the same options and the same text.

#include "app/app_options.h"
#include "app/settings_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// One file for the whole run, reused by every input: creating a file per
// input would dominate the run time. It lives in TMPDIR and goes at exit.
QString scratch_path()
{
    QByteArray name = QDir::tempPath().toLocal8Bit() + "/quillix_fuzz_settings_XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0)
        std::abort();
    close(fd);
    return QString::fromLocal8Bit(name);
}

const QString& path()
{
    static const QString scratch = scratch_path();
    // Registered after the string is made, so it runs before the string goes.
    [[maybe_unused]] static const bool removed_at_exit = std::atexit([] { QFile::remove(path()); }) == 0;
    return scratch;
}

void write_file(const char* data, std::size_t size)
{
    std::FILE* file = std::fopen(path().toLocal8Bit().constData(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

[[noreturn]] void fail(const char* what, const QByteArray& written)
{
    std::fprintf(stderr, "%s\n  written file:\n%s\n", what, written.constData());
    std::abort();
}

QString without_trailing_newlines(QString text)
{
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    write_file(reinterpret_cast<const char*>(data), size);
    quillix::AppOptions options;
    const quillix::LoadOutcome first = quillix::read_settings_file(path(), options);
    if (first.status != quillix::LoadStatus::Loaded)
        return 0;

    const QByteArray written = quillix::settings_file_bytes(options, first.last_content);
    if (written.isEmpty())
        return 0;
    write_file(written.constData(), static_cast<std::size_t>(written.size()));
    quillix::AppOptions reread;
    const quillix::LoadOutcome second = quillix::read_settings_file(path(), reread);
    if (second.status != quillix::LoadStatus::Loaded)
        fail("a saved file does not load", written);
    if (!(reread == options))
        fail("a saved file reads back to other options", written);
    if (second.last_content != without_trailing_newlines(first.last_content))
        fail("a saved file reads back to another text", written);
    return 0;
}
