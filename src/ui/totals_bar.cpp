#include "ui/totals_bar.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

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

}  // namespace

TotalsBar::TotalsBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TotalsBar::set_text(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update_tooltip();
    update();
}

void TotalsBar::set_text_font(const QFont& font)
{
    QFont smaller = font;
    if (font.pointSizeF() > 0)
        smaller.setPointSizeF(std::max<double>(MIN_POINT_SIZE, font.pointSizeF() * FONT_SCALE));
    setFont(smaller);
    updateGeometry();
    update_tooltip();
}

QSize TotalsBar::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_) + 2 * HORIZONTAL_MARGIN, metrics.height() + 2 * VERTICAL_MARGIN};
}

QSize TotalsBar::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TotalsBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = rect().adjusted(HORIZONTAL_MARGIN, 1, -HORIZONTAL_MARGIN, 0);
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void TotalsBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update_tooltip();
}

// The whole text shows in the tooltip only when the bar cuts it short.
void TotalsBar::update_tooltip()
{
    const int room = width() - 2 * HORIZONTAL_MARGIN;
    setToolTip(fontMetrics().horizontalAdvance(text_) > room ? text_ : QString());
}

}  // namespace quillix
