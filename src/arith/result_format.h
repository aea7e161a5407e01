#pragma once

// Rendering of a result double as the text written behind an "=".

#include <QString>

namespace quillix {

enum class RoundMode { Round, Floor, Ceil };

// "floor" and "ceil" (exactly, case-sensitive) round down and up; any other
// text, "round" included, rounds to nearest with halves away from zero.
[[nodiscard]] RoundMode round_mode_from_text(const QString& text);

struct ResultFormat {
    int decimal_places = -1;  // negative: unlimited; 0: integer; n: exactly n places
    RoundMode round_mode = RoundMode::Round;
    bool use_thousands_separator = true;

    friend bool operator==(const ResultFormat&, const ResultFormat&) = default;
};

// Renders a result as text; always gives a text («inf», «-inf» and «nan» for
// the non-finite values at every setting). The text read back by the
// evaluator gives the number it shows. At n >= 0 places the value rounded is
// the double's 15-significant-digit decimal where place n lies within those
// digits and the decimal is within 16 ulps of the double, else its exact
// binary value. A value that rounds to zero shows no sign («0.00»).
[[nodiscard]] QString format_result(double result, const ResultFormat& format);

// Unlimited rendering without the first rounding to ten places: integral
// values in full, others as the shortest text that reads back to the double.
// No separators.
[[nodiscard]] QString format_full_precision(double result);

// Groups the integer digits of a rendered result with ","; a text holding an
// exponent, more than one ".", or no digits to group comes back unchanged.
[[nodiscard]] QString _add_thousands_sep(const QString& s);

}  // namespace quillix
