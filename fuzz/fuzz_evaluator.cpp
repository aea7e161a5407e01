// Feeds any bytes, read as UTF-8, to the evaluator and renders the value it
// gives under several formats. Every rendered text must evaluate again, the
// full-precision text to exactly the value rendered, and where rendering is
// meant to be stable (unlimited places, rounding to nearest, and floor and
// ceil up to 15 significant digits) the re-read value must render to the
// same text. The capital amount of any text must come back within the work
// bound, and every rendered text of a finite value must have one unless it
// is over the limit, while «inf», «-inf» and «nan» have none. Two numbers
// taken from the bytes check the percentage against the operators it is
// defined by: «X+Y％» is «X+(X*Y)/100» and «X×Y％» is «X*(Y/100)»; the
// first of them checks 万 and 亿: «X万» is X with its point moved four
// places, «(X)万» is «(X)*10000».

#include "arith/capital_amount.h"
#include "arith/evaluator.h"
#include "arith/result_format.h"
#include "escaped_text.h"

#include <QString>

#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>

#include <sys/resource.h>

namespace {

using quillix::ResultFormat;
using quillix::RoundMode;
using quillix::fuzzing::escaped;

// One evaluation or rendering may not take longer than this: the app stays
// responsive only if no single segment blocks it. A release build keeps
// every hostile segment within about 35 ms (bench_hostile measures that);
// here the code runs several times slower under the sanitizers and the
// coverage hooks, so the bound catches work out of all proportion (a
// missing budget, a quadratic loop), not a few milliseconds too many. It is
// measured as the thread's user CPU time, as the kernel's time for page
// faults swells on a busy machine, and a call over it is timed twice more
// and counts only when every timing is over.
constexpr auto WORK_BOUND = std::chrono::milliseconds(300);
constexpr int TIMINGS = 3;

// Amounts whose whole part reaches 10^16 yuan have no capital form. Every
// double that large is an integer, which every format renders exactly, and
// the double below 10^16 is 10^16 - 2, so the double alone tells whether
// any text of it is over the limit.
constexpr double CAPITAL_LIMIT = 1e16;

const std::array<int, 4> PLACES = {-1, 0, 2, 12};
const std::array<RoundMode, 3> MODES = {RoundMode::Round, RoundMode::Floor, RoundMode::Ceil};

[[noreturn]] void fail(const char* what, const QString& input, const QString& text)
{
    std::fprintf(stderr, "%s\n  input: %s\n  text:  %s\n", what, escaped(input).c_str(), escaped(text).c_str());
    std::abort();
}

// Digits of a rendered text from its first non-zero one on.
qsizetype significant_digits(const QString& text)
{
    qsizetype count = 0;
    for (const QChar c : text) {
        if (c.isDigit() && (count > 0 || c != u'0'))
            ++count;
    }
    return count;
}

std::chrono::microseconds user_cpu_now()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec) + std::chrono::microseconds(usage.ru_utime.tv_usec);
}

template <typename Call>
auto timed(const char* what, const QString& input, const QString& text, Call call)
{
    for (int timing = 1;; ++timing) {
        const auto start = user_cpu_now();
        auto out = call();
        if (user_cpu_now() - start <= WORK_BOUND)
            return out;
        if (timing == TIMINGS)
            fail(what, input, text);
    }
}

std::optional<double> evaluate(const QString& input, const QString& text)
{
    return timed("evaluation over the work bound", input, text, [&] { return quillix::calculate_expression(text); });
}

QString render(const QString& input, double value, const ResultFormat& format)
{
    return timed("rendering over the work bound", input, QString::number(value, 'g', 17),
                 [&] { return quillix::format_result(value, format); });
}

QString render_full(const QString& input, double value)
{
    return timed("rendering over the work bound", input, QString::number(value, 'g', 17),
                 [&] { return quillix::format_full_precision(value); });
}

std::optional<QString> capital(const QString& input, const QString& text)
{
    return timed("capital amount over the work bound", input, text, [&] { return quillix::capital_amount(text); });
}

void check_capital(const QString& input, double value, const QString& text)
{
    const bool has_capital = capital(input, text).has_value();
    if (std::isfinite(value) && std::fabs(value) < CAPITAL_LIMIT) {
        if (!has_capital)
            fail("a result text under the limit has no capital amount", input, text);
    } else if (has_capital) {
        fail("a result text over the limit or not finite has a capital amount", input, text);
    }
}

