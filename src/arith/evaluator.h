#pragma once

#include <QString>

#include <optional>

namespace quillix {

// Evaluates one segment of a line, exactly as it stands ("×", "÷", grouping
// commas, white space at the ends); nullopt for empty text, text outside the
// grammar, unknown names, failed computations and work beyond the bounds
// (integers over a million bits, nesting deeper than 200 parentheses or 1000
// signs and powers, an exhausted work budget).
[[nodiscard]] std::optional<double> calculate_expression(const QString& expression);

}  // namespace quillix
