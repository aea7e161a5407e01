#include "cli/line_io.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include <sys/types.h>
#include <unistd.h>

namespace quillix::cli {

namespace {

constexpr std::size_t WRITE_CHUNK = 1 << 20;
constexpr std::size_t READ_CHUNK = 1 << 16;

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Appends `length` bytes to `bytes`, growing its storage by doubling as
// usual but never past `limit`, so a line at the limit holds no more.
void append_within(std::string& bytes, const char* data, std::size_t length, std::int64_t limit)
{
    const std::size_t needed = bytes.size() + length;
    if (needed > bytes.capacity())
        bytes.reserve(std::min<std::size_t>(std::max(needed, 2 * bytes.capacity()), std::size_t(limit)));
    bytes.append(data, length);
}

// Widens an ASCII line into `buffer`, whose storage is reused from line to
// line, so that a batch of 200,000 lines costs no allocation per line;
// anything else is decoded as UTF-8 (invalid bytes become U+FFFD). A byte
// order mark inside the input is text like any other character: the decoder
// must not drop it as QString::fromUtf8 would at the start of every line.
const QString& decode_line(const char* data, ssize_t length, QStringDecoder& decoder, QString& buffer)
{
    for (ssize_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            buffer = decoder.decode(QByteArrayView(data, length));
            return buffer;
        }
    }
    buffer.resize(length);
    QChar* out = buffer.data();
    for (ssize_t i = 0; i < length; ++i)
        out[i] = QLatin1Char(data[i]);
    return buffer;
}

}  // namespace

ReadOutcome for_each_line(std::FILE* stream, const std::function<bool(const QString& line)>& on_line,
                          std::int64_t max_line_bytes)
{
    // read() rather than getline: getline takes in a line whole, however
    // long, where a line past the limit must stop the reading at once. Like
    // getline, read() hands a terminal line over as soon as it is typed,
    // and NUL bytes are text like any other.
    const int fd = ::fileno(stream);
    std::array<char, READ_CHUNK> chunk;
    std::string bytes;  // the line read so far
    QString line;
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    std::int64_t number = 0;
    // Passes on the line in `bytes`; false when on_line asks to stop.
    const auto pass_on = [&](bool ended_by_lf) {
        ++number;
        std::string_view text(bytes);
        // The input's own byte order mark says how it is encoded; it is no text.
        if (number == 1 && text.starts_with(UTF8_BOM)) {
            text.remove_prefix(UTF8_BOM.size());
            // An input of the mark alone holds no line.
            if (text.empty() && !ended_by_lf)
                return true;
        }
        if (ended_by_lf && text.ends_with('\r'))
            text.remove_suffix(1);
        const bool go_on = on_line(decode_line(text.data(), qsizetype(text.size()), decoder, line));
        bytes.clear();
        return go_on;
    };

    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {ReadEnd::Failed, errno, 0};
        if (got == 0)
            break;
        const char* p = chunk.data();
        const char* const end = p + got;
        while (p != end) {
            const char* const lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            const std::size_t piece = std::size_t((lf ? lf : end) - p);
            if (std::int64_t(bytes.size() + piece) > max_line_bytes)
                return {ReadEnd::LineTooLong, 0, number + 1};
            try {
                append_within(bytes, p, piece, max_line_bytes);
            } catch (const std::bad_alloc&) {
                return {ReadEnd::Failed, ENOMEM, 0};
            }
            if (!lf)
                break;
            if (!pass_on(true))
                return {ReadEnd::Stopped, 0, 0};
            p = lf + 1;
        }
    }
    if (!bytes.empty() && !pass_on(false))
        return {ReadEnd::Stopped, 0, 0};
    return {};
}

LineWriter::LineWriter(std::FILE* stream, Flushing flushing) : stream_(stream), flushing_(flushing)
{
    if (flushing_ == Flushing::Buffered)
        buffer_.reserve(WRITE_CHUNK + 4096);
}

LineWriter::~LineWriter()
{
    (void)flush();
}

bool LineWriter::write_line(const QString& line)
{
    if (error_ != 0)
        return false;
    // Results are almost always ASCII; copying them straight in spares a
    // temporary byte array per line.
    const std::size_t start = buffer_.size();
    bool ascii = true;
    for (const QChar c : line) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
        buffer_.push_back(char(c.unicode()));
    }
    if (!ascii) {
        buffer_.resize(start);
        const QByteArray bytes = line.toUtf8();
        buffer_.append(bytes.constData(), std::size_t(bytes.size()));
    }
    buffer_.push_back('\n');
    if (flushing_ == Flushing::PerLine || buffer_.size() >= WRITE_CHUNK)
        return flush();
    return true;
}

bool LineWriter::flush()
{
    if (error_ != 0)
        return false;
    if (!buffer_.empty()) {
        const bool written = std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) == buffer_.size();
        buffer_.clear();
        if (!written) {
            fail(errno);
            return false;
        }
    }
    if (std::fflush(stream_) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

void LineWriter::fail(int error)
{
    error_ = error != 0 ? error : EIO;
}

}  // namespace quillix::cli
