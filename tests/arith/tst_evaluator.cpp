// The evaluator's values, compared bit for bit (signed zeros matter), and the
// texts it refuses.

#include "arith/evaluator.h"
#include "text_builders.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <limits>

using namespace quillix;
using quillix::testing::repeated;

namespace {

// Expected value for overflow rows; calculate() compares bit patterns, so only positive infinity
// matches these rows.
constexpr double INF = std::numeric_limits<double>::infinity();

}  // namespace

// Each *_data slot fills a row table and QtTest runs the slot of the same name once per row. The
// percent and magnitude slots reuse calculate() and no_result(), so they share their checks.
class TstEvaluator : public QObject {
    Q_OBJECT

private slots:
    void calculate_data();
    void calculate();
    void no_result_data();
    void no_result();
    void nan_results_data();
    void nan_results();
    void shared_allowance_bounds_a_series();
    void percent_data();
    void percent();
    void misplaced_percent_data();
    void misplaced_percent();
    void magnitude_marks_data();
    void magnitude_marks();
    void misplaced_magnitude_marks_data();
    void misplaced_magnitude_marks();
};

// Each row pairs an expression with the double it must give. Because calculate() compares bits,
// 0.0 and -0.0 are different answers here.
void TstEvaluator::calculate_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<double>("expected");

    // grammar and precedence
    QTest::newRow("subtraction is left to right") << "10-2-3" << 5.0;
    QTest::newRow("division is left to right") << "2/2/2" << 0.5;
    // Floor division and product share one level and group left to right: 7//2 is 3, then 3*2 is
    // 6.
    QTest::newRow("floor division then product") << "7//2*2" << 6.0;
    // Taken as (-3)//2 this is floor(-1.5) = -2; as -(3//2) it would be -1, so the row pins the
    // sign as the tighter binding.
    QTest::newRow("sign binds tighter than floor division") << "-3//2" << -2.0;
    // The power is taken first and then negated: -(3**2) = -9, and 2*-9 = -18.
    QTest::newRow("power binds tighter than sign") << "2*-3**2" << -18.0;
    QTest::newRow("double minus") << "1--2" << 3.0;
    // Right to left gives 2**(3**2) = 2**9 = 512; left to right would give 8**2 = 64.
    QTest::newRow("power is right to left") << "2**3**2" << 512.0;
    QTest::newRow("negated power") << "-2**2" << -4.0;
    QTest::newRow("negative exponent") << "2**-1" << 0.5;
    // The sign applies to the whole power 2**2, so the exponent is -4 and 2**-4 = 0.0625.
    QTest::newRow("signed exponent of a power") << "2**-2**2" << 0.0625;
    QTest::newRow("parenthesised negative base") << "(-2)**3" << -8.0;
    QTest::newRow("zero to the zero") << "0**0" << 1.0;
    // A single comma after the last argument is accepted; two trailing commas are refused in
    // no_result_data.
    QTest::newRow("trailing comma in a call") << "sqrt(4,)" << 2.0;

    // normalisation
    QTest::newRow("glyphs are the operators") << "6×7÷2" << 21.0;
    // A doubled times glyph reads as **, so this is 2**10 = 1024.
    QTest::newRow("doubled times is a power") << "2××10" << 1024.0;
    // A doubled divide glyph reads as //, so this is -7//2 = floor(-3.5) = -4.
    QTest::newRow("doubled divide is floor division") << "-7÷÷2" << -4.0;
    QTest::newRow("glyph next to star is a power") << "2×*3" << 8.0;
    // Commas between digits are dropped whatever the group sizes, so 12,34 is read as 1234.
    QTest::newRow("grouping commas fall away") << "1,234,567" << 1234567.0;
    QTest::newRow("group sizes play no part") << "12,34" << 1234.0;
    QTest::newRow("grouped decimal") << "1,234.5+0.25" << 1234.75;
    // Ideographic space, no-break space, tab and line separator are trimmed from both ends; an
    // ideographic space between tokens is refused in no_result_data.
    QTest::newRow("ends trimmed of unicode space") << QString::fromUtf16(u"\u3000\u00A0 1+2\t\u2028") << 3.0;
    QTest::newRow("tabs and form feeds between tokens") << "1\t+\f2" << 3.0;

    // literals
    QTest::newRow("all-zero integer literal") << "00+1" << 1.0;
    // Together with the rows around it and "05+1" in no_result_data: leading zeros are refused
    // only on a nonzero integer literal, and "00", "007.5" and "05e1" are accepted.
    QTest::newRow("leading zeros in a decimal") << "007.5" << 7.5;
    QTest::newRow("leading zeros with exponent") << "05e1" << 50.0;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("point and exponent") << "5.e3" << 5000.0;
    // A literal that overflows gives infinity, while an exact integer that cannot fit a double,
    // such as 10**400, gives no result.
    QTest::newRow("decimal literal overflows to infinity") << "1e400" << INF;
    QTest::newRow("decimal literal underflows to zero") << "1e-400" << 0.0;
    QTest::newRow("subnormal literal") << "5e-324" << 5e-324;
    QTest::newRow("literal below half the smallest subnormal underflows to zero") << "2e-324" << 0.0;
    // 5e-324 is the smallest subnormal, about 4.94e-324; 2e-324 is below half of it and reads as
    // 0, while 3e-324 is above half and reads as the subnormal.
    QTest::newRow("literal above half the smallest subnormal rounds up to it") << "3e-324" << 5e-324;
    // Subnormals are spaced about 4.94e-324 apart; 1.2e-323 is about 2.43 steps, which rounds to 2
    // steps, the double printed as 1e-323.
    QTest::newRow("literal between subnormals rounds to the nearer") << "1.2e-323" << 1e-323;
    QTest::newRow("literal just past the largest double overflows") << "1.8e308" << INF;
    // 0.1 and the next double up meet halfway at ...012490009027033011079765856266021728515625
    QTest::newRow("literal exactly halfway rounds to even")
        << "0.100000000000000012490009027033011079765856266021728515625" << 0.1;
    // One digit beyond the halfway point must round up, so every digit of the literal counts
    // toward the rounding.
    QTest::newRow("literal just past halfway rounds up")
        << "0.1000000000000000124900090270330110797658562660217285156250000001" << std::nextafter(0.1, 1.0);

    // integer to double: nearest, ties to even
    QTest::newRow("tie rounds to even") << "9007199254740993" << 9007199254740992.0;
    // 9007199254740993 is 2**53+1, midway between 2**53 and 2**53+2, so the tie goes to the even
    // 2**53; 2**53+3 lies midway between 2**53+2 and 2**53+4 and goes to the even 2**53+4.
    QTest::newRow("above the tie rounds up") << "9007199254740995" << 9007199254740996.0;
    // Doubles near 2**80 are 2**28 apart. 2**27+1 is just over half a step, so the nearest double
    // is 2**80+2**28, where truncation would give 2**80.
    QTest::newRow("big integer rounds to nearest not down")
        << "2**80+2**27+1" << 1208925819614629174706176.0 + 268435456.0;
    // The largest double is 2**1024-2**971, and the halfway point toward 2**1024 is
    // 2**1024-2**970; one below it rounds down to the largest double, while the exact halfway
    // value in no_result_data ties to even, becomes infinity and is refused.
    QTest::newRow("largest integer with a double") << "2**1024-2**970-1" << std::numeric_limits<double>::max();

    // exact integers
    QTest::newRow("integers beyond the doubles come back into range") << "10**400//10**390" << 1e10;
    // Adding 1 to the largest int64 overflows that width; the row expects the exact sum, and after
    // subtracting 1 the result 2**63-1 rounds to the double 2**63.
    QTest::newRow("int64 overflow goes exact") << "9223372036854775807+1-1" << 9223372036854775807.0;
    QTest::newRow("negating the smallest int64") << "-(-9223372036854775807-1)//1" << 9223372036854775808.0;
    QTest::newRow("smallest int64 floor divided by minus one")
        << "(-9223372036854775807-1)//-1" << 9223372036854775808.0;
    QTest::newRow("product of large integers is exact") << "99999999*99999999" << 9999999800000001.0;
    QTest::newRow("square of two to the 62") << "(2**62)**2//2**124" << 1.0;
    QTest::newRow("integer zero has no sign") << "-0" << 0.0;

    // true division
    QTest::newRow("integer quotient rounded once") << "(2**53+1)/1" << 9007199254740992.0;
    // Both operands lie beyond the doubles, yet the quotient 10 is expected, so true division here
    // works on the exact integers.
    QTest::newRow("quotient of integers without doubles") << "10**400/10**399" << 10.0;
    // Integer division with a zero quotient still gives the double -0.0 when the signs differ, and
    // an underflowing quotient keeps its sign the same way.
    QTest::newRow("zero quotient takes the sign") << "0/-5" << -0.0;
    QTest::newRow("underflowing quotient keeps the sign") << "-1/10**400" << -0.0;
    QTest::newRow("subnormal quotient") << "1/2**1074" << 5e-324;
    // 3/2**1075 is 1.5 subnormal steps, a tie between 1 and 2 steps that goes to the even 2 steps,
    // printed as 1e-323; 1/2**1075 is half a step and ties down to 0.
    QTest::newRow("subnormal quotient rounds half to even") << "3/2**1075" << 1e-323;
    QTest::newRow("exact half of the smallest subnormal is zero") << "1/2**1075" << 0.0;
    // The quotient is 2**-1022-2**-1075, half a subnormal step below the smallest normal; the tie
    // goes to the even neighbour, which is 2**-1022 itself.
    QTest::newRow("quotient just below the smallest normal") << "(2**53-1)/2**1075" << 2.2250738585072014e-308;
    QTest::newRow("mixed division") << "1/4.0" << 0.25;
    // A double product that overflows gives infinity, unlike a double power such as 10.0**400,
    // which gives no result.
    QTest::newRow("multiplication overflow is infinity") << "1e308*10" << INF;
    QTest::newRow("minus zero double") << "-0.0" << -0.0;

    // floor division and remainder
    QTest::newRow("int floor quotient") << "7//2" << 3.0;
    QTest::newRow("int floor quotient negative") << "-7//2" << -4.0;
    // The remainder takes the sign of the divisor: 7//-2 is -4, and 7-(-4)(-2) = -1.
    QTest::newRow("int remainder takes divisor sign") << "7%-2" << -1.0;
    QTest::newRow("int remainder positive divisor") << "-7%2" << 1.0;
    // The double 0.1 is slightly above one tenth, so 1/0.1 falls just below 10 and floors to 9,
    // leaving a remainder just under 0.1.
    QTest::newRow("double floor division by one tenth") << "1//0.1" << 9.0;
    QTest::newRow("double remainder by one tenth") << "1%0.1" << 0.09999999999999995;
    QTest::newRow("double floor division negative") << "-7.5//2" << -4.0;
    QTest::newRow("double remainder negative divisor") << "7.5%-2" << -0.5;
    // A zero remainder still takes the divisor's sign, giving -0.0.
    QTest::newRow("zero remainder takes divisor sign") << "0.0%-2" << -0.0;
    QTest::newRow("finite by infinite floor division") << "-1//inf" << -1.0;
    // -1/inf is a tiny negative that floors to -1, and the remainder -1-(-1)(inf) then comes out
    // as infinity with the divisor's sign.
    QTest::newRow("finite by infinite remainder") << "-1%inf" << INF;

    // powers
    QTest::newRow("negative base with integral double exponent") << "(-2.0)**3" << -8.0;
    QTest::newRow("power underflows to zero") << "0.5**10000" << 0.0;
    // nan**0 is 1, 1**nan is 1 and (-1)**inf is 1: these cases give a number even though the other
    // operand is not finite.
    QTest::newRow("anything to the zero") << "nan**0" << 1.0;
    QTest::newRow("one to anything") << "1**nan" << 1.0;
    QTest::newRow("minus one to infinity") << "(-1)**inf" << 1.0;
    QTest::newRow("negative zero to odd power") << "(-0.0)**3" << -0.0;
    // 10**30+1 is odd, so (-1) to that power is -1; the rows with huge exponents on bases -1 and 0
    // must pass, while 2**(10**30) is refused in no_result_data.
    QTest::newRow("minus one to a huge power") << "(-1)**(10**30+1)" << -1.0;
    QTest::newRow("zero to a huge power") << "0**(10**30)" << 0.0;
    QTest::newRow("infinity to a negative odd power") << "(-inf)**-1" << -0.0;

    // bounds that must still work
    QTest::newRow("200 nested parentheses") << repeated("(", 200) + "7" + repeated(")", 200) << 7.0;
    // Each bound is tested on both sides: 200 parentheses and 1000 signs pass here, while 201 and
    // 1001 fail in no_result_data. An even count of minus signs leaves +1.
    QTest::newRow("1000 signs") << repeated("-", 1000) + "1" << 1.0;
    QTest::newRow("long chain of sums") << "1" + repeated("+1", 99999) << 100000.0;
    // 2**999999 has exactly 1,000,000 bits, and floor dividing by 2**999998 gives 2.
    QTest::newRow("integer just under a million bits") << "2**999999//2**999998" << 2.0;
}

