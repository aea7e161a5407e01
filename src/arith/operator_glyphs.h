#pragma once

// The glyphs that stand in the text for multiplication and division: typed
// in place of "*" and "/", read as those operators, coloured as operators;
// the full-width percent sign, the mark of a percentage; and 万 and 亿, the
// marks of ten thousand and a hundred million that Chinese amounts are
// written in. The ASCII "%" is the remainder.

namespace quillix {

inline constexpr char16_t MULTIPLICATION_SIGN = u'\u00D7';  // ×
inline constexpr char16_t DIVISION_SIGN = u'\u00F7';  // ÷
inline constexpr char16_t PERCENT_SIGN = u'\uFF05';  // ％
inline constexpr char16_t TEN_THOUSAND_SIGN = u'\u4E07';  // 万
inline constexpr char16_t HUNDRED_MILLION_SIGN = u'\u4EBF';  // 亿

}  // namespace quillix
