#pragma once

// Line-wise reading and writing for quillix-cli, built for batches of
// hundreds of thousands of lines as well as for typing at a terminal.

#include <QString>

#include <cstdio>
#include <functional>
#include <string>

namespace quillix::cli {

// Calls on_line for every line of the stream, in order. Lines end at LF
// only; a CR directly before the LF is dropped, any other character (lone
// CR, form feed, U+0085, U+2028) stays in its line, and a last line without
// LF still counts. Invalid UTF-8 reads as U+FFFD. A UTF-8 byte order mark is
// dropped at the start of the stream only; anywhere else it is a character
// of its line. Returns false when reading failed (the lines read before the
// failure have been passed on).
[[nodiscard]] bool for_each_line(std::FILE* stream, const std::function<void(const QString& line)>& on_line);

enum class Flushing { PerLine, Buffered };

// Writes UTF-8 lines ending in LF. Per-line flushing serves a terminal, where
// each result must show at once; otherwise lines collect in a large buffer,
// since a write per line would dominate the run time of a batch.
class LineWriter {
public:
    LineWriter(std::FILE* stream, Flushing flushing);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void write_line(const QString& line);
    // False when any write so far has failed.
    [[nodiscard]] bool flush();

private:
    std::FILE* stream_;
    Flushing flushing_;
    std::string buffer_;
    bool failed_ = false;
};

}  // namespace quillix::cli
