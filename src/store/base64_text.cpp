/*
 * Decodes base64 by hand, each four 6-bit values giving three bytes, then reads those bytes as
 * UTF-8; decode_stored_text runs both steps and gives nullopt when either fails, so a cut-short
 * group or invalid UTF-8 yields no text.
 */
#include "store/base64_text.h"

#include <QStringDecoder>

namespace quillix {

std::optional<QByteArray> decode_base64(QStringView text)
{
    // Maps one alphabet character to its 6-bit value, and anything else to -1, which the loop
    // skips.
    auto sextet = [](char16_t c) -> int {
        if (c >= u'A' && c <= u'Z')
            return c - u'A';
        if (c >= u'a' && c <= u'z')
            return c - u'a' + 26;
        if (c >= u'0' && c <= u'9')
            return c - u'0' + 52;
        if (c == u'+')
            return 62;
        if (c == u'/')
            return 63;
        return -1;
    };
    // Checked first: the padding may end decoding before the text does.
    for (const QChar ch : text) {
        if (ch.unicode() > 0x7f)
            return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    int quad_pos = 0;
    int pads = 0;
    unsigned left = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // With "QQ==", quad_pos is 2 at the first '=' and pads becomes 1, so 3 < 4 goes on; the
        // second '=' makes 4 and returns the one byte.
        if (c == u'=') {
            // Padding only counts after two or three characters of a group;
            // once the group is complete the data ends.
            if (quad_pos >= 2 && quad_pos + ++pads >= 4)
                return bytes;
            continue;
        }
        const int v = sextet(c);
        if (v < 0)
            continue;
        // A '=' followed by more data does not count toward a later group's padding.
        pads = 0;
        switch (quad_pos) {
        case 0:
            left = unsigned(v);
            break;
        case 1:
            bytes.append(char((left << 2) | (unsigned(v) >> 4)));
            left = unsigned(v) & 0x0f;
            break;
        case 2:
            bytes.append(char((left << 4) | (unsigned(v) >> 2)));
            left = unsigned(v) & 0x03;
            break;
        case 3:
            bytes.append(char((left << 6) | unsigned(v)));
            left = 0;
            break;
        }
        quad_pos = (quad_pos + 1) % 4;
    }
    if (quad_pos != 0)
        return std::nullopt;
    return bytes;
}

std::optional<QString> decode_stored_text(QStringView base64)
{
    const std::optional<QByteArray> utf8 = decode_base64(base64);
    if (!utf8)
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(*utf8);
    // Invalid UTF-8 is caught here rather than kept as replacement characters.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}  // namespace quillix
