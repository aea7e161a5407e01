// The tags of a line written as one letter per UTF-16 unit, so the tests of
// the scan and of a coloured document compare readable text: d digit,
// o operator, r result, '.' ordinary.

#pragma once

#include "live/color_scan.h"

#include <QString>

namespace quillix::testing {

inline QChar letter_of(ColorTag tag)
{
    switch (tag) {
    case ColorTag::Digit:
        return u'd';
    case ColorTag::Operator:
        return u'o';
    case ColorTag::Result:
        return u'r';
    }
    return u'?';
}

inline QString scanned(const QString& line)
{
    QString letters(line.size(), u'.');
    for (const TagRange& run : scan_color_tags(line))
        letters.replace(run.start, run.length, QString(run.length, letter_of(run.tag)));
    return letters;
}

}  // namespace quillix::testing
