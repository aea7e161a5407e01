// The capital form of result texts: the writing rules of bills and vouchers,
// the exact rounding to fen, the limit and the texts that are no amount.

#include "arith/capital_amount.h"

#include <QtTest>

#include <cstdint>
#include <optional>

using quillix::capital_amount;
using namespace Qt::StringLiterals;

namespace {

// Each character's index in this string is its digit value, so indexOf yields 0 to 9, or −1 for a
// unit or any other character.
const QString DIGIT_CHARS = QStringLiteral(u"零壹贰叁肆伍陆柒捌玖");

// Reads a capital form back to signed fen by the plain meaning of its
// characters, independently of how zeros are placed; nullopt for what no
// bill shows: a unit without its digit, 零 not followed by a digit, two
// digits in a row, 整 after jiao or fen.
std::optional<std::int64_t> read_back(const QString& capital)
{
    // 零元整 is the one text that reads as zero; any other form with a zero whole part writes no 元,
    // and 元 with a zero whole is refused below.
    if (capital == QStringLiteral(u"零元整"))
        return 0;
    qsizetype i = 0;
    std::int64_t sign = 1;
    if (capital.startsWith(u'负')) {
        sign = -1;
        i = 1;
    }
    // section gathers 拾, 佰 and 仟 places of the current group of four, wan and yi hold closed
    // groups already scaled, whole is the yuan, small the jiao and fen in fen; digit −1 means no
    // digit is waiting for its unit.
    std::int64_t yi = 0, wan = 0, section = 0, whole = 0, small = 0;
    int digit = -1;
    bool zero = false;
    for (; i < capital.size(); ++i) {
        const QChar c = capital[i];
        const auto d = static_cast<int>(DIGIT_CHARS.indexOf(c));
        if (d >= 0) {
            // Refused: a digit right after a digit, 零 right after 零, or 零 as the last character; 零
            // leaves digit at −1, so it never counts as a waiting digit.
            if (digit >= 0 || (d == 0 && (zero || i + 1 == capital.size())))
                return std::nullopt;
            zero = d == 0;
            digit = d == 0 ? -1 : d;
            continue;
        }
        // A unit straight after 零 is refused, since 零 only bridges to a following digit.
        if (zero)
            return std::nullopt;
        // A bare 万, 亿 or 元 closes a group whose units place is empty, so it adds nothing of its
        // own.
        const std::int64_t value = digit < 0 ? 0 : digit;
        switch (c.unicode()) {
        case u'拾':
        case u'佰':
        case u'仟':
            if (digit < 0)
                return std::nullopt;
            section += value * (c == u'拾' ? 10 : c == u'佰' ? 100 : 1000);
            break;
        case u'万':
            // 万 needs a non-zero group before it, e.g. 壹拾万 gives section 10 and wan 100,000; an
            // empty group writing 万 is refused.
            if (section + value == 0)
                return std::nullopt;
            wan = (section + value) * 10'000;
            section = 0;
            break;
        case u'亿':
            // 亿 takes any wan already read, so 壹万贰仟叁佰肆拾伍亿 reads (10,000 + 2,345) × 10^8.
            if (wan + section + value == 0)
                return std::nullopt;
            yi = (wan + section + value) * 100'000'000;
            wan = section = 0;
            break;
        case u'元':
            // 元 totals every group; for 壹仟肆佰零玖元, section holds 1,400, 零 then 玖 waits as 9, and
            // whole becomes 1,409.
            whole = yi + wan + section + value;
            if (whole == 0)
                return std::nullopt;
            break;
        case u'角':
        case u'分':
            if (digit < 0)
                return std::nullopt;
            small += value * (c == u'角' ? 10 : 1);
            break;
        case u'整':
            // 整 must be last, follow a non-zero 元 and come with no jiao or fen.
            if (small != 0 || whole == 0 || i + 1 != capital.size())
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
        // Every unit consumes the digit before it, so a following unit without its own digit is
        // caught.
        digit = -1;
    }
    // A digit left without a unit at the end is refused.
    if (digit >= 0)
        return std::nullopt;
    // 壹仟肆佰零玖元伍角 gives whole 1,409 and small 50, so 140,950 fen.
    return sign * (whole * 100 + small);
}

}  // namespace

// Checks capital_amount on fixed texts, on texts it must refuse, and on a sweep of generated
// amounts read back through read_back.
class TstCapitalAmount : public QObject {
    Q_OBJECT

private slots:
    void converts_data();
    void converts();
    void no_amount_data();
    void no_amount();
    void reads_back_as_the_rounded_amount();
};

void TstCapitalAmount::converts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("capital");

