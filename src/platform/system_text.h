#pragma once

// The conventions of the system's text files: how lines end, and what the
// system's own encoding is called.

#include <QString>

namespace quillix {

// The line end of the system's text files, with which the files Quillix
// writes end their lines.
[[nodiscard]] QString native_line_end();

// What the system encoding stands for, in the user's words: Qt's converter
// for it only calls itself "Locale".
[[nodiscard]] QString system_encoding_name();

}  // namespace quillix
