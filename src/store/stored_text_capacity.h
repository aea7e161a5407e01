#pragma once

// How much text the files that keep it can hold.

#include "store/app_options.h"

#include <QStringView>

namespace quillix {

// The largest text, in bytes of UTF-8, that the settings file and the
// recovery file both hold and read back: the size limit of a stored file,
// less what each file holds besides the text, of which the text's base64
// takes 4/3.
[[nodiscard]] qint64 stored_text_capacity(const AppOptions& options);

// The size of `text` in UTF-8, as the files store it; a lone half of a
// surrogate pair counts as the replacement character it is stored as.
[[nodiscard]] qint64 utf8_size(QStringView text);

}  // namespace quillix
