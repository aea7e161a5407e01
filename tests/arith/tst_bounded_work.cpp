// Hostile segments and lines: each must come back, with a result or without
// one, instead of hanging the event thread or exhausting the stack or memory.
// How fast they come back is measured by bench_hostile.

#include "arith/evaluator.h"
#include "live/line_pass.h"
#include "text_builders.h"

#include <QtTest>

#include <optional>

using namespace quillix;
using namespace quillix::testing;

namespace {

// NoResult requires calculate_expression to return nullopt; Result requires a value equal to the
// value column; Either accepts nullopt and compares the value only when one comes back, so such a
// row checks mainly that the call returns at all.
enum class Outcome { NoResult, Result, Either };

// 1024 * 1024 = 1,048,576, the target size of the long lines built below; the "1," pattern is
// repeated half as many times because each copy is two characters.
constexpr qsizetype ONE_MB = 1024 * 1024;

}  // namespace

// Needed so that QTest::addColumn<Outcome> and QFETCH can carry the enum as a data column.
Q_DECLARE_METATYPE(Outcome)

class TstBoundedWork : public QObject {
    Q_OBJECT

private slots:
    void segment_finishes_data();
    void segment_finishes();
    void line_pass_finishes_data();
    void line_pass_finishes();
};

// The value column is read only for Result rows and for Either rows that do return; NoResult rows
// pass 0.0 only to fill the column.
void TstBoundedWork::segment_finishes_data()
{
    QTest::addColumn<QString>("segment");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<double>("value");  // checked for Outcome::Result only

    // Limits are pinned from both sides: the row at the limit must evaluate and the next one must
    // give no result, so moving a nesting or sign limit by one breaks one row of the pair.
    QTest::newRow("200 nested parentheses are allowed") << nested(QStringLiteral("("), 200) << Outcome::Result << 1.0;
    QTest::newRow("201 nested parentheses give no result")
        << nested(QStringLiteral("("), 201) << Outcome::NoResult << 0.0;
    QTest::newRow("200 nested calls are allowed")
        << repeated(QStringLiteral("abs("), 200) + u'1' + repeated(QStringLiteral(")"), 200) << Outcome::Result << 1.0;
    QTest::newRow("201 nested calls give no result")
        << repeated(QStringLiteral("abs("), 201) + u'1' + repeated(QStringLiteral(")"), 201) << Outcome::NoResult
        << 0.0;
    QTest::newRow("1000 signs are allowed") << repeated(QStringLiteral("-"), 1000) + u'1' << Outcome::Result << 1.0;
    QTest::newRow("1001 signs give no result")
        << repeated(QStringLiteral("-"), 1001) + u'1' << Outcome::NoResult << 0.0;
    QTest::newRow("100,000 signs give no result")
        << repeated(QStringLiteral("-"), 100'000) + u'1' << Outcome::NoResult << 0.0;
    // A tower of ones has the value 1, so it may evaluate or be refused at depth; at 100,000
    // levels it must be refused, and a tower of twos grows past any representable value and must
    // be refused.
    QTest::newRow("tower of 1000 powers of one")
        << joined(QStringLiteral("1"), QStringLiteral("**"), 1000) << Outcome::Either << 1.0;
    QTest::newRow("tower of 100,000 powers of one gives no result")
        << joined(QStringLiteral("1"), QStringLiteral("**"), 100'000) << Outcome::NoResult << 0.0;
    QTest::newRow("tower of 1000 powers of two gives no result")
        << joined(QStringLiteral("2"), QStringLiteral("**"), 1000) << Outcome::NoResult << 0.0;
    QTest::newRow("9**9**9 gives no result") << QStringLiteral("9**9**9") << Outcome::NoResult << 0.0;
    // The same three nines written with ×× between them in place of ** must also give no result.
    QTest::newRow("9××9××9 gives no result") << QStringLiteral("9××9××9") << Outcome::NoResult << 0.0;
    // 10**400 lies far beyond the largest double (about 1.8e308), yet the floor quotient 10**10
    // fits, so a Result here shows that intermediate integers are not held in doubles.
    QTest::newRow("a power far beyond a double, brought back into range")
        << QStringLiteral("10**400//10**390") << Outcome::Result << 1e10;
    QTest::newRow("pow with a huge integer exponent gives no result")
        << QStringLiteral("pow(3, 10**9)") << Outcome::NoResult << 0.0;
    QTest::newRow("factorial(10**7) gives no result") << QStringLiteral("factorial(10**7)") << Outcome::NoResult << 0.0;
    QTest::newRow("factorial(10**18) gives no result")
        << QStringLiteral("factorial(10**18)") << Outcome::NoResult << 0.0;
    QTest::newRow("perm(10**7, 10**6) gives no result")
        << QStringLiteral("perm(10**7, 10**6)") << Outcome::NoResult << 0.0;
    // 60000!/59999! is exactly 60000; joined 40 times by + the expected sum is 40 × 60000 =
    // 2,400,000. Either lets the evaluator give up on the work, but a value it does return must be
    // exact.
    QTest::newRow("factorial quotient of 60000, once")
        << QStringLiteral("factorial(60000)//factorial(59999)") << Outcome::Either << 60000.0;
    QTest::newRow("factorial quotient of 60000, 40 times")
        << joined(QStringLiteral("factorial(60000)//factorial(59999)"), QStringLiteral("+"), 40) << Outcome::Either
        << 2'400'000.0;
    // C(n,k)/C(n,k−1) = (n−k+1)/k, here 500001/500000, whose floor is 1; forty copies summed give
    // 40.
    QTest::newRow("comb quotient at half a million, once")
        << QStringLiteral("comb(10**6, 5*10**5)//comb(10**6, 5*10**5-1)") << Outcome::Either << 1.0;
    QTest::newRow("comb quotient at half a million, 40 times")
        << joined(QStringLiteral("comb(10**6, 5*10**5)//comb(10**6, 5*10**5-1)"), QStringLiteral("+"), 40)
        << Outcome::Either << 40.0;
    QTest::newRow("isqrt of a million-bit integer") << QStringLiteral("isqrt(2**999999)") << Outcome::Either << 0.0;
    // arg fills both %1 places with the same 100,000 sevens, so the quotient is 1.
    QTest::newRow("a 100,000-digit literal divided by itself")
        << QStringLiteral("%1//%1").arg(repeated(QStringLiteral("7"), 100'000)) << Outcome::Either << 1.0;
    QTest::newRow("a million-digit literal gives no result")
        << repeated(QStringLiteral("9"), 1'000'000) << Outcome::NoResult << 0.0;
    // n ones joined by + sum to n; long flat expressions must still evaluate, unlike deep nesting.
    QTest::newRow("100,000-term sum") << joined(QStringLiteral("1"), QStringLiteral("+"), 100'000) << Outcome::Result
                                      << 100'000.0;
    // 2 to the 100,000th and 10**300 to the 100,000th are both far beyond a double, so both must
    // be refused.
    QTest::newRow("100,000-term product of twos gives no result")
        << joined(QStringLiteral("2"), QStringLiteral("*"), 100'000) << Outcome::NoResult << 0.0;
    QTest::newRow("100,000-term product of big integers gives no result")
        << joined(QStringLiteral("10**300"), QStringLiteral("*"), 100'000) << Outcome::NoResult << 0.0;
    QTest::newRow("100,000-term division chain")
        << joined(QStringLiteral("1"), QStringLiteral("/"), 100'000) << Outcome::Result << 1.0;
    // With the expected 0, the chain reads left to right: 10**400//10**400 is 1, then 1//10**400
    // is 0, and each later quotient, including the final //1, stays 0.
    QTest::newRow("100,000-term chain of big floor divisions")
        << u'(' + repeated(QStringLiteral("10**400//"), 100'000) + u'1' + u')' << Outcome::Either << 0.0;
    // gcd of 100,000 sixes is 6; the row checks that a call with that many arguments returns.
    QTest::newRow("gcd of 100,000 arguments")
        << QStringLiteral("gcd(") + joined(QStringLiteral("6"), QStringLiteral(", "), 100'000) + u')' << Outcome::Result
        << 6.0;
    // The lambda builds the list 1, 2, …, 100000; the lcm of all integers up to 100,000 is
    // astronomically large, so it must be refused.
    QTest::newRow("lcm of 100,000 distinct arguments gives no result") << QStringLiteral("lcm(") + [] {
        QString args = QStringLiteral("1");
        for (int i = 2; i <= 100'000; ++i)
            args += QStringLiteral(", ") + QString::number(i);
        return args;
    }() + u')' << Outcome::NoResult << 0.0;
    // The expected value counts the ones in a line of the form 1+1+…+1: n ones take 2n−1
    // characters, so size/2+1 gives n, e.g. "1+1+1" has size 5 and 5/2+1 = 3.
    const QString sum = line_of_size(QStringLiteral("1"), ONE_MB);
    QTest::newRow("1 MB sum in one segment") << sum << Outcome::Result << double(sum.size() / 2 + 1);
}

// One calculate_expression call per row; the switch then checks the promised outcome.
void TstBoundedWork::segment_finishes()
{
    QFETCH(QString, segment);
    QFETCH(Outcome, outcome);
    QFETCH(double, value);

    const std::optional<double> result = calculate_expression(segment);
    switch (outcome) {
    case Outcome::NoResult:
        // value_or(0) only feeds the failure message; 17 significant digits print the unexpected
        // double precisely enough to tell it apart from nearby values.
        QVERIFY2(!result, qPrintable(QString::number(result.value_or(0), 'g', 17)));
        break;
    case Outcome::Result:
        QVERIFY(result.has_value());
        QCOMPARE(*result, value);
        break;
    case Outcome::Either:
        // Either rows compare only when a value came back, so a refusal passes.
        if (result)
            QCOMPARE(*result, value);
        break;
    }
}

// copied states whether the pass is expected to set a clipboard value, which the row names tie to
// the segment at the cursor having a result.
void TstBoundedWork::line_pass_finishes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("separators");
    QTest::addColumn<bool>("copied");  // whether the segment at the cursor had a result

    const QString sum = line_of_size(QStringLiteral("1"), ONE_MB);
    const QString digits = repeated(QStringLiteral("1"), ONE_MB);
    // Cursor columns are int, so the qsizetype sizes are narrowed once here for the rows at the
    // end of each line.
    const int sum_end = int(sum.size());
    const int digits_end = int(digits.size());
    QTest::newRow("1 MB sum, cursor at the start") << sum << 0 << false << true;
    QTest::newRow("1 MB sum, cursor at the end") << sum << sum_end << false << true;
    QTest::newRow("1 MB sum with separators, cursor at the start") << sum << 0 << true << true;
    QTest::newRow("1 MB sum with separators, cursor at the end") << sum << sum_end << true << true;
    // A million ones make one number far beyond a double, so nothing is expected on the clipboard
    // at either end.
    QTest::newRow("1 MB number with separators, cursor at the start") << digits << 0 << true << false;
    QTest::newRow("1 MB number with separators, cursor at the end") << digits << digits_end << true << false;

    const QString commas = repeated(QStringLiteral("1,"), ONE_MB / 2);
    QTest::newRow("1 MB of digits and commas with separators") << commas << int(commas.size()) << true << false;

    const QString mixed = line_of_size(QStringLiteral("1234.5678*9"), ONE_MB);
    QTest::newRow("1 MB of decimals with separators, cursor at the end") << mixed << int(mixed.size()) << true << true;

    // The row names read each = as ending a segment with a result; cursor 1 sits in the first
    // segment, so all 5000 following ones are recomputed.
    const QString chain = u'1' + repeated(QStringLiteral("=0+1"), 5000);
    QTest::newRow("5000 results recomputed from the first segment") << chain << 1 << true << true;
    QTest::newRow("5000 results, cursor in the last segment") << chain << int(chain.size()) << true << true;

    // Each segment multiplies a 9**99999 power, so every result is huge; the row expects no
    // clipboard value and checks that the pass still returns.
    const QString big_chain = QStringLiteral("9**99999") + repeated(QStringLiteral("=0*9**99999"), 5000);
    QTest::newRow("5000 results of big powers") << big_chain << 1 << false << false;

    // A line of equal signs alone has nothing to evaluate, so nothing is copied wherever the
    // cursor stands.
    const QString equals = repeated(QStringLiteral("="), 5000);
    QTest::newRow("5000 equal signs, cursor at the start") << equals << 0 << true << false;
    QTest::newRow("5000 equal signs, cursor at the end") << equals << int(equals.size()) << true << false;

    const QString ones = u'1' + repeated(QStringLiteral("=1"), 5000);
    // ones has 1 + 2 × 5000 = 10,001 characters, so the cursor is at 5000, inside the run.
    QTest::newRow("5000 results of ones, cursor in the middle") << ones << int(ones.size() / 2) << true << true;

    const QString slow = QStringLiteral("factorial(60000)//factorial(59999)") +
        repeated(QStringLiteral("=0+factorial(60000)//factorial(59999)"), 200);
    // 200 segments each repeat the 60000!/59999! quotient, the slow case from the segment rows,
    // with the cursor in the first segment.
    QTest::newRow("200 results of factorial quotients") << slow << 1 << false << true;
}

void TstBoundedWork::line_pass_finishes()
{
    QFETCH(QString, line);
    QFETCH(int, cursor);
    QFETCH(bool, separators);
    QFETCH(bool, copied);

    // Places −1 as for the unlimited rows of the decimal sums, rounding to nearest, with
    // separators taken from the row.
    const LinePassOptions options{ResultFormat{-1, RoundMode::Round, separators}, true};
    const LinePassResult result = run_line_pass(line, cursor, options);
    // The cursor is checked against the line the pass returns, not the input, so it must be a
    // valid position in that text.
    QVERIFY(result.cursor >= 0);
    QVERIFY(result.cursor <= result.line.size());
    QCOMPARE(result.clipboard.has_value(), copied);
}

QTEST_GUILESS_MAIN(TstBoundedWork)
#include "tst_bounded_work.moc"
