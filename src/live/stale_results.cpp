#include "live/stale_results.h"

#include "live/line_pass.h"

namespace quillix {

namespace {

// The most places a result is ever rendered with.
constexpr int MAX_PLACES = 10;

// True when `number` is how `value` reads under some format: with or without
// separators, unlimited or at the places it shows, cut by any of the modes.
// Such a result only waits to be rendered again, after the options changed
// while the sheet was still being brought in line with them.
bool renders_value(QStringView number, double value)
{
    const qsizetype point = number.indexOf(u'.');
    const int places = point < 0 ? 0 : static_cast<int>(number.size() - point - 1);
    for (const bool separators : {false, true}) {
        if (number == format_result(value, ResultFormat{-1, RoundMode::Round, separators}))
            return true;
        if (places > MAX_PLACES)
            continue;
        for (const RoundMode mode : {RoundMode::Round, RoundMode::Floor, RoundMode::Ceil}) {
            if (number == format_result(value, ResultFormat{places, mode, separators}))
                return true;
        }
    }
    return false;
}

}  // namespace

std::vector<StaleResult> find_stale_results(QStringView line, const ResultFormat& format, WorkAllowance& allowance,
                                            std::span<const qsizetype> fresh)
{
    std::vector<StaleResult> stale;
    qsizetype segment_start = 0;
    auto next_fresh = fresh.begin();
    for_each_written_result(line, [&](const WrittenResult& result) {
        const qsizetype eq = result.equals;
        const qsizetype start = segment_start;
        segment_start = eq + 1;
        while (next_fresh != fresh.end() && *next_fresh < eq)
            ++next_fresh;
        if (next_fresh != fresh.end() && *next_fresh == eq)
            return true;
        if (result.length == 0)
            return true;
        if (allowance.units <= 0)
            return false;
        const auto value = calculate_expression(line.mid(start, eq - start).toString(), allowance);
        if (!value) {
            if (allowance.units <= 0)
                return false;  // unknown, not stale
            stale.push_back({eq + 1, result.length});
            return true;
        }
        const QStringView written = line.mid(eq + 1, result.length);
        if (written != format_result(*value, format) && !renders_value(written, *value))
            stale.push_back({eq + 1, result.length});
        return true;
    });
    return stale;
}

}  // namespace quillix
