#pragma once

// Which key releases run the line processor.

namespace quillix {

// False for the navigation and modifier keys (Qt::Key) whose release must
// leave the line alone (arrows, Shift, Control, Alt, Caps Lock, Home, End,
// Page Up and Down); every other key, whether or not it changed the text,
// runs a pass.
[[nodiscard]] bool key_release_runs_pass(int qt_key);

}  // namespace quillix
