#pragma once

// The smallest replacements that turn one text of a line into another, as a
// pass's rewrite reaches the document.

#include <QStringView>

#include <vector>

namespace quillix {

// `removed` characters at `start` of the old line give way to `inserted`
// (a view into the new line).
struct LineEdit {
    qsizetype start;
    qsizetype removed;
    QStringView inserted;

    friend bool operator==(const LineEdit&, const LineEdit&) = default;
};

// The edits, left to right and not overlapping, that turn `old_line` into
// `line`; none when they are equal. A pass rewrites the results of a chain,
// which sit behind its "=": where the part that differs holds as many "=" in
// both lines, each stretch between two "=" is compared on its own, so the
// operators and operands between two rewritten results are left out of
// every edit and keep their colours. Otherwise one edit spans the part
// between the common start and the common end.
[[nodiscard]] std::vector<LineEdit> line_edits(QStringView old_line, QStringView line);

}  // namespace quillix
