#pragma once

// Command line of quillix-cli: what to do with each input line and where the
// lines come from.

#include "arith/result_format.h"
#include "live/text_limits.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillix::cli {

// The longest line read: no window could keep a longer one.
inline constexpr std::int64_t MAX_LINE_BYTES = MAX_TEXT_BYTES;

// MAX_LINE_BYTES as the messages and the usage give it ("48 MB").
[[nodiscard]] std::string max_line_size_text();

// Capital evaluates like Eval, then writes each result as a capital amount.
// Total takes all lines as one paste into the window and writes the totals
// bar's text for them, once, at the end.
enum class CliMode { Sheet, Eval, Capital, Total };

// Full precision drops the ten-place rounding and ignores the places and mode.
enum class Rendering { Formatted, FullPrecision };

struct CliOptions {
    CliMode mode = CliMode::Sheet;
    Rendering rendering = Rendering::Formatted;
    ResultFormat format;
    // Column of the cursor in each line for sheet mode; -1 when not given.
    int cursor = -1;
    // Input files as given (raw bytes, so any file name can be opened);
    // empty means standard input, and "-" names it too.
    std::vector<std::string> files;
};

struct ShowHelp { };
struct ShowVersion { };

// A one-line message naming the offending option or value.
struct UsageError {
    std::string message;
};

using ParseResult = std::variant<CliOptions, ShowHelp, ShowVersion, UsageError>;

// Reads the arguments after the program name, in order. Every option that
// takes a value takes the next argument as it is ("--places -1",
// "--mode ''"), or the text behind "=" ("--places=-1"). "--" ends the
// options. The first error, "--help" or "--version" decides the outcome.
[[nodiscard]] ParseResult parse_cli_options(const std::vector<std::string_view>& args);

// The text of --help.
[[nodiscard]] std::string usage_text();

// The text of --version: the program's name and version, one line.
[[nodiscard]] std::string version_text();

}  // namespace quillix::cli
