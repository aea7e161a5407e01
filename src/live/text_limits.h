#pragma once

// How much text Quillix keeps, for the window and the command-line tool
// alike, so that neither takes in a text the other could not.

#include <QtGlobal>

namespace quillix {

// The largest file the window writes and reads back (the settings file and
// the recovery file): one limit both ways, so whatever is written is read
// back.
inline constexpr qint64 MAX_STORED_FILE_BYTES = 64LL * 1024 * 1024;

// The text is stored as base64, four bytes for every three: no text of more
// UTF-8 bytes than this can be kept (the window's exact bound is a little
// lower, the rest of the file taking its share). The command-line tool
// refuses a longer line, since no window could keep it.
inline constexpr qint64 MAX_TEXT_BYTES = MAX_STORED_FILE_BYTES / 4 * 3;

}  // namespace quillix
