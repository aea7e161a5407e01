// Reads any bytes as a settings file. Whatever loads must survive a save:
// the written file reads back to the same options and the same text.

#include "store/app_options.h"
#include "store/settings_file.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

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
    // fromRawData: the input is read in place, not copied.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    quillix::AppOptions options;
    // A flawed file still gives what it could read; that is saved whole.
    const quillix::LoadOutcome first = quillix::parse_settings(bytes, options);
    if (first.status != quillix::LoadStatus::Loaded && first.status != quillix::LoadStatus::Flawed)
        return 0;

    const QByteArray written = quillix::settings_file_bytes(options, first.last_content);
    if (written.isEmpty())
        return 0;
    quillix::AppOptions reread;
    const quillix::LoadOutcome second = quillix::parse_settings(written, reread);
    if (second.status != quillix::LoadStatus::Loaded)
        fail("a saved file does not load", written);
    if (!(reread == options))
        fail("a saved file reads back to other options", written);
    if (second.last_content != without_trailing_newlines(first.last_content))
        fail("a saved file reads back to another text", written);
    return 0;
}
