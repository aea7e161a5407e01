#include "live/stale_results.h"

#include "live/line_pass.h"

namespace quillix {

std::vector<StaleResult> find_stale_results(QStringView line, const ResultFormat& format, WorkAllowance& allowance,
                                            std::span<const qsizetype> fresh)
{
    std::vector<StaleResult> stale;
    qsizetype segment_start = 0;
    auto next_fresh = fresh.begin();
    for (qsizetype eq = line.indexOf(u'='); eq >= 0; eq = line.indexOf(u'=', eq + 1)) {
        const qsizetype start = segment_start;
        segment_start = eq + 1;
        while (next_fresh != fresh.end() && *next_fresh < eq)
            ++next_fresh;
        if (next_fresh != fresh.end() && *next_fresh == eq)
            continue;
        const qsizetype number = result_number_length(line, eq + 1);
        if (number == 0)
            continue;
        if (allowance.units <= 0)
            break;
        const auto value = calculate_expression(line.mid(start, eq - start).toString(), allowance);
        if (!value) {
            if (allowance.units <= 0)
                break;  // unknown, not stale
            stale.push_back({eq + 1, number});
            continue;
        }
        if (line.mid(eq + 1, number) != format_result(*value, format))
            stale.push_back({eq + 1, number});
    }
    return stale;
}

}  // namespace quillix
