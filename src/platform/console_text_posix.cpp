#include "platform/console_text.h"

namespace quillix {

void use_utf8_standard_streams()
{
    // The streams carry bytes unchanged already, and terminals take UTF-8.
}

}  // namespace quillix
