#include "ui/sheet_print.h"

#include "ui/pdf_text_map.h"
#include "ui/row_ends.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace quillix {

namespace {

// Lines are coloured this many at a time, so that a stop is heard within a
// few milliseconds.
constexpr int COLOR_BATCH_LINES = 200;

// A paragraph laid out into rows the width of the page.
struct Paragraph {
    std::unique_ptr<QTextLayout> layout;
};

// One row's place: its paragraph, its row there, and its page and height.
struct PlacedRow {
    std::size_t paragraph = 0;
    int row = 0;
    int page = 0;
    qreal top = 0;
};

std::unique_ptr<QTextLayout> lay_out(const QString& text, const QList<QTextLayout::FormatRange>& formats,
                                     const QFont& font, QPaintDevice& device, qreal width)
{
    auto layout = std::make_unique<QTextLayout>(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    layout->setFormats(formats);
    const QFontMetricsF metrics(font, &device);
    layout->beginLayout();
    qreal height = 0;
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(width);
        if (row.textStart() + row.textLength() < text.size())
            end_row_outside_numbers(row, text, width, metrics);
        row.setPosition(QPointF(0, height));
        height += row.height();
    }
    layout->endLayout();
    return layout;
}

// A row of a paragraph.
struct RowRef {
    std::size_t paragraph = 0;
    int row = 0;
};

// Rows go to the page they fit on; a row is never split, and a row taller
// than a page still gets a page of its own. Paragraph `gap` is the line's
// gap in front of the totals, which no page starts with. A new page starts
// at `break_before` unless it already starts a page.
std::vector<PlacedRow> place_rows(const std::vector<Paragraph>& paragraphs, std::size_t gap, qreal body_height,
                                  std::optional<RowRef> break_before = std::nullopt)
{
    std::vector<PlacedRow> rows;
    int page = 0;
    qreal top = 0;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const QTextLayout& layout = *paragraphs[p].layout;
        for (int r = 0; r < layout.lineCount(); ++r) {
            const qreal row_height = layout.lineAt(r).height();
            const bool forced = break_before && break_before->paragraph == p && break_before->row == r;
            if (top > 0 && (forced || top + row_height > body_height)) {
                ++page;
                top = 0;
            }
            if (p == gap && top == 0)
                continue;
            rows.push_back({p, r, page, top});
            top += row_height;
        }
    }
    return rows;
}

// The index in `rows` of the first row of the totals when it starts a page
// below the sheet's last line; nullopt when the totals share a page with
// the line before them.
std::optional<std::size_t> lone_totals(const std::vector<PlacedRow>& rows, std::size_t totals)
{
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].paragraph == totals)
            return rows[i].page != rows[i - 1].page ? std::optional(i) : std::nullopt;
    }
    return std::nullopt;
}

// Places the rows so that the totals never stand alone at the top of a
// page: the sheet's last line goes over with them, whole when the three fit
// on a page, else its last row.
std::vector<PlacedRow> place_rows_with_totals(const std::vector<Paragraph>& paragraphs, std::size_t gap,
                                              qreal body_height)
{
    std::vector<PlacedRow> rows = place_rows(paragraphs, gap, body_height);
    const std::optional<std::size_t> lone = lone_totals(rows, gap + 1);
    if (!lone || gap == 0)
        return rows;
    const std::size_t last_line = gap - 1;
    const int last_rows = paragraphs[last_line].layout->lineCount();
    // The rows of the last line on the page before the totals, past the gap
    // that may end that page.
    std::size_t end = *lone;
    if (rows[end - 1].paragraph == gap)
        --end;
    if (end == 0 || rows[end - 1].paragraph != last_line)
        return rows;
    std::size_t first = end - 1;
    while (first > 0 && rows[first - 1].paragraph == last_line && rows[first - 1].page == rows[end - 1].page)
        --first;
    for (const int row : {rows[first].row, last_rows - 1}) {
        std::vector<PlacedRow> moved = place_rows(paragraphs, gap, body_height, RowRef{last_line, row});
        if (!lone_totals(moved, gap + 1))
            return moved;
    }
    return rows;
}

QList<QTextLayout::FormatRange> formats_of(const QTextBlock& block)
{
    QList<QTextLayout::FormatRange> formats;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            formats.append({fragment.position() - block.position(), fragment.length(), fragment.charFormat()});
    }
    return formats;
}

}  // namespace

QString page_footer(int page, int pages)
{
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages);
}

