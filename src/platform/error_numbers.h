#pragma once

// The error numbers the platform's file operations give are the C library's
// (errno) on every system, so that the words for them are chosen in one
// place: Windows' own error codes are told in them. A few have no errno of
// their own on every system; they are named here.

#include <cerrno>

namespace quillix {

// The user's disk quota is used up. Windows' C library has no EDQUOT, so the
// code its quota error is told in is one that C library leaves unused.
#ifdef EDQUOT
inline constexpr int QUOTA_EXCEEDED_ERROR = EDQUOT;
#else
inline constexpr int QUOTA_EXCEEDED_ERROR = 160;
#endif

}  // namespace quillix
