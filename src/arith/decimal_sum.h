#pragma once

// An exact sum of decimal numbers as results and pasted figures write them
// («1,234.50», «-0.001», «1.2345e-05»), added as the decimals they show and
// never through doubles, so 0.1 and 0.2 total 0.3 however many lines there
// are. Rendered as a result would be.

#include "arith/result_format.h"

#include <QString>
#include <QStringView>

#include <memory>

namespace quillix {

class DecimalSum {
public:
    DecimalSum();
    ~DecimalSum();
    DecimalSum(const DecimalSum& other);
    DecimalSum& operator=(const DecimalSum& other);
    DecimalSum(DecimalSum&& other) noexcept;
    DecimalSum& operator=(DecimalSum&& other) noexcept;

    // Whether `text` is a decimal number this sum takes: an optional "-",
    // ASCII integer digits with "," allowed between two of them (group sizes
    // unchecked), an optional "." and at least one fraction digit, an
    // optional exponent ("e" or "E", an optional sign, one to three digits);
    // nothing else, no white space. Texts beyond MAX_TEXT_LENGTH characters
    // are refused, so no text makes a number of more than about 3000 digits.
    [[nodiscard]] static bool is_decimal(QStringView text);
    static constexpr qsizetype MAX_TEXT_LENGTH = 2000;

    // Adds or subtracts the number `text` writes; false, and the sum
    // unchanged, when it is not one (see is_decimal).
    bool add(QStringView text);
    bool subtract(QStringView text);
    DecimalSum& operator+=(const DecimalSum& other);
    DecimalSum& operator-=(const DecimalSum& other);

    [[nodiscard]] bool is_zero() const;
    friend bool operator==(const DecimalSum& a, const DecimalSum& b);

    // The sum divided by `divisor` (>= 1), rendered as format_result renders
    // a result: at n >= 0 places rounded by the mode (halves away from zero,
    // down, up) with exactly n places, a zero without sign ("0.00"); at
    // unlimited places rounded to ten
    // places, halves away from zero, trailing zeros dropped, "0" for zero,
    // fixed notation from 0.0001 up and below it the digits with "e-" and at
    // least two exponent digits («1e-05»); integer digits grouped with ","
    // when the format says so. Places beyond 1074 count as 1074. At
    // unlimited places `unlimited_places` (0 to ten) takes the ten's place,
    // for a figure that is shown to fewer places, such as an average.
    [[nodiscard]] QString format(const ResultFormat& format, qint64 divisor = 1,
                                 int unlimited_places = UNLIMITED_PLACES) const;
    static constexpr int UNLIMITED_PLACES = 10;

private:
    struct Exact;
    std::unique_ptr<Exact> exact_;
};

}  // namespace quillix
