/*
 * Finds how much text the stored files can carry by building both files for a one-letter probe and
 * subtracting, and counts a string's UTF-8 size without converting it.
 */
#include "store/stored_text_capacity.h"

#include "store/recovery_file.h"
#include "store/settings_file.h"
#include "store/stored_file.h"

#include <QDateTime>

#include <algorithm>

namespace quillix {

qint64 stored_text_capacity(const AppOptions& options)
{
    // Measured on the files as written for a one-letter text, whose base64
    // is one group of four characters.
    const QString probe = QStringLiteral("x");
    constexpr qint64 PROBE_BASE64 = 4;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 settings_rest = qint64(settings_file_bytes(options, probe, now).size()) - PROBE_BASE64;
    const qint64 recovery_rest = qint64(recovery_file_bytes(probe, now).size()) - PROBE_BASE64;
    // Whichever file holds more besides the text sets the room left for base64. Dividing by 4
    // drops any part group, and each group of four carries three bytes: a room of 1002 gives 250
    // groups, so 750 bytes.
    const qint64 base64 = MAX_STORED_FILE_BYTES - std::max(settings_rest, recovery_rest);
    return base64 / 4 * 3;
}

qint64 utf8_size(QStringView text)
{
    qint64 bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

}  // namespace quillix
