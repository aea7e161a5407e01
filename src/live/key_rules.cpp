#include "live/key_rules.h"

#include <Qt>

#include <algorithm>
#include <array>

namespace quillix {

namespace {

// Moving the cursor or pressing a modifier changes no text, and a pass on
// the line the cursor just moved into would rewrite results the user is
// merely looking at. Left and right modifiers share one key code.
constexpr std::array<int, 13> NO_PASS_KEYS = {
    Qt::Key_Left,    Qt::Key_Right, Qt::Key_Up,    Qt::Key_Down,   Qt::Key_Shift,  Qt::Key_Control, Qt::Key_Alt,
    Qt::Key_AltGr,   Qt::Key_CapsLock, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown,
};

}  // namespace

bool key_release_runs_pass(int qt_key)
{
    return std::find(NO_PASS_KEYS.begin(), NO_PASS_KEYS.end(), qt_key) == NO_PASS_KEYS.end();
}

}  // namespace quillix
