#include "arith/evaluator.h"

#include "arith/detail/names.h"
#include "arith/detail/ops.h"
#include "arith/detail/value.h"
#include "arith/detail/work_cost.h"
#include "arith/operator_glyphs.h"

#include <QVarLengthArray>

#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace quillix {

namespace {

using arith::Value;
using arith::WorkBudget;

constexpr int MAX_PAREN_DEPTH = 200;
// Signs and powers recurse; beyond this the text gives no result instead of
// exhausting the stack.
constexpr int MAX_NESTING = 1000;

bool is_ascii_digit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool is_name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_name_char(char c)
{
    return is_name_start(c) || (c >= '0' && c <= '9');
}

using Buffer = QVarLengthArray<char, 256>;

// The bytes that stand for "％", "万" and "亿" in the normalised text; the
// same bytes in the segment itself are invalid there anyway, and are refused.
constexpr char PERCENT_MARK = '\x01';
constexpr char TEN_THOUSAND_MARK = '\x02';
constexpr char HUNDRED_MILLION_MARK = '\x03';

// Reduces the segment to the ASCII text the grammar reads: ends trimmed, the
// operator glyphs mapped to "*" and "/", commas between two digits dropped.
// Any other non-ASCII character inside cannot be part of a valid expression,
// so it ends the work at once. (A non-ASCII digit beside a comma makes the
// text invalid anyway, so only ASCII digits need to be checked there.)
bool normalise(const QString& text, Buffer& out)
{
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_trimmed_space(s[begin]))
        ++begin;
    while (end > begin && is_trimmed_space(s[end - 1]))
        --end;
    out.resize(end - begin + 1);
    char* w = out.data();
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if (c == 0 || c == PERCENT_MARK || c == TEN_THOUSAND_MARK || c == HUNDRED_MILLION_MARK)
                return false;  // the lexer ends at NUL, and the marks stand for signs; all are invalid here
            if (c == u',' && i > begin && i + 1 < end && is_ascii_digit(s[i - 1]) && is_ascii_digit(s[i + 1]))
                continue;
            *w++ = static_cast<char>(c);
        } else if (c == MULTIPLICATION_SIGN) {
            *w++ = '*';
        } else if (c == DIVISION_SIGN) {
            *w++ = '/';
        } else if (c == PERCENT_SIGN) {
            *w++ = PERCENT_MARK;
        } else if (c == TEN_THOUSAND_SIGN) {
            *w++ = TEN_THOUSAND_MARK;
        } else if (c == HUNDRED_MILLION_SIGN) {
            *w++ = HUNDRED_MILLION_MARK;
        } else {
            return false;
        }
    }
    *w++ = '\0';
    out.resize(w - out.data());
    return true;
}

enum class Tok : std::uint8_t {
    End,
    Integer,
    Decimal,
    Name,
    Plus,
    Minus,
    Star,
    StarStar,
    Slash,
    SlashSlash,
    Percent,
    PercentMark,
    TenThousandMark,
    HundredMillionMark,
    LParen,
    RParen,
    Comma,
    Invalid,
};

struct Token {
    Tok kind = Tok::End;
    const char* begin = nullptr;
    const char* end = nullptr;
};

class Lexer {
public:
    explicit Lexer(const char* text) : p_(text) { }

