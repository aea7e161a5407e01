#include "cli/line_io.h"

#include <QStringDecoder>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <utility>

namespace quillix::cli {

namespace {

constexpr std::size_t WRITE_CHUNK = 1 << 20;

constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";
constexpr ssize_t UTF8_BOM_LENGTH = 3;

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

bool for_each_line(std::FILE* stream, const std::function<void(const QString& line)>& on_line)
{
    // getline rather than a C++ stream: it keeps NUL bytes, returns a last
    // line without LF, and hands a terminal line over as soon as it is typed.
    char* data = nullptr;
    std::size_t capacity = 0;
    ssize_t length = 0;
    QString line;
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    bool first = true;
    for (;;) {
        // getline reports a failure to allocate (a line of hundreds of MB)
        // only through errno; the stream's error flag stays clear.
        errno = 0;
        length = ::getline(&data, &capacity, stream);
        if (length <= 0)
            break;
        const char* start = data;
        // The input's own byte order mark says how it is encoded; it is no text.
        const bool at_start = std::exchange(first, false);
        if (at_start && length >= UTF8_BOM_LENGTH && std::memcmp(data, UTF8_BOM, UTF8_BOM_LENGTH) == 0) {
            start += UTF8_BOM_LENGTH;
            length -= UTF8_BOM_LENGTH;
            // An input of the mark alone holds no line.
            if (length == 0)
                continue;
        }
        if (length > 0 && start[length - 1] == '\n') {
            --length;
            if (length > 0 && start[length - 1] == '\r')
                --length;
        }
        on_line(decode_line(start, length, decoder, line));
    }
    // Reading stopped at the end of the input or at a failure; errno tells
    // which failure, kept for the caller's message.
    const int read_errno = errno;
    const bool complete = std::ferror(stream) == 0 && std::feof(stream) != 0;
    std::free(data);
    errno = complete ? 0 : (read_errno != 0 ? read_errno : EIO);
    return complete;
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

void LineWriter::write_line(const QString& line)
{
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
        (void)flush();
}

bool LineWriter::flush()
{
    if (!buffer_.empty()) {
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size())
            failed_ = true;
        buffer_.clear();
    }
    if (std::fflush(stream_) != 0)
        failed_ = true;
    return !failed_;
}

}  // namespace quillix::cli
