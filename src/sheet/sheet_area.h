#pragma once

// What the editing of the sheet needs of the window's text area and its
// colouring. The window gives both, so the sheet works on the document
// without including a widget, and a test can give a plain document.

#include <QString>
#include <QTextCursor>
#include <QtGlobal>

#include <vector>

class QTextDocument;

namespace quillix {

// The text area: its document, its cursor, its paste and its cut.
class SheetArea {
public:
    virtual ~SheetArea() = default;

    [[nodiscard]] virtual QTextDocument* document() const = 0;
    [[nodiscard]] virtual QTextCursor text_cursor() const = 0;
    // Setting the cursor scrolls it into view, which reads its line's layout.
    virtual void set_text_cursor(const QTextCursor& cursor) = 0;
    // The clipboard's text put in at the cursor in place of the selection.
    virtual void paste() = 0;
    // The selection onto the clipboard and out of the text.
    virtual void cut() = 0;
};

// The colouring of the document, told what a write changed so that the
// written lines are coloured within the write's edit block.
class SheetColouring {
public:
    virtual ~SheetColouring() = default;

    // Document positions `first` to `last` changed inside an edit block.
    virtual void mark_changed(int first, int last) = 0;
    // What a pass found out about the results of the line at `line_start`.
    virtual void give_known_results(int line_start, const QString& line, std::vector<qsizetype> fresh) = 0;
    // Colours what changed since the last call.
    virtual void apply_color_tags() = 0;
    // Positions `first` to `last` are coloured already.
    virtual void mark_colored(int first, int last) = 0;
};

}  // namespace quillix
