#pragma once

// The calculator's text area: a plain text editor that wraps long lines at
// any character, keeps no undo history and shows no scroll bars.

#include <QPlainTextEdit>

class QEvent;

namespace quillix {

// A selected character keeps the colour of its tag and takes only the
// background of the selection highlight; characters without a tag keep the
// ordinary text colour.
class TextArea : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextArea(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void keep_text_colors_in_selection();
};

}  // namespace quillix