    // Fills `t` in place: returning the token by value costs a store-forwarding
    // stall on every token of the hot path.
    void next(Token& t)
    {
        while (*p_ == ' ' || *p_ == '\t' || *p_ == '\f')
            ++p_;
        t.begin = p_;
        const char c = *p_;
        if (c == '\0') {
            t.kind = Tok::End;
        } else if ((c >= '0' && c <= '9') || (c == '.' && p_[1] >= '0' && p_[1] <= '9')) {
            t.kind = scan_number();
        } else if (is_name_start(c)) {
            while (is_name_char(*p_))
                ++p_;
            t.kind = Tok::Name;
        } else {
            ++p_;
            switch (c) {
            case '+':
                t.kind = Tok::Plus;
                break;
            case '-':
                t.kind = Tok::Minus;
                break;
            case '%':
                t.kind = Tok::Percent;
                break;
            case PERCENT_MARK:
                t.kind = Tok::PercentMark;
                break;
            case TEN_THOUSAND_MARK:
                t.kind = Tok::TenThousandMark;
                break;
            case HUNDRED_MILLION_MARK:
                t.kind = Tok::HundredMillionMark;
                break;
            case '(':
                t.kind = Tok::LParen;
                break;
            case ')':
                t.kind = Tok::RParen;
                break;
            case ',':
                t.kind = Tok::Comma;
                break;
            case '*':
                t.kind = *p_ == '*' ? (++p_, Tok::StarStar) : Tok::Star;
                break;
            case '/':
                t.kind = *p_ == '/' ? (++p_, Tok::SlashSlash) : Tok::Slash;
                break;
            default:
                t.kind = Tok::Invalid;
                break;
            }
        }
        t.end = p_;
    }

private:
    // Digits, an optional point with digits, an optional exponent with digits.
    // An "e" without digits is left for the name rule, which makes the text
    // invalid as a number followed by a name.
    Tok scan_number()
    {
        bool decimal = false;
        while (*p_ >= '0' && *p_ <= '9')
            ++p_;
        if (*p_ == '.') {
            decimal = true;
            ++p_;
            while (*p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (*p_ == 'e' || *p_ == 'E') {
            const char* q = p_ + 1;
            if (*q == '+' || *q == '-')
                ++q;
            if (*q >= '0' && *q <= '9') {
                while (*q >= '0' && *q <= '9')
                    ++q;
                p_ = q;
                decimal = true;
            }
        }
        return decimal ? Tok::Decimal : Tok::Integer;
    }

    const char* p_;
};

// The double nearest to a decimal text that from_chars accepted as out of
// range: MPFR rounds it once, ties to even, within the exponent range of
// doubles (so to a subnormal, zero or infinity as a double would), the same
// on every system; strtod would depend on the C library and its locale.
double out_of_range_decimal(const char* begin, const char* end)
{
    constexpr mpfr_exp_t DOUBLE_EMIN = -1073;  // 2^-1074 is 0.5 * 2^-1073
    constexpr mpfr_exp_t DOUBLE_EMAX = 1024;
    const mpfr_exp_t emin = mpfr_get_emin();
    const mpfr_exp_t emax = mpfr_get_emax();
    mpfr_set_emin(DOUBLE_EMIN);
    mpfr_set_emax(DOUBLE_EMAX);
    const std::string text(begin, end);
    mpfr_t x;
    mpfr_init2(x, std::numeric_limits<double>::digits);
    const int ternary = mpfr_strtofr(x, text.c_str(), nullptr, 10, MPFR_RNDN);
    mpfr_subnormalize(x, ternary, MPFR_RNDN);
    const double value = mpfr_get_d(x, MPFR_RNDN);
    mpfr_clear(x);
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return value;
}

// Decimal literals with neither locale nor libc state involved; out-of-range
// literals still need their infinity or zero, which from_chars leaves to us.
std::optional<double> parse_decimal(const char* begin, const char* end)
{
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ptr != end)
        return std::nullopt;
    if (ec == std::errc())
        return value;
    if (ec != std::errc::result_out_of_range)
        return std::nullopt;
    return out_of_range_decimal(begin, end);
}

// A leading zero is only allowed in zero itself.
bool has_leading_zero(const char* begin, const char* end)
{
    return end - begin >= 2 && *begin == '0' && std::any_of(begin, end, [](char c) { return c != '0'; });
}

std::optional<Value> parse_integer(const char* begin, const char* end, WorkBudget& budget)
{
    const auto digits = static_cast<std::size_t>(end - begin);
    if (digits >= 2 && *begin == '0') {
        if (has_leading_zero(begin, end))
            return std::nullopt;
        return Value::integer(0);
    }
    if (digits <= 18) {
        std::int64_t v = 0;
        for (const char* q = begin; q != end; ++q)
            v = v * 10 + (*q - '0');
        return Value::integer(v);
    }
    // (digits - 1) * log2(10) bits at least: refuse before GMP parses it.
    if (static_cast<double>(digits - 1) * 3.321928094887362 > static_cast<double>(arith::MAX_INTEGER_BITS))
        return std::nullopt;
    if (!budget.charge(arith::LITERAL_COST_PER_DIGIT * digits))
        return std::nullopt;
    mpz_class z;
    const std::string copy(begin, end);
    mpz_set_str(z.get_mpz_t(), copy.c_str(), 10);
    if (mpz_sizeinbase(z.get_mpz_t(), 2) > arith::MAX_INTEGER_BITS)
        return std::nullopt;
    return Value::integer(std::move(z));
}

// The text of the number literal `begin`..`end` with its point moved
// `places` to the right, as a clerk reads «1.2亿»: digits, at most one point
// with digits behind it, and the literal's own exponent, unchanged. Leading
// zeros are dropped, so the text reads as the literal the shift made
// («0.000123亿» is «12300», an integer).
std::string shifted_literal(const char* begin, const char* end, int places)
{
    const char* exponent = std::find_if(begin, end, [](char c) { return c == 'e' || c == 'E'; });
    const char* point = std::find(begin, exponent, '.');
    std::string digits(begin, point);
    const char* fraction = point == exponent ? exponent : point + 1;
    const auto fraction_digits = static_cast<int>(exponent - fraction);
    const int moved = std::min(places, fraction_digits);
    digits.append(fraction, fraction + moved);
    digits.append(static_cast<std::size_t>(places - moved), '0');
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    std::string text = digits.substr(first);
    if (moved < fraction_digits) {
        text += '.';
        text.append(fraction + moved, exponent);
    }
    text.append(exponent, end);
    return text;
}

// The common cases of a binary operator, done in place: two small integers
// without overflow, or two doubles. Everything else goes to the operators.
bool fast_binary(Tok op, Value& left, const Value& right)
{
    if (left.is_small() && right.is_small()) {
        std::int64_t r;
        switch (op) {
        case Tok::Plus:
            if (__builtin_add_overflow(left.small(), right.small(), &r))
                return false;
            break;
        case Tok::Minus:
            if (__builtin_sub_overflow(left.small(), right.small(), &r))
                return false;
            break;
        case Tok::Star:
            if (__builtin_mul_overflow(left.small(), right.small(), &r))
                return false;
            break;
        default:
            return false;
        }
        left.set_small(r);
        return true;
    }
    if (left.is_real() && right.is_real()) {
        switch (op) {
        case Tok::Plus:
            left.set_real(left.real() + right.real());
            return true;
        case Tok::Minus:
            left.set_real(left.real() - right.real());
            return true;
        case Tok::Star:
            left.set_real(left.real() * right.real());
            return true;
        case Tok::Slash:
            if (right.real() == 0.0)
                return false;
            left.set_real(left.real() / right.real());
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Recursive descent that evaluates while it parses. Every rule writes its
// value to `out` and returns false on a grammar error or a failed
// operation; the callers then unwind without further work.
class Evaluator {
public:
    Evaluator(const char* text, std::int64_t units) : lexer_(text), budget_(units) { advance(); }

    [[nodiscard]] std::int64_t remaining_units() const { return budget_.remaining(); }

    bool run(Value& out) { return expression(out) && tok_.kind == Tok::End; }

private:
    void advance() { lexer_.next(tok_); }

    bool apply(Tok op, Value& left, const Value& right)
    {
        if (fast_binary(op, left, right))
            return true;
        std::optional<Value> r;
        switch (op) {
        case Tok::Plus:
            r = arith::add(left, right, budget_);
            break;
        case Tok::Minus:
            r = arith::subtract(left, right, budget_);
            break;
        case Tok::Star:
            r = arith::multiply(left, right, budget_);
            break;
        case Tok::Slash:
            r = arith::true_divide(left, right, budget_);
            break;
        case Tok::SlashSlash:
            r = arith::floor_divide(left, right, budget_);
            break;
        case Tok::Percent:
            r = arith::remainder(left, right, budget_);
            break;
        case Tok::StarStar:
            r = arith::power(left, right, budget_);
            break;
        default:
            return false;
        }
        if (!r)
            return false;
        left = std::move(*r);
        return true;
    }

    // A term that is a percent operand and nothing else, as the right side of
    // "+" or "-": `value` is its operand before the mark (13 of «13％»).
    struct BarePercent {
        bool bare = false;
        Value value;
    };

    // In a sum a bare percentage is a share of the sum so far: X + Y％ is
    // X + (X×Y)/100, and X − Y％ is X − (X×Y)/100, by the usual operations
    // in that order, so integers multiply exactly before the one rounding.
    bool expression(Value& out)
    {
        if (!term(out))
            return false;
        while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
            const Tok op = tok_.kind;
            advance();
            Value rhs;
            BarePercent percent;
            if (!term(rhs, &percent))
                return false;
            if (percent.bare) {
                rhs = out;
                if (!apply(Tok::Star, rhs, percent.value) || !apply(Tok::Slash, rhs, Value::integer(100)))
                    return false;
            }
            if (!apply(op, out, rhs))
                return false;
        }
        return true;
    }

    bool term(Value& out, BarePercent* percent = nullptr)
    {
        if (!unary(out, percent))
            return false;
        for (;;) {
            const Tok op = tok_.kind;
            if (op != Tok::Star && op != Tok::Slash && op != Tok::SlashSlash && op != Tok::Percent)
                return true;
            if (percent)
                percent->bare = false;
            advance();
            Value rhs;
            if (!unary(rhs) || !apply(op, out, rhs))
                return false;
        }
    }

    // A run of signs is read in a loop; negation is an involution, so only
    // the parity of the minus signs matters.
    bool unary(Value& out, BarePercent* percent = nullptr)
    {
        int signs = 0;
        bool negative = false;
        while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
            negative ^= tok_.kind == Tok::Minus;
            ++signs;
            advance();
        }
        nesting_ += signs;
        if (nesting_ > MAX_NESTING || !power(out, signs == 0 ? percent : nullptr))
            return false;
        nesting_ -= signs;
        if (negative)
            out = arith::negate(out);
        return true;
    }

    bool power(Value& out, BarePercent* percent = nullptr)
    {
        if (!marked_primary(out, percent))
            return false;
        if (tok_.kind != Tok::StarStar)
            return true;
        if (percent)
            percent->bare = false;
        advance();
        if (++nesting_ > MAX_NESTING)
            return false;
        Value exponent;
        if (!unary(exponent))
            return false;
        --nesting_;
        return apply(Tok::StarStar, out, exponent);
    }

    // A primary, and the one mark that may stand behind it, binding tighter
    // than "**" and the signs: Y％ is Y/100, correctly rounded; Y万 and Y亿
    // are Y×10^4 and Y×10^8. On a number literal 万 and 亿 move its point
    // before it is read, so «1.1万» is exactly 11000 and digits beyond a
    // double's stay exact; on anything else they multiply. A second mark
    // finds no rule that takes it, so «3万％» and «3万万» are invalid.
    bool marked_primary(Value& out, BarePercent* percent)
    {
        if (tok_.kind == Tok::Integer || tok_.kind == Tok::Decimal) {
            const Token literal = tok_;
            advance();
            if (const int places = magnitude_places(tok_.kind); places > 0) {
                advance();
                return shifted_number(literal, places, out);
            }
            if (!number(literal, out))
                return false;
        } else if (!primary(out)) {
            return false;
        } else if (const int places = magnitude_places(tok_.kind); places > 0) {
            advance();
            return apply(Tok::Star, out, Value::integer(places == 4 ? 10'000 : 100'000'000));
        }
        if (tok_.kind != Tok::PercentMark)
            return true;
        advance();
        if (percent)
            *percent = BarePercent{true, out};
        return apply(Tok::Slash, out, Value::integer(100));
    }

    // The places 万 (4) or 亿 (8) move a number's point; 0 for any other token.
    static int magnitude_places(Tok kind)
    {
        return kind == Tok::TenThousandMark ? 4 : kind == Tok::HundredMillionMark ? 8 : 0;
    }

    bool number(const Token& t, Value& out)
    {
        if (t.kind == Tok::Integer) {
            auto v = parse_integer(t.begin, t.end, budget_);
            if (!v)
                return false;
            out = std::move(*v);
            return true;
        }
        const auto d = parse_decimal(t.begin, t.end);
        if (!d)
            return false;
        out.set_real(*d);
        return true;
    }

    // The literal `t` read with its point moved `places` to the right: an
    // integer when no fraction digits and no exponent are left, so the
    // amount is exact, else a decimal rounded once, as any literal is. An
    // integer literal that is invalid alone («0123») stays invalid.
    bool shifted_number(const Token& t, int places, Value& out)
    {
        if (t.kind == Tok::Integer && has_leading_zero(t.begin, t.end))
            return false;
        const std::string text = shifted_literal(t.begin, t.end, places);
        const char* begin = text.data();
        const char* end = begin + text.size();
        const bool integer = std::none_of(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; });
        return number(Token{integer ? Tok::Integer : Tok::Decimal, begin, end}, out);
    }

    // A name or a parenthesised expression; marked_primary reads the number
    // literals, which a mark behind them may shift.
    bool primary(Value& out)
    {
        const Token t = tok_;
        switch (t.kind) {
        case Tok::Name:
            advance();
            return name(std::string_view(t.begin, static_cast<std::size_t>(t.end - t.begin)), out);
        case Tok::LParen:
            if (!open_paren() || !expression(out) || tok_.kind != Tok::RParen)
                return false;
            advance();
            --paren_depth_;
            return true;
        default:
            return false;
        }
    }

    bool open_paren()
    {
        if (++paren_depth_ > MAX_PAREN_DEPTH)
            return false;
        advance();
        return true;
    }

    bool name(std::string_view text, Value& out)
    {
        const arith::NameEntry* entry = arith::find_name(text);
        if (!entry)
            return false;
        if (entry->is_constant) {
            out.set_real(entry->constant);
            return tok_.kind != Tok::LParen;  // a constant cannot be called
        }
        if (tok_.kind != Tok::LParen || !open_paren())
            return false;
        QVarLengthArray<Value, 4> args;
        while (tok_.kind != Tok::RParen) {
            args.emplace_back();
            if (!expression(args.back()))
                return false;
            if (tok_.kind == Tok::Comma)
                advance();  // one comma may stand behind the last argument
            else if (tok_.kind != Tok::RParen)
                return false;
        }
        advance();
        --paren_depth_;
        auto r = arith::call_function(*entry, std::span<const Value>(args.data(), args.size()), budget_);
        if (!r)
            return false;
        out = std::move(*r);
        return true;
    }

    Lexer lexer_;
    Token tok_;
    WorkBudget budget_;
    int paren_depth_ = 0;
    int nesting_ = 0;
};

}  // namespace

QStringView trimmed_segment(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_trimmed_space(text[begin].unicode()))
        ++begin;
    while (end > begin && is_trimmed_space(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

bool is_trimmed_space(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    const QChar ch(c);
    if (ch.category() == QChar::Separator_Space)
        return true;
    const QChar::Direction dir = ch.direction();
    return dir == QChar::DirWS || dir == QChar::DirS || dir == QChar::DirB;
}

std::optional<double> calculate_expression(const QString& expression)
{
    WorkAllowance allowance{WorkBudget::DEFAULT_UNITS};
    return calculate_expression(expression, allowance);
}

std::optional<double> calculate_expression(const QString& expression, WorkAllowance& allowance)
{
    Buffer buffer;
    if (!normalise(expression, buffer))
        return std::nullopt;
    if (buffer.size() == 1)
        return std::nullopt;  // nothing but white space
    const std::int64_t units = std::clamp<std::int64_t>(allowance.units, 0, WorkBudget::DEFAULT_UNITS);
    Evaluator evaluator(buffer.data(), units);
    Value value;
    const bool ok = evaluator.run(value);
    allowance.units -= units - evaluator.remaining_units();
    if (!ok)
        return std::nullopt;
    return arith::to_double(value);
}

}  // namespace quillix