    // digits, units and endings
    QTest::newRow("zero is zero yuan whole") << "0" << u"零元整"_s;
    QTest::newRow("whole yuan end in zheng") << "7" << u"柒元整"_s;
    QTest::newRow("shi always has its digit") << "10" << u"壹拾元整"_s;
    QTest::newRow("shi inside a number has its digit") << "110" << u"壹佰壹拾元整"_s;
    QTest::newRow("jiao ends without zheng") << "1,409.50" << u"壹仟肆佰零玖元伍角"_s;
    QTest::newRow("fen ends without zheng") << "1.55" << u"壹元伍角伍分"_s;
    QTest::newRow("grouped text of the issue") << "1,434.5" << u"壹仟肆佰叁拾肆元伍角"_s;
    QTest::newRow("every digit") << "1234567890.12" << u"壹拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元零壹角贰分"_s;

    // a zero whole part writes no yuan
    QTest::newRow("jiao alone") << "0.5" << u"伍角"_s;
    QTest::newRow("fen alone takes no ling") << "0.05" << u"伍分"_s;
    QTest::newRow("jiao and fen alone") << "0.55" << u"伍角伍分"_s;

    // zeros inside a group of four
    QTest::newRow("zero run between digits gives one ling") << "6,007.14" << u"陆仟零柒元壹角肆分"_s;
    QTest::newRow("zero hundreds") << "1,010" << u"壹仟零壹拾元整"_s;
    QTest::newRow("zero tens") << "101" << u"壹佰零壹元整"_s;
    QTest::newRow("trailing zeros of a group are silent") << "1,100" << u"壹仟壹佰元整"_s;

    // zeros around yuan, jiao and fen
    QTest::newRow("zero yuan digit before jiao writes ling") << "1,680.32" << u"壹仟陆佰捌拾元零叁角贰分"_s;
    QTest::newRow("zero yuan digit before jiao alone") << "10.5" << u"壹拾元零伍角"_s;
    QTest::newRow("zero jiao before fen writes ling") << "325.04" << u"叁佰贰拾伍元零肆分"_s;
    QTest::newRow("zero jiao before fen after a zero group") << "16,409.02" << u"壹万陆仟肆佰零玖元零贰分"_s;
    QTest::newRow("zero yuan and zero jiao give one ling") << "1,680.04" << u"壹仟陆佰捌拾元零肆分"_s;
    QTest::newRow("whole wan then jiao") << "10,000.30" << u"壹万元零叁角"_s;
    QTest::newRow("whole yi then fen") << "100,000,000.05" << u"壹亿元零伍分"_s;

    // the wan boundary
    QTest::newRow("wan alone") << "10,000" << u"壹万元整"_s;
    QTest::newRow("zero at wan before thousands writes no ling") << "107,000.53" << u"壹拾万柒仟元零伍角叁分"_s;
    QTest::newRow("zeros closing the wan part are silent") << "1,007,000" << u"壹佰万柒仟元整"_s;
    QTest::newRow("lower group starting with zero gets ling") << "10,500" << u"壹万零伍佰元整"_s;
    QTest::newRow("lower group of a single unit") << "10,001" << u"壹万零壹元整"_s;
    QTest::newRow("zeros on both sides of wan give one ling") << "100,010" << u"壹拾万零壹拾元整"_s;
    QTest::newRow("zero gaps inside both groups") << "10,203" << u"壹万零贰佰零叁元整"_s;
    QTest::newRow("full groups need no ling") << "11,000" << u"壹万壹仟元整"_s;

    // the yi boundary
    QTest::newRow("zero groups write nothing, not even wan") << "100,000,000" << u"壹亿元整"_s;
    QTest::newRow("yi then units over an empty wan group") << "100,000,001" << u"壹亿零壹元整"_s;
    QTest::newRow("yi then wan starting with zero") << "100,010,000" << u"壹亿零壹万元整"_s;
    QTest::newRow("yi then thousands over an empty wan group") << "100,001,000" << u"壹亿零壹仟元整"_s;
    QTest::newRow("zero at yi before qianwan writes no ling") << "1,010,000,000" << u"壹拾亿壹仟万元整"_s;
    QTest::newRow("full yi and wan parts") << "110,000,000" << u"壹亿壹仟万元整"_s;

