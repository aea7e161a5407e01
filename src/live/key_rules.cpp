#include "live/key_rules.h"

#include <algorithm>
#include <array>

namespace quillix {

namespace {

// Moving the cursor or pressing a modifier changes no text, and a pass on
// the line the cursor just moved into would rewrite results the user is
// merely looking at.
const std::array<QStringView, 15> NO_PASS_KEYS = {
    u"Left",  u"Right", u"Up",        u"Down", u"Shift_L", u"Shift_R", u"Control_L", u"Control_R",
    u"Alt_L", u"Alt_R", u"Caps_Lock", u"Home", u"End",     u"Prior",   u"Next",
};

}  // namespace

bool key_release_runs_pass(QStringView key_name)
{
    return std::find(NO_PASS_KEYS.begin(), NO_PASS_KEYS.end(), key_name) == NO_PASS_KEYS.end();
}

}  // namespace quillix
