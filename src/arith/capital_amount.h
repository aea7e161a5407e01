#pragma once

// The capital form of an amount of money (壹仟肆佰叁拾肆元伍角), as written
// on Chinese bills and vouchers.

#include <QString>
#include <QStringView>

#include <optional>

namespace quillix {

// Takes a result text as the renderer writes it: an optional "-", ASCII
// digits with "," allowed between two digits of the integer part, an optional
// "." with at least one digit behind it, an optional exponent ("e" or "E",
// optional sign, digits); white space at the ends is ignored. Gives the
// exact decimal value of the text, rounded to fen with halves away from
// zero, in capital form: "负" in front of a non-zero negative amount, no
// "人民币". Gives nullopt for any other text («inf», «nan», «», «.5») and for
// amounts whose whole part is 10^16 yuan or more after the rounding.
[[nodiscard]] std::optional<QString> capital_amount(QStringView result_text);

}  // namespace quillix
