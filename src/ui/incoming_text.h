#pragma once

// What pasted or dropped data puts into the text area: plain text only, with
// every character one that the text area shows as it is and the settings
// file stores and reads back.

#include <QString>

#include <optional>

class QMimeData;

namespace quillix {

// The plain text that `source` offers: its text, else the text of its HTML;
// nullopt for no data, data without text (an image, a list of files, a
// clipboard whose owner has gone) and text that comes to nothing once made
// safe by safe_plain_text().
[[nodiscard]] std::optional<QString> incoming_text(const QMimeData* source);

// `text` with every kind of line break (CR LF, CR, the Unicode line and
// paragraph separators) made an ordinary one, as a soft break would show two
// lines where the calculator sees one; NUL characters removed; and each half
// of a surrogate pair that stands alone replaced by U+FFFD, which UTF-8 can
// store, where the half itself cannot be saved.
[[nodiscard]] QString safe_plain_text(QString text);

}  // namespace quillix
