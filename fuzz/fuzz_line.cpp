// Runs one line pass on any line, cursor and options. The first byte picks
// the options, the next two the cursor, the rest is the line as UTF-8 with
// its line breaks dropped (a line of the text area never holds one).

#include "live/line_pass.h"

#include "arith/result_format.h"
#include "live/digit_grouping.h"
#include "escaped_text.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using quillix::LinePassOptions;
using quillix::LinePassResult;
using quillix::ResultFormat;
using quillix::RoundMode;
using quillix::fuzzing::escaped;

const std::array<int, 8> PLACES = {-1, 0, 1, 2, 3, 5, 10, 12};
const std::array<RoundMode, 4> MODES = {RoundMode::Round, RoundMode::Floor, RoundMode::Ceil, RoundMode::Round};

[[noreturn]] void fail(const char* what, const QString& line, int cursor, const LinePassOptions& options,
                       const LinePassResult& pass, const LinePassResult* again = nullptr)
{
    std::fprintf(
        stderr, "%s\n  places %d, mode %d, separators %d\n  line:   %s  (cursor %d)\n  pass:   %s  (cursor %d)\n", what,
        options.format.decimal_places, static_cast<int>(options.format.round_mode),
        options.format.use_thousands_separator, escaped(line).c_str(), cursor, escaped(pass.line).c_str(), pass.cursor);
    if (again)
        std::fprintf(stderr, "  again:  %s  (cursor %d)\n", escaped(again->line).c_str(), again->cursor);
    std::abort();
}

bool is_line_break(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

// True when column `cursor` lies within (or at either end of) the result
// number behind the "=" in front of it: the pass then recomputes that result.
bool cursor_in_result(const QString& line, int cursor)
{
    if (cursor == 0)
        return false;
    const qsizetype previous = line.lastIndexOf(u'=', cursor - 1);
    if (previous < 0)
        return false;
    const qsizetype number = quillix::result_number_length(line, previous + 1);
    return number > 0 && cursor <= previous + 1 + number;
}

// A second pass may legitimately change a line again where
// - the grouping rewrites it: a run whose integer part is only commas
//   («,.5,.» gives «.5,.») lets its fraction digits start a run next time;
// - the first pass replaced a tail by its value («1+20=21+4» gives
//   «1+20=25»), which the next pass replaces with the value of the segment
//   in front of it («1+20=21»);
// - the first pass rewrote the result holding the cursor, which keeps its
//   column: a shorter result leaves it in a later segment, which the next
//   pass computes («5=5.0000+x=0+1=7», cursor 8, gives «5=5+x=0+1=7» with
//   the cursor behind «0+1», and then «5=5+x=0+1=1»).
bool may_change_again(const QString& line, int column, const LinePassResult& pass, const LinePassOptions& options)
{
    QString grouped = line;
    if (options.format.use_thousands_separator) {
        const quillix::GroupedLine regrouped = quillix::group_digits(line, column);
        grouped = regrouped.line;
        column = regrouped.cursor;
    }
    if (cursor_in_result(grouped, column)) {
        const qsizetype previous = grouped.lastIndexOf(u'=', column - 1);
        if (pass.cursor > previous + 1 + quillix::result_number_length(pass.line, previous + 1))
            return true;
    }
    const QStringView tail = QStringView(line).mid(line.lastIndexOf(u'=') + 1);
    if (line.contains(u'=') && !tail.isEmpty() && quillix::result_number_length(tail, 0) != tail.size())
        return true;
    return options.format.use_thousands_separator && quillix::group_digits(pass.line, pass.cursor).changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t pick = data[0];
    LinePassOptions options;
    options.format = ResultFormat{PLACES[pick & 7], MODES[(pick >> 3) & 3], (pick & 0x20) != 0};
    options.auto_copy_result = (pick & 0x40) != 0;
    const int cursor = data[1] | (data[2] << 8);

    QString line = QString::fromUtf8(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(size - 3));
    line.removeIf([](QChar c) { return is_line_break(c.unicode()); });

    const LinePassResult pass = quillix::run_line_pass(line, cursor, options);
    if (pass.cursor < 0 || pass.cursor > pass.line.size())
        fail("the cursor left the line", line, cursor, options, pass);

    int column = std::min(cursor, static_cast<int>(line.size()));
    if (column > 0 && line.at(column - 1).isHighSurrogate() && column < line.size() && line.at(column).isLowSurrogate())
        --column;
    if (!options.format.use_thousands_separator && !cursor_in_result(line, column)) {
        if (pass.cursor != column || !pass.line.startsWith(QStringView(line).left(column)))
            fail("the text in front of the cursor changed", line, cursor, options, pass);
    }

    // The second pass runs in every case: where it may change the line it
    // must still not fail.
    const LinePassResult again = quillix::run_line_pass(pass.line, pass.cursor, options);
    if (may_change_again(line, column, pass, options))
        return 0;
    if (again.line != pass.line || again.cursor != pass.cursor)
        fail("a second pass changed the line again", line, cursor, options, pass, &again);
    return 0;
}