int name_sheet_characters(QByteArray& pdf, const PaperSheet& sheet)
{
    QFont font;
    font.fromString(sheet.font);
    // Every text paint_sheet draws; the footers differ by their digits only.
    const QString drawn = sheet.lines.join(u'\n') + sheet.texts.header + sheet.texts.totals + page_footer(1, 1);
    return name_drawn_characters(pdf, drawn, font);
}

PaintOutcome paint_sheet(QPagedPaintDevice& device, const PaperSheet& sheet, const PaintControl& control)
{
    auto stop_requested = [&control] { return control.stop_requested && control.stop_requested(); };
    QTextDocument document;
    // The lines are laid out below, a row at a time; the document's own
    // layout of rich text would lay the whole text out again after every
    // batch of colours.
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    // Nor are its colours ever undone.
    document.setUndoRedoEnabled(false);
    document.setPlainText(sheet.lines.join(u'\n'));
    const qint64 total = 3 * qint64(document.blockCount());
    qint64 done = 0;
    auto advance = [&](qint64 units) {
        done += units;
        if (control.progress)
            control.progress(done, total);
    };

    // A tagger of its own colours the copy, batch by batch: the window's own
    // may still be colouring a long sheet in idle time.
    ColorTagger colors(&document, sheet.colors);
    colors.set_result_format(sheet.result_format);
    colors.mark_colored(0, document.characterCount() - 1);
    for (QTextBlock first = document.begin(); first.isValid();) {
        QTextBlock last = first;
        int count = 1;
        for (; count < COLOR_BATCH_LINES && last.next().isValid(); ++count)
            last = last.next();
        colors.mark_changed(first.position(), last.position() + last.length() - 1);
        colors.apply_color_tags();
        advance(count);
        if (stop_requested())
            return PaintOutcome::Stopped;
        first = last.next();
    }

    QFont font;
    font.fromString(sheet.font);
    const qreal width = device.width();
    const qreal height = device.height();
    QFont margin_font = font;
    if (font.pointSizeF() > 0)
        margin_font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.75));
    const QFontMetricsF text_metrics(font, &device);
    const QFontMetricsF margin_metrics(margin_font, &device);
    // The header and the footer each take a line of their own and a line's
    // gap from the sheet.
    const qreal header_height = margin_metrics.lineSpacing() + text_metrics.lineSpacing();
    const qreal footer_height = header_height;
    const qreal body_height = std::max(height - header_height - footer_height, text_metrics.lineSpacing());

    std::vector<Paragraph> paragraphs;
    paragraphs.reserve(static_cast<std::size_t>(document.blockCount()) + 2);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        paragraphs.push_back({lay_out(block.text(), formats_of(block), font, device, width)});
        advance(1);
        if (stop_requested())
            return PaintOutcome::Stopped;
    }
    // The totals stand apart from the last line by a line's gap.
    const std::size_t gap = paragraphs.size();
    paragraphs.push_back({lay_out(QString(), {}, font, device, width)});
    paragraphs.push_back({lay_out(sheet.texts.totals, {}, font, device, width)});

    const std::vector<PlacedRow> rows = place_rows_with_totals(paragraphs, gap, body_height);
    const int pages = rows.empty() ? 1 : rows.back().page + 1;

    if (stop_requested() || (control.may_begin_painting && !control.may_begin_painting()))
        return PaintOutcome::Stopped;
    QPainter painter;
    if (!painter.begin(&device))
        return PaintOutcome::Failed;
    std::size_t next = 0;
    for (int current = 0; current < pages; ++current) {
        if (current > 0 && !device.newPage())
            return PaintOutcome::Failed;
        painter.setFont(margin_font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, width, margin_metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                         sheet.texts.header);
        painter.drawText(QRectF(0, height - margin_metrics.lineSpacing(), width, margin_metrics.lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignBottom, page_footer(current + 1, pages));
        for (; next < rows.size() && rows[next].page == current; ++next) {
            const PlacedRow& placed = rows[next];
            const QTextLayout& layout = *paragraphs[placed.paragraph].layout;
            const QTextLine row = layout.lineAt(placed.row);
            row.draw(&painter, QPointF(0, header_height + placed.top - row.y()));
            if (placed.paragraph >= gap || placed.row + 1 < layout.lineCount())
                continue;
            advance(1);
            if (stop_requested())
                return PaintOutcome::Stopped;
        }
    }
    return painter.end() ? PaintOutcome::Painted : PaintOutcome::Failed;
}

}  // namespace quillix
