#pragma once

// Line-wise reading and writing for quillix-cli, built for batches of
// hundreds of thousands of lines as well as for typing at a terminal.

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace quillix::cli {

enum class ReadEnd {
    Complete,  // the end of the input
    Failed,  // reading failed; `error` says why
    LineTooLong,  // line `line` is longer than the limit; it and the rest are not read
    Stopped,  // on_line asked to stop
};

struct ReadOutcome {
    ReadEnd end = ReadEnd::Complete;
    int error = 0;  // the errno of a failed read
    std::int64_t line = 0;  // the line too long, counted from 1
};

// Calls on_line for every line of the stream, in order, until it returns
// false. Lines end at LF only; a CR directly before the LF is dropped, any
// other character (lone CR, form feed, U+0085, U+2028) stays in its line,
// and a last line without LF still counts. Invalid UTF-8 reads as U+FFFD. A
// UTF-8 byte order mark is dropped at the start of the stream only; anywhere
// else it is a character of its line. A line of more than `max_line_bytes`
// bytes (its line break not counted) is refused as soon as it passes them,
// so an endless line costs no more memory than that. The lines read before
// a failure or a refused line have been passed on.
[[nodiscard]] ReadOutcome for_each_line(std::FILE* stream, const std::function<bool(const QString& line)>& on_line,
                                        std::int64_t max_line_bytes);

enum class Flushing { PerLine, Buffered };

// Writes UTF-8 lines ending in LF. Per-line flushing serves a terminal, where
// each result must show at once; otherwise lines collect in a large buffer,
// since a write per line would dominate the run time of a batch. Once a
// write has failed nothing more is written.
class LineWriter {
public:
    LineWriter(std::FILE* stream, Flushing flushing);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // False once any write has failed.
    bool write_line(const QString& line);
    [[nodiscard]] bool flush();
    // The errno of the first failed write, 0 while none has failed.
    [[nodiscard]] int error() const { return error_; }

private:
    void fail(int error);

    std::FILE* stream_;
    Flushing flushing_;
    std::string buffer_;
    int error_ = 0;
};

}  // namespace quillix::cli
