// Exact sums of decimal texts and their rendering as results.

#include "arith/decimal_sum.h"
#include "arith/result_format.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <cmath>

using quillix::DecimalSum;
using quillix::ResultFormat;
using quillix::RoundMode;

Q_DECLARE_METATYPE(quillix::RoundMode)
Q_DECLARE_METATYPE(quillix::ResultFormat)

namespace {

// −1 places, unlimited in these tests, renders at most ten fraction places with trailing zeros
// dropped, as the render rows show.
constexpr int UNLIMITED = -1;
constexpr bool SEP_ON = true;
constexpr bool SEP_OFF = false;

// The results of add and subtract are ignored, so a refused text leaves its term out of the sum.
DecimalSum sum_of(const QStringList& added, const QStringList& subtracted = {})
{
    DecimalSum sum;
    for (const QString& text : added)
        sum.add(text);
    for (const QString& text : subtracted)
        sum.subtract(text);
    return sum;
}

// Names the mode for row names; Round breaks out of the switch to the final return.
const char* mode_name(RoundMode mode)
{
    switch (mode) {
    case RoundMode::Floor:
        return "floor";
    case RoundMode::Ceil:
        return "ceil";
    case RoundMode::Round:
        break;
    }
    return "round";
}

}  // namespace

// Checks DecimalSum parsing, exact sums, undoing terms, equality across scales, rendering, and
// agreement with format_result.
class TstDecimalSum : public QObject {
    Q_OBJECT

private slots:
    void reads_decimal_texts_data();
    void reads_decimal_texts();
    void sums_exactly_data();
    void sums_exactly();
    void subtracting_undoes_adding();
    void equal_values_at_different_scales_compare_equal();
    void renders_data();
    void renders();
    void renders_as_format_result_data();
    void renders_as_format_result();
};

void TstDecimalSum::reads_decimal_texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("integer") << "42" << true;
    QTest::newRow("grouped with a fraction") << "1,234.5" << true;
    QTest::newRow("group sizes are not checked") << "12,34" << true;
    QTest::newRow("negative fraction") << "-0.001" << true;
    QTest::newRow("negative zero") << "-0" << true;
    QTest::newRow("exponent form of a result") << "1e-05" << true;
    QTest::newRow("exponent with a fraction") << "1.2345e-05" << true;
    QTest::newRow("capital E and plus sign") << "2.5E+3" << true;
    QTest::newRow("three exponent digits") << "1e999" << true;
    // MAX_TEXT_LENGTH is pinned from both sides: a text of exactly that length is accepted and one
    // more character refused.
    QTest::newRow("text of the longest length") << QString(DecimalSum::MAX_TEXT_LENGTH, u'9') << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("sign alone") << "-" << false;
    QTest::newRow("plus sign") << "+1" << false;
    QTest::newRow("no integer digit") << ".5" << false;
    QTest::newRow("no fraction digit") << "5." << false;
    QTest::newRow("two commas") << "1,,2" << false;
    QTest::newRow("leading comma") << ",1" << false;
    QTest::newRow("trailing comma") << "1," << false;
    QTest::newRow("comma next to the point") << "1,.5" << false;
    QTest::newRow("comma in the fraction") << "1.2,3" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("full-width digits") << "１２" << false;
    QTest::newRow("infinity") << "inf" << false;
    QTest::newRow("white space around") << " 1" << false;
    QTest::newRow("exponent without digits") << "1e" << false;
    QTest::newRow("exponent sign without digits") << "1e-" << false;
    // The exponent may have at most three digits, counted with leading zeros, so 1e999 is the
    // largest and 1e0005 is refused.
    QTest::newRow("four exponent digits") << "1e1000" << false;
    QTest::newRow("leading zeros make four exponent digits") << "1e0005" << false;
    QTest::newRow("text one beyond the longest") << QString(DecimalSum::MAX_TEXT_LENGTH + 1, u'9') << false;
}

// A refused text leaves the sum as it was.
void TstDecimalSum::reads_decimal_texts()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(DecimalSum::is_decimal(text), accepted);

    // Starting from 7, an accepted text is added and then subtracted, and a refused one changes
    // nothing either time, so the sum must render as 7 in both cases.
    DecimalSum sum;
    sum.add(u"7");
    QCOMPARE(sum.add(text), accepted);
    QCOMPARE(sum.subtract(text), accepted);
    QCOMPARE(sum.format(ResultFormat{UNLIMITED, RoundMode::Round, SEP_OFF}), QStringLiteral("7"));
}

