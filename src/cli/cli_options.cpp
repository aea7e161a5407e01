/*
 * Turns the arguments after the program name into a CliOptions, or into a help, version or
 * usage-error outcome, and supplies the help and version texts. parse_cli_options walks the
 * arguments once and looks each option up in the OPTIONS table. It applies flags itself and hands
 * value options with their text to apply_value, which checks the text and writes it into the
 * options. A lone "-", anything not starting with "-", and every argument after "--" become file
 * names. The first error, "--help" or "--version" returns at once, so later arguments are never
 * examined.
 */
#include "cli/cli_options.h"

#include <charconv>
#include <optional>

namespace quillix::cli {

namespace {

// A Flag takes no value; a Value option takes the text after "=" or else the next argument.
enum class OptionKind { Flag, Value };

struct OptionSpec {
    std::string_view name;
    OptionKind kind;
};

// This table decides whether an option is known and whether it takes a value; what an option does
// is decided by the branches in parse_cli_options and apply_value.
const OptionSpec OPTIONS[] = {
    {"--eval", OptionKind::Flag},    {"--full", OptionKind::Flag},    {"--help", OptionKind::Flag},
    {"--places", OptionKind::Value}, {"--mode", OptionKind::Value},   {"--separators", OptionKind::Value},
    {"--cursor", OptionKind::Value}, {"--version", OptionKind::Flag}, {"--capital", OptionKind::Flag},
    {"--total", OptionKind::Flag},
};

// Matches the whole name exactly, so an abbreviation such as "--pl" is an unknown option.
const OptionSpec* find_option(std::string_view name)
{
    for (const auto& entry : OPTIONS) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// Strict: an optional sign and decimal digits, nothing around them, within
// the range of int ("5 ", "0x10" and "1e3" are refused).
std::optional<int> parse_int(std::string_view text)
{
    // from_chars accepts a leading "-" but not "+", so a "+" is stripped first; "+-5" would then
    // parse as -5, which the check below refuses, while "+7" gives 7.
    const bool has_plus = text.starts_with('+');
    if (has_plus)
        text.remove_prefix(1);
    if (text.empty() || (has_plus && text.starts_with('-')))
        return std::nullopt;
    int value = 0;
    // Text out of int range, such as "99999999999", sets an error and is refused; end must reach
    // the last character, so "5x" is refused too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

std::optional<UsageError> apply_value(CliOptions& options, std::string_view name, std::string_view value)
{
    // Builds messages such as "invalid value 'abc' for --places (expected an integer)".
    const auto bad_value = [&](std::string_view expected) {
        return UsageError{"invalid value " + quoted(value) + " for " + std::string(name) + " (expected " +
                          std::string(expected) + ")"};
    };
    // Any int is accepted; a negative count means unlimited places.
    if (name == "--places") {
        const auto places = parse_int(value);
        if (!places)
            return bad_value("an integer");
        options.format.decimal_places = *places;
    } else if (name == "--mode") {
        // Never fails: any text, the empty one included, maps to some rounding mode.
        options.format.round_mode = round_mode_from_text(QString::fromUtf8(value.data(), qsizetype(value.size())));
    } else if (name == "--separators") {
        if (value == "on")
            options.format.use_thousands_separator = true;
        else if (value == "off")
            options.format.use_thousands_separator = false;
        else
            return bad_value("on or off");
    } else if (name == "--cursor") {
        const auto cursor = parse_int(value);
        // Negative values are refused, which keeps -1 free to mean that no cursor was given.
        if (!cursor || *cursor < 0)
            return bad_value("an integer of 0 or more");
        options.cursor = *cursor;
    }
    return std::nullopt;
}

}  // namespace

ParseResult parse_cli_options(const std::vector<std::string_view>& args)
{
    CliOptions options;
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // A lone "-" names standard input, and after "--" even text starting with "-" is taken as
        // a file name.
        if (options_ended || arg == "-" || !arg.starts_with("-")) {
            options.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // Without "=", find returns npos and substr keeps the whole argument as the name; with
        // "=", "--places=3" looks up "--places".
        const auto equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const OptionSpec* entry = find_option(name);
        if (entry == nullptr)
            return UsageError{"unknown option " + quoted(arg)};
        // Flags are applied in order, so of --eval, --capital and --total the last one given sets
        // the mode.
        if (entry->kind == OptionKind::Flag) {
            if (equals != std::string_view::npos)
                return UsageError{"option " + std::string(name) + " takes no value"};
            if (name == "--help")
                return ShowHelp{};
            if (name == "--version")
                return ShowVersion{};
            if (name == "--eval")
                options.mode = CliMode::Eval;
            else if (name == "--capital")
                options.mode = CliMode::Capital;
            else if (name == "--total")
                options.mode = CliMode::Total;
            else if (name == "--full")
                options.rendering = Rendering::FullPrecision;
            continue;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return UsageError{"option " + std::string(name) + " needs a value"};
        }
        if (auto error = apply_value(options, name, value))
            return *error;
    }
    // Reached only when no error, help or version turned up; an empty argument list gives the
    // defaults.
    return options;
}

std::string usage_text()
{
    // Built by concatenation rather than as one literal because the line-size limit comes from
    // max_line_size_text at run time.
    return "Usage: quillix-cli [--eval | --capital | --total] [--full] [--places N] [--mode TEXT]\n"
           "                   [--separators on|off] [--cursor N] [FILE...]\n"
           "       quillix-cli --help | --version\n"
           "\n"
           "Reads UTF-8 text from the files, or from standard input when none is\n"
           "given (\"-\" also names standard input), and writes one line per input line.\n"
           "\n"
           "  --eval               evaluate each line as one expression and print its\n"
           "                       result, or an empty line when it has none\n"
           "  --capital            like --eval, then print each result as a capital\n"
           "                       amount (壹仟肆佰叁拾肆元伍角), or an empty line when\n"
           "                       it has none (no result, or 10^16 yuan or more)\n"
           "  --total              take the lines as one paste into the window and\n"
           "                       print the totals bar's text for all of them, once\n"
           "  --full               with --eval: print results at full precision\n"
           "                       (--places and --mode are then ignored)\n"
           "  --places N           decimal places; negative means unlimited (default -1)\n"
           "  --mode TEXT          rounding mode: floor, ceil, anything else rounds to\n"
           "                       nearest, halves away from zero (default round)\n"
           "  --separators on|off  group integer digits with commas (default on)\n"
           "  --cursor N           cursor column for sheet mode (N >= 0)\n"
           "  --help               show this text\n"
           "  --version            show the version\n"
           "\n"
           "Without --eval, each line goes through one pass of the window's line\n"
           "processor with the cursor at column 0 (or --cursor N): the first segment\n"
           "is evaluated, its result written behind the first \"=\" (or appended), and\n"
           "every later result of the chain recomputed. With separators on, the\n"
           "numbers of the line are regrouped first.\n"
           "\n"
           "The full-width \"％\" is percent: after \"+\" or \"-\" a share of the sum so\n"
           "far, elsewhere a hundredth (\"%\" is the remainder):\n"
           "  $ printf '1000+13％\\n200×5％\\n' | quillix-cli --eval\n"
           "  1,130\n"
           "  10\n"
           "\n"
           "With --total, a pasted line holding a calculation is calculated, and any\n"
           "other line is left as it stands; each line then counts as the window's\n"
           "totals bar counts it, amounts such as \"¥1,234.50\", \"(345.67)\" and\n"
           "\"3.5万\" included:\n"
           "  $ printf '¥1,234.50\\n(345.67)\\n3.5万\\n' | quillix-cli --total\n"
           "  全部　合计 35,888.83　计数 3　平均 11,962.9433\n"
           "\n"
           "A UTF-8 byte order mark is dropped at the start of each input only.\n"
           "A line longer than " +
        max_line_size_text() +
        ", more than the window keeps, is refused: the\n"
        "rest of its input is not read.\n"
        "\n"
        "Exit status: 0 on success; 1 when a file could not be read or held a line\n"
        "too long, or the output could not be written; 2 for a bad option or value.\n";
}

std::string max_line_size_text()
{
    // Integer division, so a limit that is not a whole number of megabytes is shown rounded down.
    return std::to_string(MAX_LINE_BYTES / (1024 * 1024)) + " MB";
}

std::string version_text()
{
    // Relies on adjacent string literals joining, so QUILLIX_VERSION must expand to a string
    // literal.
    return "quillix-cli " QUILLIX_VERSION "\n";
}

}  // namespace quillix::cli