// A number literal from eight bytes: an integer of up to 19 digits, with a
// point somewhere in it when the low bits say so.
QString literal_from(const std::uint8_t* bytes)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | bytes[i];
    QString text = QString::number(bits >> 5);
    const int point = static_cast<int>(bits & 0x1f);
    if (point < text.size())
        text.insert(point, u'.');
    return text;
}

bool same_outcome(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return (std::isnan(*a) && std::isnan(*b)) || std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

void check_percent(const std::uint8_t* data, std::size_t size)
{
    if (size < 16)
        return;
    const QString x = literal_from(data);
    const QString y = literal_from(data + 8);
    const QString added = x + u'+' + y + QChar(0xFF05);
    const QString added_by_operators = QStringLiteral("%1+(%1*%2)/100").arg(x, y);
    if (!same_outcome(quillix::calculate_expression(added), quillix::calculate_expression(added_by_operators)))
        fail("a percentage added differs from its operators", added, added_by_operators);
    const QString multiplied = x + QChar(0x00D7) + y + QChar(0xFF05);
    const QString multiplied_by_operators = QStringLiteral("%1*(%2/100)").arg(x, y);
    if (!same_outcome(quillix::calculate_expression(multiplied), quillix::calculate_expression(multiplied_by_operators)))
        fail("a percentage multiplied differs from its operators", multiplied, multiplied_by_operators);
}

// `literal` with its point moved `places` to the right, written as a
// literal of its own: «1.2» and 8 give «120000000», «.5» and 4 give «5000».
QString point_moved(const QString& literal, int places)
{
    const qsizetype point = literal.indexOf(u'.');
    QString digits = literal;
    qsizetype integer_digits = digits.size();
    if (point >= 0) {
        digits.remove(point, 1);
        integer_digits = point;
    }
    integer_digits += places;
    if (digits.size() < integer_digits)
        digits += QString(integer_digits - digits.size(), u'0');
    if (integer_digits < digits.size())
        digits.insert(integer_digits, u'.');
    // A literal with a leading zero is invalid: keep only the one before a point.
    while (digits.size() > 1 && digits.startsWith(u'0') && digits[1] != u'.')
        digits.remove(0, 1);
    return digits;
}

// 万 and 亿 on a literal move its point, and on anything else multiply:
// «X万» is the literal X with its point moved four places, «(X)万» is
// «(X)*10000», and the same for 亿 and eight places.
void check_magnitudes(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return;
    const QString x = literal_from(data);
    for (const auto& [mark, places, factor] :
         {std::tuple{QChar(0x4E07), 4, QStringLiteral("10000")}, std::tuple{QChar(0x4EBF), 8, QStringLiteral("100000000")}}) {
        const QString marked = x + mark;
        const QString moved = point_moved(x, places);
        if (!same_outcome(quillix::calculate_expression(marked), quillix::calculate_expression(moved)))
            fail("a marked literal differs from its point moved", marked, moved);
        const QString marked_sum = u'(' + x + u')' + mark;
        const QString multiplied = u'(' + x + QStringLiteral(")*") + factor;
        if (!same_outcome(quillix::calculate_expression(marked_sum), quillix::calculate_expression(multiplied)))
            fail("a marked parenthesis differs from its product", marked_sum, multiplied);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_percent(data, size);
    check_magnitudes(data, size);
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static_cast<void>(capital(input, input));
    const auto value = evaluate(input, input);
    if (!value)
        return 0;
    // Full precision is the shortest text that reads back to the very same
    // double (integral values in full).
    const QString full = render_full(input, *value);
    const auto exact = evaluate(input, full);
    if (!exact || !(*exact == *value || (std::isnan(*exact) && std::isnan(*value))))
        fail("a result at full precision reads back to another value", input, full);
    check_capital(input, *value, full);
    for (const int places : PLACES) {
        for (const RoundMode mode : MODES) {
            for (const bool separators : {false, true}) {
                const ResultFormat format{places, mode, separators};
                const QString text = render(input, *value, format);
                check_capital(input, *value, text);
                const auto back = evaluate(input, text);
                if (!back)
                    fail("a rendered result does not evaluate", input, text);
                // Past 15 significant digits floor and ceil cut the binary
                // value of the re-read double, which may lie on either side
                // of the text, so they may step again.
                if (places >= 0 && mode != RoundMode::Round && significant_digits(text) > 15)
                    continue;
                if (render(input, *back, format) != text)
                    fail("a rendered result renders differently once re-read", input, text);
            }
        }
    }
    return 0;
}
