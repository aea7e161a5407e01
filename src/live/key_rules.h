#pragma once

// Which keys run the line processor, by the key names the window maps Qt's
// keys to ("Left", "Shift_L", "Prior", ...).

#include <QStringView>

namespace quillix {

// False for the navigation and modifier keys whose release must leave the
// line alone (arrows, Shift, Control, Alt, Caps Lock, Home, End, Page Up and
// Down); every other key, whether or not it changed the text, runs a pass.
[[nodiscard]] bool key_release_runs_pass(QStringView key_name);

}  // namespace quillix