    // above 10^8 the part before yi is a number of its own
    QTest::newRow("qian yi") << "100,000,000,000" << u"壹仟亿元整"_s;
    QTest::newRow("wan yi") << "1,000,000,000,000" << u"壹万亿元整"_s;
    QTest::newRow("wan inside the yi part") << "1,234,500,000,000" << u"壹万贰仟叁佰肆拾伍亿元整"_s;
    QTest::newRow("yi part with a zero after its wan") << "1,000,100,000,000" << u"壹万零壹亿元整"_s;
    QTest::newRow("yi part with a zero gap") << "1,001,000,000,000" << u"壹万零壹拾亿元整"_s;
    QTest::newRow("wan yi then qian wan") << "1,000,010,000,000" << u"壹万亿壹仟万元整"_s;
    QTest::newRow("wan yi then units") << "1,000,000,000,001" << u"壹万亿零壹元整"_s;
    QTest::newRow("wan yi then wan starting with zero") << "1,000,000,010,000" << u"壹万亿零壹万元整"_s;
    QTest::newRow("qian wan yi") << "1,000,000,000,000,000" << u"壹仟万亿元整"_s;
    // The whole part stops at 16 digits; the no-amount rows refuse 10^16 yuan and above.
    QTest::newRow("largest amount") << "9,999,999,999,999,999.99"
                                    << u"玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;

    // rounding to fen, half away from zero, on the decimal of the text
    QTest::newRow("half a fen rounds up") << "0.005" << u"壹分"_s;
    QTest::newRow("negative half a fen rounds down") << "-0.005" << u"负壹分"_s;
    QTest::newRow("under half a fen is zero") << "0.00499999" << u"零元整"_s;
    QTest::newRow("half rounds away, not to even") << "1.125" << u"壹元壹角叁分"_s;
    QTest::newRow("negative half rounds away") << "-1.125" << u"负壹元壹角叁分"_s;
    QTest::newRow("text is exact, not its double") << "2.675" << u"贰元陆角捌分"_s;
    QTest::newRow("rounding carries into yuan") << "0.995" << u"壹元整"_s;
    QTest::newRow("rounding carries across wan") << "99,999.995" << u"壹拾万元整"_s;
    QTest::newRow("rounding carries across yi") << "-99,999,999.999" << u"负壹亿元整"_s;
    QTest::newRow("long fraction rounds on its third digit") << "0.01499999999999999999999999" << u"壹分"_s;
    QTest::newRow("largest amount after rounding")
        << "9999999999999999.994" << u"玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"_s;

    // signs
    QTest::newRow("negative amount starts with fu") << "-0.125" << u"负壹角叁分"_s;
    QTest::newRow("negative grouped amount") << "-1,434.5" << u"负壹仟肆佰叁拾肆元伍角"_s;
    QTest::newRow("negative zero text has no fu") << "-0.00" << u"零元整"_s;
    QTest::newRow("negative rounding to zero has no fu") << "-0.001" << u"零元整"_s;

    // exponent texts
    QTest::newRow("renderer's small exponent rounds to zero") << "1e-05" << u"零元整"_s;
    QTest::newRow("small exponent with fraction") << "-1.5e-05" << u"零元整"_s;
    QTest::newRow("exponent reaching half a fen") << "5e-03" << u"壹分"_s;
    QTest::newRow("positive exponent with sign") << "1.2345e+4" << u"壹万贰仟叁佰肆拾伍元整"_s;
    QTest::newRow("capital E") << "1E2" << u"壹佰元整"_s;
    QTest::newRow("exponent just under the limit") << "1e15" << u"壹仟万亿元整"_s;
    QTest::newRow("exponent moves fraction digits into yuan") << "0.00012345e4" << u"壹元贰角叁分"_s;
    QTest::newRow("huge negative exponent rounds to zero") << "1e-999999999999999999999" << u"零元整"_s;
    QTest::newRow("zero with a huge exponent") << "0e999999999999999999999" << u"零元整"_s;
    QTest::newRow("exponent with many leading zeros") << "1e000000000000000000000002" << u"壹佰元整"_s;

    // text tolerance
    QTest::newRow("white space at the ends") << u" \t1,434.5\u3000"_s << u"壹仟肆佰叁拾肆元伍角"_s;
    QTest::newRow("any grouping of the integer digits") << "12,34" << u"壹仟贰佰叁拾肆元整"_s;
    QTest::newRow("leading zeros") << "007.5" << u"柒元伍角"_s;
}

// Each row must give a value, and that value must match the expected capital text exactly.
void TstCapitalAmount::converts()
{
    QFETCH(QString, text);
    QFETCH(QString, capital);
    const auto result = capital_amount(text);
    QVERIFY(result);
    QCOMPARE(*result, capital);
}