void TstDecimalSum::sums_exactly_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("subtracted");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    const QStringList tenths{"0.1", "0.2"};
    QTest::newRow("0.1+0.2 unlimited") << tenths << none << UNLIMITED << "0.3";
    QTest::newRow("0.1+0.2 at 0 places") << tenths << none << 0 << "0";
    QTest::newRow("0.1+0.2 at 1 place") << tenths << none << 1 << "0.3";
    QTest::newRow("0.1+0.2 at 10 places") << tenths << none << 10 << "0.3000000000";
    QTest::newRow("0.1+0.2 at 20 places") << tenths << none << 20 << "0.30000000000000000000";
    // Ten copies of 0.1 make exactly 1 here, whereas summing them as doubles gives
    // 0.9999999999999999.
    QTest::newRow("ten times 0.1 is one") << QStringList(10, "0.1") << none << 20 << "1.00000000000000000000";
    QTest::newRow("0.3-0.1-0.2 is zero") << QStringList{"0.3"} << tenths << 20 << "0.00000000000000000000";
    // 2^53 + 1 is the first integer a double cannot hold, so the sum must be exact beyond double
    // precision.
    QTest::newRow("integers beyond 2^53")
        << QStringList{"9007199254740993", "1"} << none << UNLIMITED << "9007199254740994";
    QTest::newRow("integers beyond 2^64")
        << QStringList{"18446744073709551616", "18446744073709551616"} << none << UNLIMITED << "36893488147419103232";
    QTest::newRow("fraction beyond a double's digits")
        << QStringList{"123456789012345678.25", "0.5"} << none << 2 << "123456789012345678.75";
    QTest::newRow("mixed scales") << QStringList{"1.5", "0.25", "1e-3", "2e2"} << none << UNLIMITED << "201.751";
    QTest::newRow("a finer term subtracted")
        << QStringList{"10"} << QStringList{"0.0000001"} << UNLIMITED << "9.9999999";
    QTest::newRow("grouped and negative terms") << QStringList{"-1,234.50", "234.5"} << none << UNLIMITED << "-1000";
    QTest::newRow("subtracting a negative term") << QStringList{"1"} << QStringList{"-1.5"} << 1 << "2.5";
    // The largest exponents cancel exactly, leaving the 1.
    QTest::newRow("largest exponent") << QStringList{"1e999", "-1e999", "1"} << none << UNLIMITED << "1";
}

void TstDecimalSum::sums_exactly()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, subtracted);
    QFETCH(int, places);
    QFETCH(QString, expected);
    const DecimalSum sum = sum_of(added, subtracted);
    QCOMPARE(sum.format(ResultFormat{places, RoundMode::Round, SEP_OFF}), expected);
}

// The totals keep one sum per run of lines and take a line's old figure out
// on every edit, so what was added must come out again without a trace.
void TstDecimalSum::subtracting_undoes_adding()
{
    const QStringList base{"1,234.5", "-0.25", "9007199254740993"};
    const QStringList edits{"1e-12", "0.1", "-5e3", "12345678901234567890.123", "0"};
    const DecimalSum before = sum_of(base);

    DecimalSum sum = before;
    for (const QString& text : edits)
        QVERIFY(sum.add(text));
    // The edits must change the sum, or the undo check below would prove nothing.
    QVERIFY(!(sum == before));
    for (const QString& text : edits)
        QVERIFY(sum.subtract(text));
    QVERIFY(sum == before);
    // 1,234.5 − 0.25 + 9,007,199,254,740,993 = 9,007,199,254,742,227.25, padded to 20 places.
    QCOMPARE(sum.format(ResultFormat{20, RoundMode::Round, SEP_OFF}),
             QStringLiteral("9007199254742227.25000000000000000000"));

    DecimalSum runs = before;
    const DecimalSum other = sum_of(edits);
    runs += other;
    runs -= other;
    QVERIFY(runs == before);

    // A sum combined with itself, through another name as a caller would.
    const DecimalSum& same = runs;
    runs += same;
    QVERIFY(runs == sum_of(base + base));
    runs -= same;
    QVERIFY(runs.is_zero());
    // A zero reached by arithmetic must equal a default-constructed sum.
    QVERIFY(runs == DecimalSum());
}

void TstDecimalSum::equal_values_at_different_scales_compare_equal()
{
    // Equality compares values, not scales: trailing zeros, exponent form and negative zero do not
    // matter.
    QVERIFY(sum_of({"1.50"}) == sum_of({"1.5"}));
    QVERIFY(sum_of({"1.5e2"}) == sum_of({"150"}));
    QVERIFY(sum_of({"-0.000"}) == DecimalSum());
    QVERIFY(sum_of({"-0.000"}).is_zero());
    QVERIFY(!(sum_of({"1.51"}) == sum_of({"1.5"})));
    QVERIFY(!(sum_of({"-1.5"}) == sum_of({"1.5"})));
    QVERIFY(!(sum_of({"0.001"}) == DecimalSum()));
}

