#pragma once

// The spin box of the font size and decimal places dialogs: its arrows keep
// to a range, but whatever the user types stays as typed and is read as a
// whole number only when a dialog confirms.

#include <QSpinBox>
#include <QStringView>

#include <optional>

namespace quillix {

// Reads a spin box text as a whole number. Blanks around the number are
// ignored; an optional "+" or "-" may come first; the digits are any Unicode
// decimal digits (so full-width digits typed in a Chinese input method count),
// leading zeros allowed. The minus signs of other locales and scripts (U+2212,
// the full-width "－") read as "-". A fractional part after "." is cut off toward zero
// («12.9» gives 12, «-0.5» gives 0, «12.» and «.5» read too). Nullopt for
// empty text, letters, blanks or separators inside the number, exponents,
// other bases and whole parts beyond the range of int.
[[nodiscard]] std::optional<int> read_whole_number(QStringView text);

class WholeNumberSpinBox : public QSpinBox {
    Q_OBJECT

public:
    // The initial value shows brought into [minimum, maximum]; the box is
    // wide enough for `width_in_chars` digits.
    WholeNumberSpinBox(int minimum, int maximum, int initial_value, int width_in_chars, QWidget* parent = nullptr);

    // The current text read by read_whole_number(), not the clamped value();
    // the minus sign of the box's locale reads as "-" too.
    [[nodiscard]] std::optional<int> whole_number() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restore_text(const QString& typed);

    int width_in_chars_;
};

}  // namespace quillix
