/*
 * Computes the edits that turn one line into another: a common start and end are trimmed first,
 * and when the part that differs holds the same number of "=" in both lines, each stretch between
 * them is trimmed again, so only the changed characters of each stretch become edits.
 */
#include "live/line_edits.h"

#include <algorithm>

namespace quillix {

namespace {

// The one edit that keeps the common start and end of both texts.
LineEdit trimmed_edit(QStringView old_text, QStringView text)
{
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(old_text.size(), text.size());
    while (prefix < shorter && old_text.at(prefix) == text.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    // Bounding the suffix by what the prefix left stops the two from overlapping: for «aa» and
    // «aaa» the prefix is 2 and the suffix 0, giving start 2, removed 0, inserted «a».
    while (suffix < shorter - prefix && old_text.at(old_text.size() - 1 - suffix) == text.at(text.size() - 1 - suffix))
        ++suffix;
    return {prefix, old_text.size() - prefix - suffix, text.mid(prefix, text.size() - prefix - suffix)};
}

}  // namespace

std::vector<LineEdit> line_edits(QStringView old_line, QStringView line)
{
    const LineEdit whole = trimmed_edit(old_line, line);
    if (whole.removed == 0 && whole.inserted.isEmpty())
        return {};
    const QStringView old_middle = old_line.mid(whole.start, whole.removed);
    const qsizetype equals_signs = old_middle.count(u'=');
    if (equals_signs == 0 || equals_signs != whole.inserted.count(u'='))
        return {whole};

    std::vector<LineEdit> edits;
    qsizetype old_from = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype old_to = old_middle.indexOf(u'=', old_from);
        const qsizetype to = whole.inserted.indexOf(u'=', from);
        // With equal "=" counts, both texts run out of "=" on the same pass through the loop.
        const qsizetype old_end = old_to < 0 ? old_middle.size() : old_to;
        const qsizetype end = to < 0 ? whole.inserted.size() : to;
        const LineEdit piece =
            trimmed_edit(old_middle.mid(old_from, old_end - old_from), whole.inserted.mid(from, end - from));
        if (piece.removed > 0 || !piece.inserted.isEmpty())
            edits.push_back({whole.start + old_from + piece.start, piece.removed, piece.inserted});
        if (old_to < 0)
            return edits;
        old_from = old_to + 1;
        from = to + 1;
    }
}

}  // namespace quillix
