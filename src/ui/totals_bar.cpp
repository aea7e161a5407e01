#include "ui/totals_bar.h"

#include "ui/totals_bar_accessible.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace quillix {

namespace {

// The bar's font against the text's: small enough to leave the figures the
// room, large enough to read at a glance.
constexpr double FONT_SCALE = 0.6;
constexpr int MIN_POINT_SIZE = 9;
// Space around the text, in pixels; the left one lines it up with the text
// area's frame.
constexpr int HORIZONTAL_MARGIN = 8;
constexpr int VERTICAL_MARGIN = 3;

bool is_ascii(QChar c)
{
    return c.unicode() < 0x80;
}

}  // namespace

TotalsBar::TotalsBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The bar paints all of itself: nothing behind it is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    install_totals_bar_accessibility();
    setAccessibleName(QStringLiteral("合计栏"));
}

void TotalsBar::set_text(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    const std::vector<Piece> before = std::move(pieces_);
    const qreal width_before = text_width_;
    lay_out();
    update_tooltip();
    // The text changes at every key: without a screen reader listening, the
    // announcement costs no more than the question.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent announcement(this, text_);
        QAccessible::updateAccessibility(&announcement);
    }

    // Only what moved or changed is painted again: at a key that is the
    // total and the average, the labels stay.
    QRect changed;
    const std::size_t common = std::min(before.size(), pieces_.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (before[i].text != pieces_[i].text || before[i].x != pieces_[i].x)
            changed |= piece_rect(before[i]) | piece_rect(pieces_[i]);
    }
    for (std::size_t i = common; i < before.size(); ++i)
        changed |= piece_rect(before[i]);
    for (std::size_t i = common; i < pieces_.size(); ++i)
        changed |= piece_rect(pieces_[i]);
    const bool cut_short = std::max(width_before, text_width_) > width() - 2 * HORIZONTAL_MARGIN;
    if (cut_short)
        update();
    else if (!changed.isEmpty())
        update(changed);
}

const TotalsBar::Stamp& TotalsBar::stamp(const QString& text)
{
    const auto found = stamps_.constFind(text);
    if (found != stamps_.constEnd())
        return *found;
    QTextLayout layout(text, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();

    Stamp made;
    made.width = line.naturalTextWidth();
    made.ascent = line.ascent();
    if (stamp_ratio_ <= 0)
        stamp_ratio_ = devicePixelRatioF();
    const qreal ratio = stamp_ratio_;
    // A pixel of room each side for glyphs that reach past their advance.
    const QSize size(static_cast<int>(std::ceil((made.width + 2) * ratio)),
                     static_cast<int>(std::ceil(line.height() * ratio)) + 1);
    made.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    made.image.setDevicePixelRatio(ratio);
    made.image.fill(Qt::transparent);
    QPainter painter(&made.image);
    painter.setPen(palette().color(QPalette::WindowText));
    layout.draw(&painter, QPointF(1, 0));
    painter.end();
    return *stamps_.insert(text, std::move(made));
}

// Where `piece` is drawn, with the pixel of room its stamps keep each side.
QRect TotalsBar::piece_rect(const Piece& piece) const
{
    const int left = HORIZONTAL_MARGIN + static_cast<int>(std::floor(piece.x)) - 1;
    const int right = HORIZONTAL_MARGIN + static_cast<int>(std::ceil(piece.x + piece.width)) + 1;
    return QRect(left, 1, right - left + 1, height() - 1);
}

// Splits the text into runs of ASCII (the figures) and of other characters
// (the labels and their wide spaces).
void TotalsBar::lay_out()
{
    pieces_.clear();
    text_width_ = 0;
    for (qsizetype start = 0; start < text_.size();) {
        const bool ascii = is_ascii(text_[start]);
        qsizetype end = start + 1;
        while (end < text_.size() && is_ascii(text_[end]) == ascii)
            ++end;
        Piece piece;
        piece.text = text_.mid(start, end - start);
        piece.figure = ascii;
        piece.x = text_width_;
        if (ascii) {
            for (QChar c : std::as_const(piece.text))
                piece.width += stamp(QString(c)).width;
        } else {
            piece.width = stamp(piece.text).width;
        }
        text_width_ += piece.width;
        pieces_.push_back(std::move(piece));
        start = end;
    }
}

void TotalsBar::set_text_font(const QFont& font)
{
    QFont smaller = font;
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(std::max<double>(MIN_POINT_SIZE, font.pointSizeF() * FONT_SCALE));
    setFont(smaller);
}

void TotalsBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        stamps_.clear();
        lay_out();
        updateGeometry();
        update_tooltip();
        update();
    }
}

QSize TotalsBar::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {static_cast<int>(std::ceil(text_width_)) + 2 * HORIZONTAL_MARGIN, metrics.height() + 2 * VERTICAL_MARGIN};
}

QSize TotalsBar::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TotalsBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // A window moved to a screen of another scale paints at that screen's
    // ratio, and a rendering into an image at the image's; stamps of another
    // ratio would show blurred or blocky. The painter's scale is the ratio of
    // the pixels it fills, also in the paint that follows a move at once,
    // while the widget may already tell the new screen's.
    const QTransform to_device = painter.deviceTransform();
    const qreal ratio = std::hypot(to_device.m11(), to_device.m12());
    if (ratio != stamp_ratio_) {
        stamps_.clear();
        stamp_ratio_ = ratio;
    }
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().color(QPalette::Window));
    painter.fillRect(0, 0, width(), 1, palette().color(QPalette::Mid));
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = rect().adjusted(HORIZONTAL_MARGIN, 1, -HORIZONTAL_MARGIN, 0);
    const QFontMetricsF metrics(font());
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    for (const Piece& piece : pieces_) {
        const qreal x = area.left() + piece.x;
        if (piece.x + piece.width > area.width()) {
            // The first piece that does not fit ends the text with "…".
            const QString shown = fontMetrics().elidedText(piece.text, Qt::ElideRight,
                                                           static_cast<int>(area.width() - piece.x));
            painter.drawText(QPointF(x, baseline), shown.isEmpty() ? QStringLiteral("\u2026") : shown);
            break;
        }
        if (!piece_rect(piece).intersects(dirty))
            continue;
        if (!piece.figure) {
            const Stamp& label = stamp(piece.text);
            painter.drawImage(QPointF(x - 1, baseline - label.ascent), label.image);
            continue;
        }
        qreal at = x;
        for (QChar c : piece.text) {
            const Stamp& character = stamp(QString(c));
            painter.drawImage(QPointF(at - 1, baseline - character.ascent), character.image);
            at += character.width;
        }
    }
}

void TotalsBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update_tooltip();
}

void TotalsBar::set_note(const QString& note)
{
    if (note == note_)
        return;
    note_ = note;
    update_tooltip();
}

// The whole text shows in the tooltip only when the bar cuts it short; the
// note always does.
void TotalsBar::update_tooltip()
{
    const int room = width() - 2 * HORIZONTAL_MARGIN;
    QStringList parts;
    if (text_width_ > room)
        parts.append(text_);
    if (!note_.isEmpty())
        parts.append(note_);
    setToolTip(parts.join(u'\n'));
}

}  // namespace quillix
