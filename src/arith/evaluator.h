#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quillix {

// Evaluates one segment of a line, exactly as it stands ("×", "÷", grouping
// commas, white space at the ends); nullopt for empty text, text outside the
// grammar, unknown names, failed computations and work beyond the bounds
// (integers over a million bits, nesting deeper than 200 parentheses or 1000
// signs and powers, an exhausted work budget).
[[nodiscard]] std::optional<double> calculate_expression(const QString& expression);

// Big-integer work allowed to a series of evaluations, such as every segment
// one pass over a line evaluates, so that a line of many heavy segments is
// bounded as a whole and not segment by segment. Units as the evaluator's
// own bound, about a nanosecond of GMP work each.
struct WorkAllowance {
    std::int64_t units = 60'000'000;
};

// As above, drawing the big-integer work from `allowance` (each evaluation
// still gets no more than a single one would); an exhausted allowance gives
// no result.
[[nodiscard]] std::optional<double> calculate_expression(const QString& expression, WorkAllowance& allowance);

// White space trimmed from the ends of a segment: Unicode space separators and
// the characters of bidirectional class WS, S and B (tab, line breaks, the
// information separators 0x1C-0x1F, U+0085, U+2028, U+2029, ...).
[[nodiscard]] bool is_trimmed_space(char16_t c);
// `text` without that white space at its ends.
[[nodiscard]] QStringView trimmed_segment(QStringView text);

}  // namespace quillix
