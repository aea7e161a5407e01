#include "ui/notice_bar.h"

#include <QPalette>

namespace quillix {

namespace {

// The colours of a warning that does not alarm: dark text on pale amber.
const QColor BACKGROUND(0xFF, 0xF0, 0xC2);
const QColor FOREGROUND(0x5C, 0x3B, 0x00);
constexpr int MARGIN = 6;

}  // namespace

NoticeBar::NoticeBar(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    setMargin(MARGIN);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, BACKGROUND);
    colours.setColor(QPalette::WindowText, FOREGROUND);
    setPalette(colours);
    hide();
}

void NoticeBar::set_notice(const QString& text)
{
    setText(text);
    setVisible(!text.isEmpty());
}

}  // namespace quillix