void TstCapitalAmount::no_amount_data()
{
    QTest::addColumn<QString>("text");

    // not a finite decimal number
    QTest::newRow("empty") << "";
    QTest::newRow("white space only") << "  ";
    QTest::newRow("infinity") << "inf";
    QTest::newRow("negative infinity") << "-inf";
    QTest::newRow("not a number") << "nan";
    QTest::newRow("lone minus") << "-";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("two signs") << "--1";
    QTest::newRow("plus sign, which results never show") << "+1";
    QTest::newRow("space after the sign") << "- 1";
    QTest::newRow("space inside") << "1 000";
    QTest::newRow("letters behind digits") << "12abc";
    QTest::newRow("an expression") << "1+2";
    QTest::newRow("wide digits") << u"１２"_s;
    QTest::newRow("point without fraction digits") << "5.";
    QTest::newRow("point without integer digits") << ".5";
    QTest::newRow("exponent without digits") << "1e";
    QTest::newRow("exponent with a sign only") << "1e+";
    QTest::newRow("fractional exponent") << "1e5.5";
    QTest::newRow("exponent without mantissa") << "e5";

    // commas stand only between digits of the integer part
    QTest::newRow("leading comma") << ",1";
    QTest::newRow("trailing comma") << "1,";
    QTest::newRow("doubled comma") << "1,,2";
    QTest::newRow("comma before the point") << "1,.5";
    QTest::newRow("comma in the fraction") << "0.1,2";
    QTest::newRow("comma after the sign") << "-,1";
    QTest::newRow("comma in the exponent") << "1e1,0";

    // whole part of 10^16 yuan or more after rounding
    QTest::newRow("the limit itself") << "10,000,000,000,000,000";
    QTest::newRow("rounding up to the limit") << "9999999999999999.995";
    QTest::newRow("negative rounding down to the limit") << "-9999999999999999.995";
    QTest::newRow("exponent at the limit") << "1e16";
    QTest::newRow("renderer's exponent text over the limit") << "1e+20";
    QTest::newRow("huge exponent") << "1e999999999999999999999";
    QTest::newRow("limit reached through a fraction and exponent") << "0.00000000000000001e33";
    QTest::newRow("1e300 at no places")
        << "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375"
           "0804478640437044438328838781769425232353604305756447921847867069828483872009265758037378302"
           "3379478809005936895323497079994508111903896764088007465274278014249457925878882005684283811"
           "5669472196386865459400540160";
}

void TstCapitalAmount::no_amount()
{
    QFETCH(QString, text);
    const auto result = capital_amount(text);
    // On failure the message shows the capital text that should not have been produced.
    QVERIFY2(!result, qPrintable(result.value_or(QString())));
}

// Whole parts with every pattern of zero and non-zero places up to the
// largest amount, each with fractions that round down, round up at half a
// fen and carry into the yuan.
void TstCapitalAmount::reads_back_as_the_rounded_amount()
{
    // 16 whole places cover every digit pattern below the limit of 10^16 yuan.
    constexpr int PLACES = 16;
    // 10^16 yuan in fen is 10^18.
    constexpr std::int64_t FEN_LIMIT = 1'000'000'000'000'000'000;
    // Three-place fractions; (fraction + 5) / 10 rounds to fen with halves going up: 4 gives 0, 5
    // gives 1, 404 gives 40, 995 and 999 give 100 and carry a yuan.
    const int thousandths[] = {0, 4, 5, 50, 404, 995, 999};
    // Each mask bit says whether its place holds a non-zero digit: 2^16 = 65,536 patterns of
    // zeros.
    for (std::uint32_t mask = 0; mask < (1u << PLACES); ++mask) {
        std::int64_t whole = 0;
        for (int place = PLACES - 1; place >= 0; --place)
            whole = whole * 10 + ((mask >> place) & 1 ? 1 + (place + mask) % 9 : 0);
        for (const int fraction : thousandths) {
            // The fractions hold both even and odd values, so every mask is tried with both signs.
            const bool negative = (mask + fraction) % 2 != 0;
            const QString text = (negative ? u"-"_s : QString()) + QString::number(whole) + u'.' +
                QString::number(fraction).rightJustified(3, u'0');
            // The expected fen is computed in integers on the magnitude; a negative amount negates
            // it afterwards, which rounds halves away from zero as the fixed rows do.
            const std::int64_t fen = whole * 100 + (fraction + 5) / 10;
            const auto capital = capital_amount(text);
            if (fen >= FEN_LIMIT) {
                QVERIFY2(!capital, qPrintable(text));
                continue;
            }
            QVERIFY2(capital, qPrintable(text));
            const QString shown = text + u" -> "_s + *capital;
            const std::int64_t amount = negative ? -fen : fen;
            QVERIFY2(read_back(*capital) == amount, qPrintable(shown));
            // 整 must end the text exactly when the rounded amount is whole yuan, zero included as
            // 零元整.
            QVERIFY2(capital->endsWith(u'整') == (fen % 100 == 0), qPrintable(shown));
        }
    }
}

QTEST_GUILESS_MAIN(TstCapitalAmount)
#include "tst_capital_amount.moc"
