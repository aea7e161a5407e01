#pragma once

// Hand-written because Qt's base64 decoder accepts a last group cut short
// without its padding, which the settings and recovery files must refuse.

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace quillix {

// RFC 4648 base64, standard alphabet, read leniently: ASCII characters
// outside the alphabet are skipped and decoding stops at the padding. A
// character outside ASCII, or a last group cut short without its padding,
// gives no result; it carries no reason, as both files drop such text
// without a word.
[[nodiscard]] std::optional<QByteArray> decode_base64(QStringView text);

// A text kept in a file as the base64 of its UTF-8 bytes, read back strictly:
// no replacement characters, and a byte order mark at its start is part of
// the text. Nullopt when either decoding fails.
[[nodiscard]] std::optional<QString> decode_stored_text(QStringView base64);

}  // namespace quillix
