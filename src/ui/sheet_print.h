#pragma once

// The sheet on paper: its lines in their colours, wrapped as on screen, a
// header with the time of printing, page numbers and the totals at the end.
// The same pages go to a printer and to a PDF file.
//
// A long sheet takes seconds, so the pages are painted on a thread of their
// own, from plain data. What Qt 6.4 allows there: QPainter may paint on a
// QPrinter or a QPdfWriter (the same PDF engine) off the GUI thread, one
// thread per device; QTextDocument, QTextLayout and QFont are reentrant, so
// each thread uses instances of its own (fonts render off the GUI thread
// with fontconfig, Qt's font database on Linux). A QFont copied from the
// GUI thread would share its private data, whose engine cache is reset by
// whichever thread uses it: the painting thread builds its font from the
// description instead.

#include "arith/result_format.h"
#include "ui/color_tags.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;

namespace quillix {

struct SheetPageTexts {
    QString header;  // above every page's lines
    QString totals;  // after the last line
};

// What goes on paper, as values that another thread may take.
struct PaperSheet {
    QStringList lines;
    // The colours and the result format the window colours by, so that the
    // paper shows the same colours and stale marks.
    TagColors colors;
    ResultFormat result_format;
    // The text font, as QFont::toString() describes it.
    QString font;
    SheetPageTexts texts;
};

enum class PaintOutcome {
    Painted,
    Failed,  // the device took no painting or no new page
    Stopped,  // `stop_requested` or `may_begin_painting` said so
};

// How the painting reports and is stopped; all are called on the painting
// thread.
struct PaintControl {
    // The work done of the whole: one unit for each line coloured, each laid
    // out and each painted.
    std::function<void(qint64 done, qint64 total)> progress;
    // Asked between lines: true stops the work.
    std::function<bool()> stop_requested;
    // Asked once the lines are laid out, before anything goes to the device:
    // false stops the work. Pages that went to a printer cannot be called
    // back, so a printer's caller stops listening to `stop_requested` here.
    std::function<bool()> may_begin_painting;
};

// Colours the lines of `sheet` as the window does, lays them out in its
// font across the width of `device` and paints them from its first page on,
// with a footer «第 1 页 / 共 3 页» on each.
[[nodiscard]] PaintOutcome paint_sheet(QPagedPaintDevice& device, const PaperSheet& sheet,
                                       const PaintControl& control = {});

// The footer of page `page` (from 1) of `pages`.
[[nodiscard]] QString page_footer(int page, int pages);

// Makes the text layer of `pdf`, which paint_sheet painted from `sheet`,
// name the characters the sheet holds where Qt's PDF engine named
// look-alikes (see pdf_text_map.h), so that the file's text can be searched
// and copied as written.
// The number of names corrected.
int name_sheet_characters(QByteArray& pdf, const PaperSheet& sheet);

}  // namespace quillix
