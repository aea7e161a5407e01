#pragma once

// Windows kept within the room their screen gives windows. Their sizes are
// pixels chosen for a screen at scale 1: at a scale factor of 2 on a
// 1280×800 screen the 600×400 window alone is as tall as the screen, and
// with its title bar the totals along its bottom fall off the screen.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace quillix {

// `wanted`, made no wider and no taller than fits into `available` with
// `frame` around it (1×1 at least); `wanted` itself when `available` is
// empty.
[[nodiscard]] QSize size_within(const QSize& wanted, const QRect& available, const QMargins& frame);

// The largest size the top-level `window` can have on its screen (on its
// parent's, for a dialog), its frame (estimated until known) around it.
[[nodiscard]] QSize room_on_screen(const QWidget& window);

enum class WindowSizing { Resizable, Fixed };

// Sizes the top-level `window` to `wanted`, or less where the available area
// of its screen (of its parent's, for a dialog) is smaller, its frame
// included. Until the window manager tells the frame's size it is estimated;
// once it tells, the window is sized again by the real frame. Moved to
// another screen, the window shrinks where it would reach past that one. A
// Fixed window's size is fixed at the size it gets.
void fit_to_screen(QWidget& window, const QSize& wanted, WindowSizing sizing = WindowSizing::Resizable);

}  // namespace quillix
