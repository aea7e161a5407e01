/*
 * Every call is handed straight on, text and cursor calls to the QPlainTextEdit and colouring
 * calls to the ColorTagger, with nothing kept or changed on the way.
 */
#include "window/text_area_sheet.h"

#include "ui/color_tags.h"

#include <QPlainTextEdit>

#include <utility>

namespace quillix {

TextAreaSheet::TextAreaSheet(QPlainTextEdit& area, ColorTagger& colours) : area_(area), colours_(colours) { }

QTextDocument* TextAreaSheet::document() const
{
    return area_.document();
}

QTextCursor TextAreaSheet::text_cursor() const
{
    return area_.textCursor();
}

void TextAreaSheet::set_text_cursor(const QTextCursor& cursor)
{
    area_.setTextCursor(cursor);
}

void TextAreaSheet::paste()
{
    area_.paste();
}

void TextAreaSheet::cut()
{
    area_.cut();
}

void TextAreaSheet::mark_changed(int first, int last)
{
    colours_.mark_changed(first, last);
}

void TextAreaSheet::give_known_results(int line_start, const QString& line, std::vector<qsizetype> fresh)
{
    // The fresh results are taken by value and moved on to the tagger, so they are not copied a
    // second time.
    colours_.give_known_results(line_start, line, std::move(fresh));
}

void TextAreaSheet::apply_color_tags()
{
    colours_.apply_color_tags();
}

void TextAreaSheet::mark_colored(int first, int last)
{
    colours_.mark_colored(first, last);
}

}  // namespace quillix
