#pragma once

// The calculator's text area: a plain text editor that wraps long lines
// between numbers and signs (inside a number only where it alone is wider
// than the row), keeps no undo history and shows no scroll bars.

#include <QPlainTextEdit>
#include <QTextCursor>

#include <functional>
#include <utility>
#include <vector>

class QDropEvent;
class QEvent;
class QKeyEvent;
class QMimeData;

namespace quillix {

// A drop: `text` to go in at the document position `position`; for a move of
// the text area's own selection, `moved` is that selection, taken out only
// once the text has landed. Null for text from elsewhere or a copy.
struct TextDrop {
    QString text;
    int position = 0;
    QTextCursor moved;
};

// Where dropped data comes from.
enum class DropSource { Elsewhere, OwnSelection };

// Black text on a white page whatever the desktop theme, as the tag colours
// were chosen for. A selected character keeps the colour of its tag and
// takes only the background of the selection highlight; characters without
// a tag keep the ordinary text colour. Screen readers know it as «计算区».
class TextArea : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextArea(QWidget* parent = nullptr);

    // The text position of the character under `point` (viewport
    // coordinates). Where no character covers the point, the nearest place
    // is taken: to the right of a row's last character the end of that row,
    // below the last row a place on it at the pointer's horizontal position.
    [[nodiscard]] int position_under(const QPointF& point) const;

    // `point` moved up onto the last row when it lies below the text, at
    // the same horizontal place; any other point unchanged.
    [[nodiscard]] QPointF onto_text(const QPointF& point) const;

    // The document positions of the start of the first line on screen and
    // of the end of the last one, found from the lines' row counts alone, so
    // it is safe inside an edit block, where a changed line's layout stays
    // out of date until the block ends.
    [[nodiscard]] std::pair<int, int> visible_range() const;

    // Asked before pasted or dropped text goes in, with the text and the
    // text it would replace; false keeps it out (the check has told the user
    // why). Unset, all text may go in.
    using IncomingTextCheck = std::function<bool(const QString& text, const QString& replaced)>;
    void set_incoming_text_check(IncomingTextCheck check) { incoming_text_check_ = std::move(check); }

    // Puts a drop's text in and says whether it landed; a moved selection is
    // for it to take out. Unset, the text goes in where it was dropped and a
    // moved selection comes out.
    using DropHandler = std::function<bool(const TextDrop& drop)>;
    void set_drop_handler(DropHandler handler) { drop_handler_ = std::move(handler); }

    // Where a selection starts and ends, by line and column (from 0); the
    // end is the place after its last character.
    struct SelectedSpan {
        int first_line = 0;
        int first_column = 0;
        int last_line = 0;
        int last_column = 0;
    };
    // Gives a way to read the text of `span` later, as it stands now: a
    // copy, a drag and the X11 selection take the text only when it is
    // read. Unset, they copy it out at once.
    using SelectedTextSource = std::function<std::function<QString()>(const SelectedSpan& span)>;
    void set_selected_text_source(SelectedTextSource source) { selected_text_source_ = std::move(source); }

    // What a drop event does with `source` dropped at `point` (viewport
    // coordinates): only plain text goes in, as a paste takes it, and a drop
    // onto the moved selection itself changes nothing. True when it landed.
    bool drop_text(const QMimeData* source, const QPointF& point, DropSource from);

signals:
    // The text area's own handling of a key press changed the text.
    void key_press_changed_text();
    // Text was pasted or dropped: it stands from `first` to `last`
    // (document positions).
    void text_inserted(int first, int last);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;

private:
    void keep_page_colors();
    void keep_lines_on_screen_shaped();
    void release_shaped_lines();
    [[nodiscard]] bool may_come_in(const QString& text, const QTextCursor& replaced) const;

    // The lines whose layouts keep their shaped glyphs (those the last
    // paint found on screen), and those to give them up; cursors, as they
    // follow the lines through edits.
    std::vector<QTextCursor> shaped_lines_;
    std::vector<QTextCursor> lines_to_release_;
    // Counts the document's change notifications, to tell whether a key
    // press changed the text.
    quint64 text_notifications_ = 0;
    IncomingTextCheck incoming_text_check_;
    DropHandler drop_handler_;
    SelectedTextSource selected_text_source_;
};

}  // namespace quillix
