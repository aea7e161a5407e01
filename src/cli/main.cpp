// quillix-cli: the calculator's evaluator for batch work and pipes.

#include "cli/cli_options.h"
#include "cli/line_io.h"
#include "cli/line_pass.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace quillix::cli;

constexpr int EXIT_UNREADABLE = 1;
constexpr int EXIT_USAGE = 2;

void print_error(const std::string& message)
{
    std::fprintf(stderr, "quillix-cli: %s\n", message.c_str());
}

// Runs every line of one input through the pass; false (after a message
// naming the input) when it cannot be opened or read to its end.
bool process_input(const std::string& name, const LinePass& pass, LineWriter& writer)
{
    const bool is_stdin = name.empty() || name == "-";
    std::FILE* stream = is_stdin ? stdin : std::fopen(name.c_str(), "rb");
    const std::string shown = is_stdin ? std::string("standard input") : "'" + name + "'";
    if (stream == nullptr) {
        print_error("cannot read " + shown + ": " + std::strerror(errno));
        return false;
    }
    const bool complete = for_each_line(stream, [&](const QString& line) { writer.write_line(pass(line)); });
    const int read_errno = errno;
    if (!is_stdin)
        std::fclose(stream);
    if (!complete)
        print_error("cannot read " + shown + ": " + std::strerror(read_errno));
    return complete;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParseResult parsed = parse_cli_options(args);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        print_error(error->message + " (see --help)");
        return EXIT_USAGE;
    }
    if (std::holds_alternative<ShowHelp>(parsed)) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (std::holds_alternative<ShowVersion>(parsed)) {
        std::fputs(version_text().c_str(), stdout);
        return 0;
    }
    const CliOptions& options = std::get<CliOptions>(parsed);
    const LinePass pass = make_line_pass(options);

    const Flushing flushing = ::isatty(STDOUT_FILENO) ? Flushing::PerLine : Flushing::Buffered;
    LineWriter writer(stdout, flushing);
    int status = 0;
    if (options.files.empty()) {
        if (!process_input("-", pass, writer))
            status = EXIT_UNREADABLE;
    }
    for (const std::string& file : options.files) {
        if (!process_input(file, pass, writer))
            status = EXIT_UNREADABLE;
    }
    if (!writer.flush()) {
        print_error("cannot write to standard output");
        status = EXIT_UNREADABLE;
    }
    return status;
}
