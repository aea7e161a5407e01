#pragma once

// What a key press does before the text area sees it.

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace quillix {

enum class KeyPressAction {
    Default,  // let the text area handle the key as usual
    Block,  // the key does nothing
    InsertGlyph,  // insert `text` ("×" or "÷") at the cursor, beside any selection
    InsertText,  // type `text` in place of the key's character, as the key would
};

struct KeyPressDecision {
    KeyPressAction action;
    QString text;  // InsertGlyph and InsertText only
};

struct InputOptions {
    bool restrict_input = true;
    bool use_thousands_separator = true;
};

// The key filter: under restricted input only editing and cursor keys, the
// Control shortcuts C, V, X and A, and the calculator's characters pass;
// "*" and "/" always become "×" and "÷". The full-width forms that Chinese
// input methods type ("。", "（", "＋", "０", ...) count as what they stand
// for, and under restricted input so do "x" and "X" for "×" and "%" for the
// percent sign "％" (the full-width sign itself passes as it is).
// `qt_key` is the key's Qt::Key, `text` the character it produces.
[[nodiscard]] KeyPressDecision decide_key_press(int qt_key, QStringView text, bool control_held,
                                                const InputOptions& options);

// Text committed by an input method, judged by the same filter one
// character at a time: full-width forms are read as what they stand for,
// refused characters are dropped, "*" and "/" become the glyphs. The
// result may be empty.
[[nodiscard]] QString filter_committed_text(QStringView text, const InputOptions& options);

enum class DeleteDirection { Forward, Backward };

// What Delete (Forward) or Backspace (Backward) at `column` of `line` removes
// as one piece: a result with its "=", when the key stands directly in front
// of that "=" (Delete) or directly behind it (Backspace), and for the line's
// last result also when Backspace stands directly behind the result itself;
// the start and the length of that piece. Nullopt where the key deletes one
// character as usual.
[[nodiscard]] std::optional<std::pair<qsizetype, qsizetype>> result_deletion(QStringView line, int column,
                                                                             DeleteDirection direction);

// True when everything behind `column` is the "=" of the line's last result:
// an "=" followed by text without a further "=". Return pressed there opens
// a line below instead of carrying the result down, and "=" typed there
// moves behind the result instead of doubling the sign.
[[nodiscard]] bool is_before_last_result(QStringView line, int column);

}  // namespace quillix
