#include "live/input_rules.h"

#include "arith/operator_glyphs.h"
#include "live/line_pass.h"

#include <Qt>

#include <algorithm>
#include <array>

namespace quillix {

namespace {


// Keys that keep working under restricted input whatever they produce; the
// keypad's Enter is one, as finance staff type on the keypad.
constexpr std::array<int, 12> ALWAYS_ALLOWED_KEYS = {
    Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,
    Qt::Key_Return,    Qt::Key_Enter,  Qt::Key_Home,   Qt::Key_End,   Qt::Key_PageUp, Qt::Key_PageDown,
};

// Control with these keys: the text area's copy, paste, cut and select all.
constexpr std::array<int, 4> CONTROL_SHORTCUTS = {Qt::Key_C, Qt::Key_V, Qt::Key_X, Qt::Key_A};

struct InputMapping {
    char16_t typed;
    char16_t meant;
};

// What Chinese input methods type in their punctuation mode, read as the
// calculator's own characters; without this, «1234。56» under restricted
// input silently lost its point and gave another number. Full-width digits
// come from the same input methods.
const std::array<InputMapping, 10> FULL_WIDTH_FORMS = {{
    {u'\u3002', u'.'},  // 。 ideographic full stop
    {u'\uFF0E', u'.'},  // ．
    {u'\uFF08', u'('},  // （
    {u'\uFF09', u')'},  // ）
    {u'\uFF0B', u'+'},  // ＋
    {u'\uFF0D', u'-'},  // －
    {u'\uFF0A', u'*'},  // ＊, typed as "×" like "*"
    {u'\uFF0F', u'/'},  // ／, typed as "÷" like "/"
    {u'\uFF1D', u'='},  // ＝
    {u'\uFF0C', u','},  // ，
}};

constexpr char16_t FULL_WIDTH_ZERO = u'\uFF10';
constexpr char16_t FULL_WIDTH_NINE = u'\uFF19';

// The character a typed one stands for. Under restricted input letters
// cannot be typed, so "x" is free to mean the multiplication sign it looks like.
QChar meant_character(QChar c, const InputOptions& options)
{
    const char16_t u = c.unicode();
    if (u >= FULL_WIDTH_ZERO && u <= FULL_WIDTH_NINE)
        return QChar(u'0' + (u - FULL_WIDTH_ZERO));
    for (const InputMapping& mapping : FULL_WIDTH_FORMS)
        if (mapping.typed == u)
            return QChar(mapping.meant);
    if (options.restrict_input && (u == u'x' || u == u'X'))
        return QChar(u'*');
    // Under restricted input "%" cannot be the remainder, which needs no
    // typing at a desk; it is the percentage finance staff mean by it.
    if (options.restrict_input && u == u'%')
        return QChar(PERCENT_SIGN);
    return c;
}

QString meant_text(QStringView text, const InputOptions& options)
{
    QString meant;
    meant.reserve(text.size());
    for (const QChar c : text)
        meant.append(meant_character(c, options));
    return meant;
}

bool is_allowed_character(QChar c, const InputOptions& options)
{
    static constexpr QStringView ALLOWED = u"0123456789+-*/=().";
    // 万 and 亿 are marks of an amount, as "％" is, and come from the input
    // method like its full-width punctuation.
    if (ALLOWED.contains(c) || c == MULTIPLICATION_SIGN || c == DIVISION_SIGN || c == PERCENT_SIGN ||
        c == TEN_THOUSAND_SIGN || c == HUNDRED_MILLION_SIGN)
        return true;
    return c == u',' && options.use_thousands_separator;
}

template <typename Table>
bool contains(const Table& table, int key)
{
    return std::find(table.begin(), table.end(), key) != table.end();
}

}  // namespace

KeyPressDecision decide_key_press(int qt_key, QStringView text, bool control_held, const InputOptions& options)
{
    if (options.restrict_input) {
        if (contains(ALWAYS_ALLOWED_KEYS, qt_key))
            return {KeyPressAction::Default, {}};
        if (control_held && contains(CONTROL_SHORTCUTS, qt_key))
            return {KeyPressAction::Default, {}};
    }
    // Keys with Control held produce control codes, which stand for nothing else.
    const QString meant = control_held ? text.toString() : meant_text(text, options);
    if (options.restrict_input) {
        for (const QChar c : meant)
            if (!is_allowed_character(c, options))
                return {KeyPressAction::Block, {}};
    }
    if (meant == u"*")
        return {KeyPressAction::InsertGlyph, QString(QChar(MULTIPLICATION_SIGN))};
    if (meant == u"/")
        return {KeyPressAction::InsertGlyph, QString(QChar(DIVISION_SIGN))};
    if (meant != text)
        return {KeyPressAction::InsertText, meant};
    return {KeyPressAction::Default, {}};
}

QString filter_committed_text(QStringView text, const InputOptions& options)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar typed : text) {
        const QChar c = meant_character(typed, options);
        if (c == u'*')
            kept.append(QChar(MULTIPLICATION_SIGN));
        else if (c == u'/')
            kept.append(QChar(DIVISION_SIGN));
        else if (!options.restrict_input || is_allowed_character(c, options))
            kept.append(c);
    }
    return kept;
}

std::optional<std::pair<qsizetype, qsizetype>> result_deletion(QStringView line, int column,
                                                               DeleteDirection direction)
{
    if (column < 0 || column > line.size())
        return std::nullopt;
    qsizetype equals = direction == DeleteDirection::Forward ? column : qsizetype(column) - 1;
    if (direction == DeleteDirection::Backward && equals >= 0 && line.at(equals) != u'=') {
        // Directly behind the line's last result: one character taken there
        // would come back with the pass and leave the cursor inside the
        // result, where what is typed next joins the figure.
        equals = line.lastIndexOf(u'=', equals);
        if (equals < 0 || line.indexOf(u'=', column) >= 0 ||
            result_number_length(line, equals + 1) != column - equals - 1)
            return std::nullopt;
    }
    if (equals < 0 || equals >= line.size() || line.at(equals) != u'=')
        return std::nullopt;
    const qsizetype number = result_number_length(line, equals + 1);
    if (number == 0)
        return std::nullopt;
    return std::pair{equals, number + 1};
}

bool is_before_last_result(QStringView line, int column)
{
    if (column < 0 || column >= line.size() || line.at(column) != u'=')
        return false;
    return !line.mid(column + 1).contains(u'=');
}

}  // namespace quillix
