/*
 * Lets the sheet's editing reach one QPlainTextEdit and one ColorTagger through the SheetArea and
 * SheetColouring interfaces, each override forwarding to one of the two.
 */
#pragma once

// The window's text area and its colouring, as the sheet's editing sees them.

#include "sheet/sheet_area.h"

class QPlainTextEdit;

namespace quillix {

class ColorTagger;

class TextAreaSheet final : public SheetArea, public SheetColouring {
public:
    TextAreaSheet(QPlainTextEdit& area, ColorTagger& colours);

    [[nodiscard]] QTextDocument* document() const override;
    [[nodiscard]] QTextCursor text_cursor() const override;
    void set_text_cursor(const QTextCursor& cursor) override;
    void paste() override;
    void cut() override;

    void mark_changed(int first, int last) override;
    void give_known_results(int line_start, const QString& line, std::vector<qsizetype> fresh) override;
    void apply_color_tags() override;
    void mark_colored(int first, int last) override;

private:
    // Both are held by reference and not owned, so the text area and the tagger must outlive this
    // object.
    QPlainTextEdit& area_;
    ColorTagger& colours_;
};

}  // namespace quillix
