#pragma once

// Results on a line that no longer follow from their expressions, so the
// colouring can mark them instead of letting them pass for valid figures.

#include "arith/evaluator.h"
#include "arith/result_format.h"

#include <QStringView>

#include <span>
#include <vector>

namespace quillix {

struct StaleResult {
    qsizetype start;  // column of the result number, directly behind its "="
    qsizetype length;  // length of the result number
};

// The result numbers of `line` (as result_number_length reads them)
// whose segment in front of the "=" gives no result, or gives a value that
// the number does not show: neither its result text under `format` nor under
// any other format (separators, places, rounding mode), as a result written
// before the options changed shows it. The "=" whose results are
// known to follow (`fresh`, ascending columns, as a pass gives them) are not
// evaluated again. Evaluations draw on `allowance`; once it is spent the
// remaining results are not judged, so a figure is never marked for want of
// time.
[[nodiscard]] std::vector<StaleResult> find_stale_results(QStringView line, const ResultFormat& format,
                                                          WorkAllowance& allowance,
                                                          std::span<const qsizetype> fresh = {});

}  // namespace quillix
