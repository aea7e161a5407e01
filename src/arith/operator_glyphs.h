#pragma once

// The glyphs that stand in the text for multiplication and division: typed
// in place of "*" and "/", read as those operators, coloured as operators.

namespace quillix {

inline constexpr char16_t MULTIPLICATION_SIGN = u'\u00D7';  // ×
inline constexpr char16_t DIVISION_SIGN = u'\u00F7';  // ÷

}  // namespace quillix
