#pragma once

// The glyphs that stand in the text for multiplication and division: typed
// in place of "*" and "/", read as those operators, coloured as operators;
// and the full-width percent sign, the mark of a percentage. The ASCII "%"
// is the remainder.

namespace quillix {

inline constexpr char16_t MULTIPLICATION_SIGN = u'\u00D7';  // ×
inline constexpr char16_t DIVISION_SIGN = u'\u00F7';  // ÷
inline constexpr char16_t PERCENT_SIGN = u'\uFF05';  // ％

}  // namespace quillix
