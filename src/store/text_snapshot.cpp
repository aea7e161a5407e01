/*
 * Holds either one whole string or runs of lines with a revision. Whether `revision_` is set
 * chooses which form each method reads: text() joins the runs, part() cuts out a span of lines and
 * columns, and same_text() compares by revision where both snapshots have one.
 */
#include "store/text_snapshot.h"

#include <algorithm>

namespace quillix {

TextSnapshot::TextSnapshot(QString text) : text_(std::move(text)) { }

TextSnapshot::TextSnapshot(Lines lines, quint64 revision) : lines_(std::move(lines)), revision_(revision) { }

QString TextSnapshot::text() const
{
    // No revision means the snapshot was built from a string or by default; a default one gives an
    // empty string.
    if (!revision_)
        return text_;
    qsizetype size = 0;
    qsizetype count = 0;
    for (const QList<QString>& run : lines_) {
        for (const QString& line : run)
            size += line.size();
        count += run.size();
    }
    QString text;
    // One "\n" goes between each pair of lines; the max keeps the count at zero when there are no
    // lines.
    text.reserve(size + std::max<qsizetype>(count - 1, 0));
    bool first = true;
    for (const QList<QString>& run : lines_) {
        for (const QString& line : run) {
            if (!first)
                text += u'\n';
            first = false;
            text += line;
        }
    }
    return text;
}

QString TextSnapshot::part(int first_line, int first_column, int last_line, int last_column) const
{
    QList<QString> lines;
    if (!revision_) {
        lines = text_.split(u'\n');
    } else {
        // Runs wholly above the first line are skipped whole.
        int line = 0;
        for (const QList<QString>& run : lines_) {
            if (line + run.size() > first_line && line <= last_line) {
                const qsizetype from = std::max<qsizetype>(first_line - line, 0);
                const qsizetype to = std::min<qsizetype>(last_line - line + 1, run.size());
                lines.append(run.mid(from, to - from));
            }
            line += static_cast<int>(run.size());
        }
        last_line -= first_line;
        first_line = 0;
    }
    // A range outside the text, or one given backwards, yields an empty string.
    if (first_line < 0 || last_line >= lines.size() || first_line > last_line)
        return {};
    if (first_line == last_line)
        return lines[first_line].mid(first_column, last_column - first_column);
    QString text = lines[first_line].mid(first_column);
    for (int line = first_line + 1; line < last_line; ++line) {
        text += u'\n';
        text += lines[line];
    }
    text += u'\n';
    text += lines[last_line].left(last_column);
    return text;
}

bool TextSnapshot::same_text(const TextSnapshot& other) const
{
    // Equal revisions mean equal text only because both snapshots come from the one source.
    if (revision_ && other.revision_)
        return *revision_ == *other.revision_;
    return text() == other.text();
}

}  // namespace quillix
