#include "ui/whole_number_spin_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <limits>

namespace quillix {

namespace {

constexpr char32_t MINUS_SIGN = U'\u2212';
constexpr char32_t FULL_WIDTH_HYPHEN_MINUS = U'\uFF0D';

bool is_minus(uint c)
{
    return c == U'-' || c == MINUS_SIGN || c == FULL_WIDTH_HYPHEN_MINUS;
}

}  // namespace

std::optional<int> read_whole_number(QStringView text)
{
    const QList<uint> chars = text.trimmed().toUcs4();
    qsizetype i = 0;
    bool negative = false;
    if (i < chars.size() && (chars[i] == u'+' || is_minus(chars[i]))) {
        negative = is_minus(chars[i]);
        ++i;
    }

    // The magnitude of INT_MIN; stopping beyond it keeps a long run of digits
    // from overflowing the accumulator.
    constexpr qint64 LIMIT = -qint64(std::numeric_limits<int>::min());
    qint64 magnitude = 0;
    int digit_count = 0;
    for (; i < chars.size() && QChar::isDigit(chars[i]); ++i, ++digit_count) {
        magnitude = magnitude * 10 + QChar::digitValue(chars[i]);
        if (magnitude > LIMIT)
            return std::nullopt;
    }
    if (i < chars.size() && chars[i] == u'.') {
        for (++i; i < chars.size() && QChar::isDigit(chars[i]); ++i)
            ++digit_count;
    }
    if (i != chars.size() || digit_count == 0)
        return std::nullopt;

    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

WholeNumberSpinBox::WholeNumberSpinBox(int minimum, int maximum, int initial_value, int width_in_chars, QWidget* parent)
    : QSpinBox(parent), width_in_chars_(width_in_chars)
{
    setRange(minimum, maximum);
    setSingleStep(1);
    setWrapping(false);
    setValue(std::clamp(initial_value, minimum, maximum));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::optional<int> WholeNumberSpinBox::whole_number() const
{
    QString text = lineEdit()->text();
    if (const QString minus = locale().negativeSign(); !minus.isEmpty() && minus != u"-")
        text.replace(minus, QStringLiteral("-"));
    return read_whole_number(text);
}

// ASCII digits and "-" in every locale: a locale whose minus is U+2212
// showed «−1», which a user then typed around and the dialog could not read.
QString WholeNumberSpinBox::textFromValue(int value) const
{
    return QString::number(value);
}

QSize WholeNumberSpinBox::sizeHint() const
{
    ensurePolished();
    // The digits plus two pixels for the text cursor, as QAbstractSpinBox
    // measures its own hint; the style adds the frame and the arrows.
    const int text_width = fontMetrics().horizontalAdvance(QString(width_in_chars_, u'0')) + 2;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(text_width, lineEdit()->sizeHint().height()),
                                     this);
}

QSize WholeNumberSpinBox::minimumSizeHint() const
{
    return sizeHint();
}

// Every text is acceptable, so the base class never reverts or corrects what
// was typed: an out-of-range number, letters and the empty text all stay.
QValidator::State WholeNumberSpinBox::validate(QString& input, int& pos) const
{
    Q_UNUSED(input);
    Q_UNUSED(pos);
    return QValidator::Acceptable;
}

void WholeNumberSpinBox::fixup(QString& input) const
{
    Q_UNUSED(input);
}

// Only the arrows use value(): they step from the typed number brought into
// the range, or from the last such number while the text does not read.
int WholeNumberSpinBox::valueFromText(const QString& text) const
{
    const std::optional<int> number = read_whole_number(text);
    return number ? std::clamp(*number, minimum(), maximum()) : value();
}

// QAbstractSpinBox rewrites its text from the clamped value() on Return, on
// losing the focus, when shown again (say, back from the task bar) and on a
// locale change; a typed «100» would become «72», «abc» the last number, just
// before a dialog reads them. These overrides put the typed text back.
void WholeNumberSpinBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Left to the dialog, whose default button confirms.
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void WholeNumberSpinBox::focusOutEvent(QFocusEvent* event)
{
    const QString typed = lineEdit()->text();
    QSpinBox::focusOutEvent(event);
    restore_text(typed);
}

void WholeNumberSpinBox::showEvent(QShowEvent* event)
{
    const QString typed = lineEdit()->text();
    QSpinBox::showEvent(event);
    restore_text(typed);
}

void WholeNumberSpinBox::changeEvent(QEvent* event)
{
    const QString typed = lineEdit()->text();
    QSpinBox::changeEvent(event);
    restore_text(typed);
}

// The text change reaches valueFromText() again, which keeps value() as the
// typed number brought into the range.
void WholeNumberSpinBox::restore_text(const QString& typed)
{
    if (lineEdit()->text() != typed)
        lineEdit()->setText(typed);
}

}  // namespace quillix
