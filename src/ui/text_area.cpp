#include "ui/text_area.h"

#include <QEvent>
#include <QPalette>
#include <QTextOption>

#include <algorithm>
#include <iterator>

namespace quillix {

namespace {

constexpr QPalette::ColorGroup COLOR_GROUPS[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

bool highlighted_text_is_unset(const QPalette& palette)
{
    return std::all_of(std::begin(COLOR_GROUPS), std::end(COLOR_GROUPS), [&palette](QPalette::ColorGroup group) {
        return palette.brush(group, QPalette::HighlightedText).style() == Qt::NoBrush;
    });
}

}  // namespace

TextArea::TextArea(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keep_text_colors_in_selection();
}

// The editor paints a selection with a format of the palette's Highlight as
// background and HighlightedText as foreground. QTextLayout draws selected
// text in its own character format when that foreground has no brush, so an
// empty HighlightedText brush leaves the tag colours (and the ordinary text
// colour of untagged characters) under the highlight.
void TextArea::keep_text_colors_in_selection()
{
    QPalette colours = palette();
    if (highlighted_text_is_unset(colours))
        return;
    for (const QPalette::ColorGroup group : COLOR_GROUPS)
        colours.setBrush(group, QPalette::HighlightedText, QBrush());
    setPalette(colours);
}

// A palette set later (a style or theme change, a caller's setPalette) must
// not bring the selection's text colour back.
void TextArea::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        keep_text_colors_in_selection();
}

}  // namespace quillix
