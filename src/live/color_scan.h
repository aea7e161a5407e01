#pragma once

// Which characters of a line show in a tag colour: numbers, operators and
// the result number behind each "=". No pattern reaches across a line
// break, so each line is scanned on its own.

#include <QStringView>

#include <cstdint>
#include <vector>

namespace quillix {

// Ordered by priority: where tags overlap, the later one shows.
enum class ColorTag : std::uint8_t { Digit, Operator, Result };

struct TagRange {
    qsizetype start;  // UTF-16 column in the line
    qsizetype length;
    ColorTag tag;

    friend bool operator==(const TagRange&, const TagRange&) = default;
};

// The runs of one line that show in a tag's colour: for each character the
// highest-ranking of the tags it gets from the operator, number and result
// scans. Runs are ordered, disjoint and never two adjacent with the same
// tag; the characters between them show the ordinary colour.
[[nodiscard]] std::vector<TagRange> scan_color_tags(QStringView line);

}  // namespace quillix