void TstDecimalSum::renders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("places");
    QTest::addColumn<RoundMode>("mode");
    QTest::addColumn<bool>("separators");
    // The divisor is passed to format, which renders the sum divided by it, as in the average
    // rows; 1 leaves the value as it is.
    QTest::addColumn<qint64>("divisor");
    QTest::addColumn<QString>("expected");

    const auto R = RoundMode::Round;
    const auto F = RoundMode::Floor;
    const auto C = RoundMode::Ceil;
    const qint64 one = 1;

    QTest::newRow("empty sum unlimited") << "0" << UNLIMITED << R << SEP_ON << one << "0";
    QTest::newRow("empty sum at 2 places") << "0" << 2 << R << SEP_ON << one << "0.00";
    // A negative value that rounds to zero drops its sign, while floor keeps it below zero as
    // −0.01.
    QTest::newRow("negative to zero rounding to nearest") << "-0.001" << 2 << R << SEP_OFF << one << "0.00";
    QTest::newRow("negative to zero floor") << "-0.001" << 2 << F << SEP_OFF << one << "-0.01";
    QTest::newRow("negative to zero ceil") << "-0.001" << 2 << C << SEP_OFF << one << "0.00";
    QTest::newRow("negative to zero at 0 places") << "-0.4" << 0 << R << SEP_OFF << one << "0";
    QTest::newRow("negative to zero unlimited") << "-0.00000000004" << UNLIMITED << R << SEP_OFF << one << "0";
    QTest::newRow("negative zero text is zero") << "-0.00" << 2 << R << SEP_OFF << one << "0.00";
    QTest::newRow("half away from zero") << "2.675" << 2 << R << SEP_OFF << one << "2.68";
    QTest::newRow("negative half away from zero") << "-2.5" << 0 << R << SEP_OFF << one << "-3";
    QTest::newRow("half carries into the integer") << "99.995" << 2 << R << SEP_OFF << one << "100.00";
    QTest::newRow("below half") << "0.1249999" << 2 << R << SEP_OFF << one << "0.12";
    QTest::newRow("floor of an exact value") << "0.29" << 2 << F << SEP_OFF << one << "0.29";
    QTest::newRow("floor of a negative") << "-1.234" << 2 << F << SEP_OFF << one << "-1.24";
    QTest::newRow("ceil of a negative") << "-1.234" << 2 << C << SEP_OFF << one << "-1.23";
    QTest::newRow("ceil of a positive") << "1.001" << 2 << C << SEP_OFF << one << "1.01";
    QTest::newRow("places pad the fraction") << "1234567.5" << 2 << R << SEP_ON << one << "1,234,567.50";
    QTest::newRow("grouped negative integer") << "-1234" << 0 << R << SEP_ON << one << "-1,234";
    QTest::newRow("three digits need no comma") << "-123" << UNLIMITED << R << SEP_ON << one << "-123";
    QTest::newRow("large integer in full")
        << "1e20" << UNLIMITED << R << SEP_ON << one << "100,000,000,000,000,000,000";
    // Unlimited rounds at the tenth place, half away from zero: 0.12345678915 becomes
    // 0.1234567892.
    QTest::newRow("unlimited rounds to ten places")
        << "0.12345678915" << UNLIMITED << R << SEP_OFF << one << "0.1234567892";
    QTest::newRow("unlimited drops trailing zeros") << "1,234.5000" << UNLIMITED << R << SEP_ON << one << "1,234.5";
    QTest::newRow("unlimited fixed from 0.0001") << "0.0001" << UNLIMITED << R << SEP_OFF << one << "0.0001";
    QTest::newRow("rounded up to 0.0001 is fixed")
        << "0.00009999999999" << UNLIMITED << R << SEP_OFF << one << "0.0001";
    // Below 0.0001 unlimited output switches to exponent form with at least two exponent digits,
    // as 1e-05 shows.
    QTest::newRow("exponent form below 0.0001") << "0.00001" << UNLIMITED << R << SEP_ON << one << "1e-05";
    QTest::newRow("negative exponent form") << "-1.2345e-05" << UNLIMITED << R << SEP_ON << one << "-1.2345e-05";
    // 5e-11 rounds at ten places up to 1e-10, while 4e-11 rounds down to 0.
    QTest::newRow("smallest unlimited figure") << "0.00000000005" << UNLIMITED << R << SEP_OFF << one << "1e-10";
    QTest::newRow("below the smallest unlimited figure") << "4e-11" << UNLIMITED << R << SEP_OFF << one << "0";
    QTest::newRow("exponent form at places") << "1e-05" << 6 << R << SEP_OFF << one << "0.000010";
    // 5000 places are cut to 1074: "0.5" followed by 1073 zeros is 1074 fraction digits.
    QTest::newRow("places count at most 1074") << "0.5" << 5000 << R << SEP_OFF << one << "0.5" + QString(1073, u'0');

    QTest::newRow("third unlimited") << "1" << UNLIMITED << R << SEP_OFF << qint64(3) << "0.3333333333";
    QTest::newRow("two thirds unlimited") << "2" << UNLIMITED << R << SEP_OFF << qint64(3) << "0.6666666667";
    QTest::newRow("third ceil") << "1" << 2 << C << SEP_OFF << qint64(3) << "0.34";
    QTest::newRow("third floor") << "1" << 2 << F << SEP_OFF << qint64(3) << "0.33";
    QTest::newRow("negative third floor") << "-1" << 2 << F << SEP_OFF << qint64(3) << "-0.34";
    QTest::newRow("negative third ceil") << "-1" << 2 << C << SEP_OFF << qint64(3) << "-0.33";
    // −0.01 / 3 is about −0.0033, which rounds to zero and drops its sign.
    QTest::newRow("average to zero") << "-0.01" << 2 << R << SEP_OFF << qint64(3) << "0.00";
    // 1 / 8 = 0.125, rounded half away from zero to 0.13; 12,345.67 / 5 = 2,469.134 renders as
    // 2,469.13; 0.0001 / 4 = 0.000025 renders as 2.5e-05.
    QTest::newRow("average on a half") << "1" << 2 << R << SEP_OFF << qint64(8) << "0.13";
    QTest::newRow("average of five grouped") << "12,345.67" << 2 << R << SEP_ON << qint64(5) << "2,469.13";
    QTest::newRow("average in exponent form") << "0.0001" << UNLIMITED << R << SEP_OFF << qint64(4) << "2.5e-05";
}

