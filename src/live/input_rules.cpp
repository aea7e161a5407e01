#include "live/input_rules.h"

#include "arith/operator_glyphs.h"

#include <Qt>

#include <algorithm>
#include <array>

namespace quillix {

namespace {


// X11 keysyms of the right-hand modifiers.
constexpr quint32 XK_SHIFT_R = 0xffe2;
constexpr quint32 XK_CONTROL_R = 0xffe4;
constexpr quint32 XK_ALT_R = 0xffea;

struct KeyNameEntry {
    int qt_key;
    QStringView name;
};

// Keys without a character of their own. The keypad's Enter is "Return":
// the calculator was made for a platform that does not tell the two apart,
// and finance staff type on the keypad.
const std::array<KeyNameEntry, 36> NAMED_KEYS = {{
    {Qt::Key_Backspace, u"BackSpace"},
    {Qt::Key_Delete, u"Delete"},
    {Qt::Key_Return, u"Return"},
    {Qt::Key_Enter, u"Return"},
    {Qt::Key_Tab, u"Tab"},
    {Qt::Key_Backtab, u"Tab"},
    {Qt::Key_Escape, u"Escape"},
    {Qt::Key_Left, u"Left"},
    {Qt::Key_Right, u"Right"},
    {Qt::Key_Up, u"Up"},
    {Qt::Key_Down, u"Down"},
    {Qt::Key_Home, u"Home"},
    {Qt::Key_End, u"End"},
    {Qt::Key_PageUp, u"Prior"},
    {Qt::Key_PageDown, u"Next"},
    {Qt::Key_Insert, u"Insert"},
    {Qt::Key_CapsLock, u"Caps_Lock"},
    {Qt::Key_NumLock, u"Num_Lock"},
    {Qt::Key_Meta, u"Super_L"},
    {Qt::Key_Menu, u"Menu"},
    {Qt::Key_Pause, u"Pause"},
    {Qt::Key_Print, u"Print"},
    {Qt::Key_ScrollLock, u"Scroll_Lock"},
    {Qt::Key_Space, u"space"},
    {Qt::Key_F1, u"F1"},
    {Qt::Key_F2, u"F2"},
    {Qt::Key_F3, u"F3"},
    {Qt::Key_F4, u"F4"},
    {Qt::Key_F5, u"F5"},
    {Qt::Key_F6, u"F6"},
    {Qt::Key_F7, u"F7"},
    {Qt::Key_F8, u"F8"},
    {Qt::Key_F9, u"F9"},
    {Qt::Key_F10, u"F10"},
    {Qt::Key_F11, u"F11"},
    {Qt::Key_F12, u"F12"},
}};

struct CharNameEntry {
    char16_t character;
    QStringView name;
};

// Printable characters whose key names are words.
const std::array<CharNameEntry, 20> CHARACTER_NAMES = {{
    {u'+', u"plus"},      {u'-', u"minus"},       {u'*', u"asterisk"}, {u'/', u"slash"},      {u'=', u"equal"},
    {u'(', u"parenleft"}, {u')', u"parenright"},  {u'.', u"period"},   {u',', u"comma"},      {u' ', u"space"},
    {u'%', u"percent"},   {u'_', u"underscore"},  {u'!', u"exclam"},   {u'#', u"numbersign"}, {u'$', u"dollar"},
    {u'&', u"ampersand"}, {u'\'', u"apostrophe"}, {u'"', u"quotedbl"}, {u':', u"colon"},      {u';', u"semicolon"},
}};

// Keys that keep working under restricted input whatever they produce.
const std::array<QStringView, 11> ALWAYS_ALLOWED_KEYS = {
    u"BackSpace", u"Delete", u"Left", u"Right", u"Up", u"Down", u"Return", u"Home", u"End", u"Prior", u"Next",
};

const std::array<QStringView, 4> CONTROL_SHORTCUTS = {u"c", u"v", u"x", u"a"};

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
    if (ALLOWED.contains(c) || c == MULTIPLICATION_SIGN || c == DIVISION_SIGN)
        return true;
    return c == u',' && options.use_thousands_separator;
}

template <typename Table>
bool contains(const Table& table, QStringView name)
{
    return std::find(table.begin(), table.end(), name) != table.end();
}

}  // namespace

QString key_name(int qt_key, quint32 native_virtual_key, QStringView text)
{
    switch (qt_key) {
    case Qt::Key_Shift:
        return native_virtual_key == XK_SHIFT_R ? QStringLiteral("Shift_R") : QStringLiteral("Shift_L");
    case Qt::Key_Control:
        return native_virtual_key == XK_CONTROL_R ? QStringLiteral("Control_R") : QStringLiteral("Control_L");
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return native_virtual_key == XK_ALT_R || qt_key == Qt::Key_AltGr ? QStringLiteral("Alt_R")
                                                                         : QStringLiteral("Alt_L");
    default:
        break;
    }
    for (const KeyNameEntry& entry : NAMED_KEYS)
        if (entry.qt_key == qt_key)
            return entry.name.toString();
    // Printable keys are named by their character; with Control held the
    // text is a control code, so the letter comes from the key itself.
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) {
        const QChar letter(u'a' + (qt_key - Qt::Key_A));
        if (text.size() == 1 && text.at(0).isUpper())
            return QString(letter.toUpper());
        return QString(letter);
    }
    if (text.size() == 1) {
        const QChar c = text.at(0);
        for (const CharNameEntry& entry : CHARACTER_NAMES)
            if (entry.character == c.unicode())
                return entry.name.toString();
        if (c.isPrint())
            return QString(c);
    }
    if (qt_key >= 0x20 && qt_key < 0x7f)
        return QString(QChar(qt_key)).toLower();
    return QStringLiteral("key_%1").arg(qt_key, 0, 16);
}

KeyPressDecision decide_key_press(QStringView key_name, QStringView text, bool control_held,
                                  const InputOptions& options)
{
    if (options.restrict_input) {
        if (contains(ALWAYS_ALLOWED_KEYS, key_name))
            return {KeyPressAction::Default, {}};
        if (control_held && contains(CONTROL_SHORTCUTS, key_name.toString().toLower()))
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

bool is_before_last_result(QStringView line, int column)
{
    if (column < 0 || column >= line.size() || line.at(column) != u'=')
        return false;
    return !line.mid(column + 1).contains(u'=');
}

}  // namespace quillix
