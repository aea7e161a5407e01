// quillix-cli: the calculator's evaluator for batch work and pipes.

#include "cli/cli_options.h"
#include "cli/line_io.h"
#include "cli/mode_pass.h"
#include "platform/console_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace quillix::cli;

// A file could not be read or held a line too long to keep, or the output
// could not be written.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

void print_error(const std::string& message)
{
    std::fprintf(stderr, "quillix-cli: %s\n", message.c_str());
}

void print_write_error(int error)
{
    print_error(std::string("cannot write to standard output: ") + std::strerror(error));
}

// The usage or the version: text the user asked for, so output that fails
// (a full disk, a closed pipe) is no success either.
int print_text(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        print_write_error(errno != 0 ? errno : EIO);
        return EXIT_FAILED;
    }
    return 0;
}

// Hands every line of one input to `on_line`; false (after a message naming
// the input) when it cannot be opened or read to its end, or holds a line
// longer than a window keeps. Reading stops once `on_line` returns false
// (a write has failed).
bool process_input(const std::string& name, const std::function<bool(const QString&)>& on_line)
{
    const bool is_stdin = name.empty() || name == "-";
    std::FILE* stream = is_stdin ? stdin : std::fopen(name.c_str(), "rb");
    const std::string shown = is_stdin ? std::string("standard input") : "'" + name + "'";
    if (stream == nullptr) {
        print_error("cannot read " + shown + ": " + std::strerror(errno));
        return false;
    }
    const ReadOutcome outcome = for_each_line(stream, on_line, MAX_LINE_BYTES);
    if (!is_stdin)
        std::fclose(stream);
    switch (outcome.end) {
    case ReadEnd::Complete:
    case ReadEnd::Stopped:
        return true;
    case ReadEnd::Failed:
        print_error("cannot read " + shown + ": " + std::strerror(outcome.error));
        return false;
    case ReadEnd::LineTooLong:
        print_error("cannot read " + shown + ": line " + std::to_string(outcome.line) + " is longer than " +
                    max_line_size_text() + ", more than the window keeps");
        return false;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    quillix::use_utf8_standard_streams();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParseResult parsed = parse_cli_options(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        print_error(error->message + " (see --help)");
        return EXIT_USAGE;
    }
    if (std::holds_alternative<ShowHelp>(parsed))
        return print_text(usage_text());
    if (std::holds_alternative<ShowVersion>(parsed))
        return print_text(version_text());
    const CliOptions& options = std::get<CliOptions>(parsed);

    const Flushing flushing = ::isatty(STDOUT_FILENO) ? Flushing::PerLine : Flushing::Buffered;
    LineWriter writer(stdout, flushing);
    // Totals are of every input together, written once they are all read;
    // every other mode writes a line for each line.
    std::optional<PastedTotals> totals;
    std::function<bool(const QString&)> on_line;
    if (options.mode == CliMode::Total) {
        totals.emplace(options.format);
        on_line = [&totals](const QString& line) {
            totals->add_line(line);
            return true;
        };
    } else {
        on_line = [&writer, pass = make_line_pass(options)](const QString& line) {
            return writer.write_line(pass(line));
        };
    }
    int status = 0;
    std::vector<std::string> inputs = options.files;
    if (inputs.empty())
        inputs.emplace_back("-");
    for (const std::string& input : inputs) {
        if (!process_input(input, on_line))
            status = EXIT_FAILED;
        if (writer.error() != 0)
            break;
    }
    // A total of inputs that were not all read would be a wrong figure.
    if (totals && status == 0)
        writer.write_line(totals->text());
    if (!writer.flush()) {
        print_write_error(writer.error());
        status = EXIT_FAILED;
    }
    return status;
}