void TstDecimalSum::renders()
{
    QFETCH(QString, text);
    QFETCH(int, places);
    QFETCH(RoundMode, mode);
    QFETCH(bool, separators);
    QFETCH(qint64, divisor);
    QFETCH(QString, expected);
    DecimalSum sum;
    QVERIFY(sum.add(text));
    QCOMPARE(sum.format(ResultFormat{places, mode, separators}, divisor), expected);
}

// Short decimals are exact in both renderers wherever the place lies within
// a double's fifteen significant digits, so the texts must agree there.
void TstDecimalSum::renders_as_format_result_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ResultFormat>("format");

    const QStringList texts{
        "0",
        "0.1",
        "0.29",
        "1.005",
        "2.675",
        "-1.234",
        "99.995",
        "0.125",
        "0.375",
        "3.5",
        "-2.5",
        "8.2",
        "1.1",
        "1234567.891",
        "-0.001",
        "-0.4",
        "0.00001",
        "1.5e-05",
        "-1.2345e-05",
        "0.00001234",
        "0.00005",
        "0.00000000005",
        "4e-11",
        "-1e-11",
        "0.0001",
        "12,345.67",
        "-987654.321",
        "100000000000000",
        "0.333333333333333",
        "9.99999999999",
    };
    const int places_list[] = {UNLIMITED, 0, 1, 2, 3, 4, 6, 10};
    for (const QString& text : texts) {
        const double value = QString(text).remove(u',').toDouble();
        // leading_place is the power of ten of the first significant digit, e.g. 6 for
        // 1234567.891.
        const int leading_place = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
        for (int places : places_list) {
            // Places beyond 14 − leading_place would reach past a double's digits: 1234567.891
            // keeps places up to 8, and 100000000000000 keeps only unlimited and 0.
            if (places > 14 - leading_place)
                continue;
            for (RoundMode mode : {RoundMode::Round, RoundMode::Floor, RoundMode::Ceil}) {
                // Floor and Ceil are paired only with fixed places; unlimited rows use Round
                // alone.
                if (places < 0 && mode != RoundMode::Round)
                    continue;
                for (bool separators : {SEP_OFF, SEP_ON}) {
                    // Row names read like "2.675 at 2 floor grouped", so a failing combination can
                    // be told from the name.
                    QTest::addRow("%s at %d %s%s", qPrintable(text), places, mode_name(mode),
                                  separators ? " grouped" : "")
                        << text << ResultFormat{places, mode, separators};
                }
            }
        }
    }
}

void TstDecimalSum::renders_as_format_result()
{
    QFETCH(QString, text);
    QFETCH(ResultFormat, format);
    DecimalSum sum;
    QVERIFY(sum.add(text));
    const double value = QString(text).remove(u',').toDouble();
    // The exact decimal rendering must match format_result applied to the text's double for the
    // same format.
    QCOMPARE(sum.format(format), quillix::format_result(value, format));
}

QTEST_GUILESS_MAIN(TstDecimalSum)
#include "tst_decimal_sum.moc"