// Fetches the row and requires a value whose bit pattern equals the expected one, so signed zeros
// and exact roundings are checked; a mismatch prints both values with 17 significant digits.
void TstEvaluator::calculate()
{
    QFETCH(QString, expr);
    QFETCH(double, expected);
    const auto value = calculate_expression(expr);
    // The message is cut to 80 characters because some rows, such as the 100000-term sum, are very
    // long.
    QVERIFY2(value.has_value(), qPrintable(expr.left(80)));
    if (std::bit_cast<quint64>(*value) != std::bit_cast<quint64>(expected))
        QFAIL(qPrintable(QStringLiteral("got %1, expected %2").arg(*value, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

// Every row here must give no value at all; calculate_expression returns an empty optional instead
// of infinity or NaN.
void TstEvaluator::no_result_data()
{
    QTest::addColumn<QString>("expr");

    QTest::newRow("empty") << "";
    QTest::newRow("spaces only") << "   ";
    QTest::newRow("ideographic space between tokens") << QString::fromUtf16(u"1\u30002");
    QTest::newRow("double comma") << "1,,2";
    QTest::newRow("leading zero literal") << "05+1";
    QTest::newRow("two numbers") << "2 3";
    // A number directly followed by a name, a spaced name or a parenthesis is refused, so there is
    // no implied product.
    QTest::newRow("number then name") << "2pi";
    QTest::newRow("number then spaced name") << "2 pi";
    QTest::newRow("number then parenthesis") << "2(3)";
    QTest::newRow("point alone") << ".";
    QTest::newRow("exponent without digits") << "1e";
    QTest::newRow("exponent sign without digits") << "1e+";
    QTest::newRow("second point") << "1.2.3";
    QTest::newRow("triple star") << "2***3";
    QTest::newRow("unicode minus sign") << QString::fromUtf16(u"\u22121");
    QTest::newRow("full-width digit") << QString::fromUtf16(u"\uFF11+1");
    QTest::newRow("equals sign") << "1=1";
    QTest::newRow("embedded nul") << QString(QStringLiteral("1") + QChar(0) + QStringLiteral("+"));
    QTest::newRow("missing operand") << "1+";
    QTest::newRow("unbalanced parenthesis") << "(1";
    QTest::newRow("extra parenthesis") << "1)";
    QTest::newRow("empty parentheses") << "()";
    QTest::newRow("unknown name") << "PI";
    QTest::newRow("constant called") << "pi(2)";
    QTest::newRow("function not called") << "sqrt+1";
    QTest::newRow("call called again") << "sqrt(4)(2)";
    QTest::newRow("lone comma argument") << "max(,)";
    QTest::newRow("two trailing commas") << "max(1, 2,,)";
    // Every form of division by zero gives no result, including 0.0/0, which does not become NaN.
    QTest::newRow("division by integer zero") << "1/0";
    QTest::newRow("division of zero by zero double") << "0.0/0";
    QTest::newRow("division by negative zero") << "1/-0.0";
    QTest::newRow("floor division by zero") << "1//0";
    QTest::newRow("remainder by zero double") << "1%0.0";
    // An exact integer that must become a double but lies beyond the doubles gives no result,
    // whether as a quotient, as the final value or as one side of a mixed operation.
    QTest::newRow("quotient beyond the doubles") << "10**400/1";
    QTest::newRow("final integer beyond the doubles") << "10**400";
    // This is exactly the halfway point above the largest double; ties to even round it to
    // 2**1024, which is infinity, so it is refused.
    QTest::newRow("final integer rounding to infinity") << "2**1024-2**970";
    QTest::newRow("mixed operation with huge integer") << "10**400*1.0";
    QTest::newRow("negative power of huge integer") << "(10**400)**-1";
    QTest::newRow("zero to a negative integer power") << "0**-1";
    QTest::newRow("zero double to a negative power") << "0.0**-2.5";
    QTest::newRow("root of a negative number") << "(-8)**(1/3)";
    QTest::newRow("power overflow") << "10.0**400";
    QTest::newRow("power overflow of a big base") << "1e308**2";
    QTest::newRow("201 nested parentheses") << repeated("(", 201) + "7" + repeated(")", 201);
    QTest::newRow("1001 signs") << repeated("-", 1001) + "1";
    QTest::newRow("power tower deeper than the bound") << "2" + repeated("**1", 1001);
    // The power is 9**(9**9) = 9**387420489, far past the million-bit size bound.
    QTest::newRow("power beyond a million bits") << "9**9**9";
    QTest::newRow("product beyond a million bits") << "10**999999*10**999999";
    // Ten to the 301100 needs about 1,000,233 bits, just past the million-bit bound, so even a
    // bare literal is refused.
    QTest::newRow("literal beyond a million bits") << "1" + repeated("0", 301100);
    QTest::newRow("huge exponent of a small base") << "2**(10**30)";
    // Each term alone evaluates to 3, as shared_allowance_bounds_a_series shows with a fresh
    // evaluation; fifty of them in one expression exhaust a single evaluation's work budget.
    QTest::newRow("work budget runs out") << repeated("3**600000//3**599999+", 50) + "1";
}

void TstEvaluator::no_result()
{
    QFETCH(QString, expr);
    const auto value = calculate_expression(expr);
    // If a value came back anyway, it is printed with 17 significant digits as the failure
    // message.
    QVERIFY2(!value.has_value(), qPrintable(QString::number(value.value_or(0.0), 'g', 17)));
}

// These rows only have to give some NaN, so nan_results checks isnan rather than a bit pattern.
void TstEvaluator::nan_results_data()
{
    QTest::addColumn<QString>("expr");
    QTest::newRow("infinity minus infinity") << "inf-inf";
    QTest::newRow("floor division of infinity") << "inf//2";
    QTest::newRow("remainder of infinity") << "inf%2";
    QTest::newRow("nan constant") << "nan";
}

void TstEvaluator::nan_results()
{
    QFETCH(QString, expr);
    const auto value = calculate_expression(expr);
    QVERIFY(value.has_value());
    QVERIFY(std::isnan(*value));
}

// One WorkAllowance passed to successive calls is drawn down by all of them, while a call without
// one gets its own fresh bound.
void TstEvaluator::shared_allowance_bounds_a_series()
{
    const QString heavy = QStringLiteral("3**600000//3**599999");
    WorkAllowance allowance;
    int results = 0;
    // The loop stops at the first empty optional or after 100 tries; results > 0 shows that one
    // heavy evaluation fits, and results < 100 shows that the shared allowance drains.
    for (int i = 0; i < 100 && calculate_expression(heavy, allowance); ++i)
        ++results;
    QVERIFY(results > 0);
    QVERIFY(results < 100);  // the allowance ran out long before
    QVERIFY(!calculate_expression(heavy, allowance));
    // After the allowance is spent, an expression needing only int64 arithmetic still succeeds, so
    // such work is not charged.
    QCOMPARE(calculate_expression(QStringLiteral("6*7"), allowance),
             std::optional<double>(42.0));  // int64 work is free
    QCOMPARE(calculate_expression(heavy), std::optional<double>(3.0));  // a fresh evaluation has its own bound
}

void TstEvaluator::percent_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<double>("expected");

    // Y％ is Y/100, except as a term of a sum: X ± Y％ is X ± (X×Y)/100.
    QTest::newRow("a percentage alone") << "13％" << 0.13;
    QTest::newRow("one hundred percent") << "100％" << 1.0;
    // X+Y％ is X+X·Y/100: 1000+1000·13/100 = 1130, and 1000-20％ is 1000-200 = 800.
    QTest::newRow("added to a sum") << "1000+13％" << 1130.0;
    QTest::newRow("taken from a sum") << "1000-20％" << 800.0;
    // Each percentage applies to the sum so far: 100 becomes 110, and 110+11 is 121.
    QTest::newRow("each of the sum so far") << "100+10％+10％" << 121.0;
    // Inside the parentheses the sum so far is 1, so 13％ is 0.13 and the divisor is 1.13.
    QTest::newRow("inside parentheses, a share of its own sum")
        << "1130÷(1+13％)" << 1130.0 / (1.0 + (1.0 * 13) / 100);
    QTest::newRow("in a product, its hundredth") << "1000×13％+50" << 1000 * (13.0 / 100) + 50;
    // A first term has no sum before it, so it is 20/100 = 0.2; then 0.2+0.2·10/100 = 0.22.
    QTest::newRow("a first term is its hundredth") << "20％+10％" << 0.2 + (0.2 * 10) / 100;
    // The term is 13％×2, not a lone percentage, so it counts as 0.13·2 and not as a share of 1000.
    QTest::newRow("a term with more than the percentage") << "1000+13％×2" << 1000 + (13.0 / 100) * 2;
    QTest::newRow("a signed term is no share") << "1000+-13％" << 1000 - 13.0 / 100;
    QTest::newRow("binds tighter than a power") << "2**10％" << std::pow(2.0, 0.1);
    QTest::newRow("binds tighter than a sign") << "-5％" << -0.05;
    QTest::newRow("of a constant") << "pi％" << 3.141592653589793 / 100;
    QTest::newRow("of a call") << "sqrt(16)％" << 0.04;
    QTest::newRow("of a parenthesised sum") << "(5+5)％" << 0.1;
    QTest::newRow("a parenthesised percentage added") << "1000+(13)％" << 1130.0;
    QTest::newRow("of a negative sum") << "-200+10％" << -220.0;
    QTest::newRow("of zero") << "0+13％" << 0.0;
    QTest::newRow("inside a call") << "max(1000+13％, 1)" << 1130.0;
    QTest::newRow("integers multiply exactly before the one rounding")
        << "9007199254740993+100％" << 18014398509481984.0;
    QTest::newRow("of a share with a fraction") << "1,234.5+8％" << 1234.5 + (1234.5 * 8) / 100;
    // Only the full-width ％ is a percentage; the ASCII % stays the remainder operator.
    QTest::newRow("the ASCII sign stays the remainder") << "7%-2" << -1.0;
}

void TstEvaluator::percent()
{
    // QFETCH in calculate() reads the row that QtTest is running for this slot, so the percent
    // rows pass through the same bit-exact check.
    calculate();
}

void TstEvaluator::misplaced_percent_data()
{
    QTest::addColumn<QString>("expr");
    // Each of these placements of ％ must give no result.
    QTest::newRow("two marks on one operand") << "5％％";
    QTest::newRow("a mark in front") << "％5";
    QTest::newRow("a mark alone") << "％";
    QTest::newRow("a mark after an operator") << "5+％";
    QTest::newRow("a mark in empty parentheses") << "(％)";
    QTest::newRow("a number after the mark") << "13％5";
    QTest::newRow("the mark's own stand-in byte") << QString::fromUtf16(u"5\u0001");
}

void TstEvaluator::misplaced_percent()
{
    // Runs the no-result check on this slot's rows.
    no_result();
}

// 万 and 亿 move a literal's point (exact), and multiply anything else.
void TstEvaluator::magnitude_marks_data()
{
    // The expected values for literals are exact, since the mark moves the decimal point rather
    // than multiplying a double.
    QTest::addColumn<QString>("expr");
    QTest::addColumn<double>("expected");
    QTest::newRow("ten thousands by twelve") << "3.5万×12" << 420000.0;
    QTest::newRow("hundred millions divided") << "1.2亿÷3" << 40000000.0;
    QTest::newRow("a percentage of an amount in 万") << "2万+13％" << 22600.0;
    QTest::newRow("a fraction that a double product misses") << "1.1万" << 11000.0;
    // Moving the point eight places past the leading zeros turns 0.000123 into 12300.
    QTest::newRow("a point moved past leading zeros") << "0.000123亿" << 12300.0;
    QTest::newRow("a point moved part of the way") << "1.234567万" << 12345.67;
    QTest::newRow("zero") << "0万" << 0.0;
    QTest::newRow("negative") << "-3.5万" << -35000.0;
    // An exponent in the literal is kept and the shift added to it: 1e3 with 万 is 1e7.
    QTest::newRow("an exponent kept") << "1e3万" << 1e7;
    QTest::newRow("a point without digits behind") << "1.万" << 10000.0;
    QTest::newRow("a point without digits in front") << ".5亿" << 50000000.0;
    // 9007199254740993亿 is exactly 900719925474099300000000, so the difference is 0; a product of
    // the literal read as a double would differ.
    QTest::newRow("beyond 2^53, exact") << "9007199254740993亿-900719925474099300000000" << 0.0;
    QTest::newRow("a fraction beyond 2^53, exact") << "12345678901234567.89亿-1234567890123456789000000" << 0.0;
    // After a parenthesis, a name or a call there is no literal to shift, so the mark multiplies:
    // (1+2) times 10000 is 30000.
    QTest::newRow("after a closing parenthesis") << "(1+2)万" << 30000.0;
    QTest::newRow("after a name") << "pi万" << 3.141592653589793 * 10000;
    QTest::newRow("after a call") << "sqrt(4)亿" << 200000000.0;
    QTest::newRow("binds tighter than a power") << "2万**2" << 400000000.0;
    // Unlike ％, a magnitude mark takes no share of the sum before it: this is 10+50000.
    QTest::newRow("no share of a sum") << "10+5万" << 50010.0;
    QTest::newRow("with white space before it") << "3 万" << 30000.0;
    QTest::newRow("grouped digits") << "1,234.5万" << 12345000.0;
}

void TstEvaluator::magnitude_marks()
{
    calculate();
}

void TstEvaluator::misplaced_magnitude_marks_data()
{
    QTest::addColumn<QString>("expr");
    QTest::newRow("two marks on one operand") << "3万万";
    // A magnitude mark and a percent mark cannot both apply to one operand, in either order, nor
    // can an ASCII % follow the mark.
    QTest::newRow("a percentage of an amount in 万") << "3万％";
    QTest::newRow("万 on a percentage") << "3％万";
    QTest::newRow("an ASCII percent behind") << "3万%";
    QTest::newRow("a mark in front") << "万3";
    QTest::newRow("a mark alone") << "亿";
    QTest::newRow("a number after the mark") << "3万5";
    // The mark does not lift the rule against leading zeros on a nonzero integer literal.
    QTest::newRow("a leading zero stays invalid") << "0123万";
    QTest::newRow("the marks' stand-in bytes") << QString::fromUtf16(u"5\u0002+5\u0003");
}

void TstEvaluator::misplaced_magnitude_marks()
{
    // Runs the no-result check on this slot's rows.
    no_result();
}

QTEST_GUILESS_MAIN(TstEvaluator)
#include "tst_evaluator.moc"
