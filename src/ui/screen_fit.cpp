#include "ui/screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quillix {

namespace {

// A dialog not shown yet is on the primary screen as far as Qt knows; it
// will open over its parent.
QScreen* screen_of(const QWidget& window)
{
    const QWidget* parent = window.parentWidget();
    return parent && !window.isVisible() ? parent->window()->screen() : window.screen();
}

// The frame the window manager will put around `window`. Before the window
// is shown only the window manager knows it; the style's idea of a title bar
// and its edges stands in until then.
QMargins frame_of(const QWidget& window)
{
    if (const QWindow* handle = window.windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    const QStyle* style = window.style();
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    const int edge = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return {edge, title + edge, edge, edge};
}

QSize fitted(const QWidget& window, const QSize& wanted)
{
    const QScreen* screen = screen_of(window);
    return screen ? size_within(wanted, screen->availableGeometry(), frame_of(window)) : wanted;
}

void apply_size(QWidget& window, const QSize& wanted, WindowSizing sizing)
{
    const QSize size = fitted(window, wanted);
    if (sizing == WindowSizing::Fixed)
        window.setFixedSize(size);
    else
        window.resize(size);
}

// Sizes the window again once the window manager has told its frame. It
// does so after the window is mapped; on X11 the frame is known by the time
// the window is first activated, not yet at the move that maps it. It also
// keeps the window within the screen it is moved to, which may have a
// smaller area or a larger scale: a resizable window then only shrinks where
// it would reach past that screen.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget& window, const QSize& wanted, WindowSizing sizing)
        : QObject(&window), window_(&window), wanted_(wanted), sizing_(sizing)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != window_ || (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize &&
                                   type != QEvent::WindowActivate))
            return false;
        QWindow* handle = window_->windowHandle();
        if (!handle || handle->frameMargins().isNull())
            return false;
        window_->removeEventFilter(this);
        apply_size(*window_, wanted_, sizing_);
        connect(handle, &QWindow::screenChanged, this, &FrameWatch::fit_to_new_screen);
        return false;
    }

private:
    void fit_to_new_screen()
    {
        if (sizing_ == WindowSizing::Fixed)
            apply_size(*window_, wanted_, sizing_);
        else if (const QSize size = fitted(*window_, window_->size()); size != window_->size())
            window_->resize(size);
    }

    QWidget* window_;
    QSize wanted_;
    WindowSizing sizing_;
};

}  // namespace

QSize size_within(const QSize& wanted, const QRect& available, const QMargins& frame)
{
    if (available.isEmpty())
        return wanted;
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    return {std::clamp(wanted.width(), 1, std::max(width, 1)), std::clamp(wanted.height(), 1, std::max(height, 1))};
}

QSize room_on_screen(const QWidget& window)
{
    return fitted(window, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void fit_to_screen(QWidget& window, const QSize& wanted, WindowSizing sizing)
{
    apply_size(window, wanted, sizing);
    new FrameWatch(window, wanted, sizing);
}

}  // namespace quillix
