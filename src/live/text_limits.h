#pragma once

// How much text Quillix keeps, for the window and the command-line tool
// alike, so that neither takes in a text the other could not.

#include <QtGlobal>

namespace quillix {

// The largest file the window writes and reads back (the settings file and
// the recovery file): one limit both ways, so whatever is written is read
// back. A text of about 48 MB fits. The command-line tool refuses a line
// longer than this, since no window could keep it.
inline constexpr qint64 MAX_STORED_FILE_BYTES = 64LL * 1024 * 1024;

}  // namespace quillix
