#pragma once

// The sheet on paper: its lines in their colours, wrapped as on screen, a
// header with the time of printing, page numbers and the totals at the end.
// The same pages go to a printer and to a PDF file.

#include <QFont>
#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace quillix {

struct SheetPageTexts {
    QString header;  // above every page's lines
    QString totals;  // after the last line
};

// Paints the lines of `sheet` (its text with its character formats) in
// `font` on `device`, from its first page on, with a footer «第 1 页 / 共 3 页»
// on each. Returns the number of pages, or 0 when nothing could be painted.
int paint_sheet_pages(QPagedPaintDevice& device, const QTextDocument& sheet, const QFont& font,
                const SheetPageTexts& texts);

// The footer of page `page` (from 1) of `pages`.
[[nodiscard]] QString page_footer(int page, int pages);

}  // namespace quillix
