// How the fuzzers print the text they fed in when a check fails.

#pragma once

#include <QString>

#include <cstdio>
#include <string>

namespace quillix::fuzzing {

// The text with every character outside printable ASCII (and the backslash)
// as \uXXXX, so that a report shows exactly what was fed in.
inline std::string escaped(const QString& text)
{
    std::string out;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\\') {
            out += static_cast<char>(c.unicode());
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c.unicode());
            out += code;
        }
    }
    return out;
}

}  // namespace quillix::fuzzing
