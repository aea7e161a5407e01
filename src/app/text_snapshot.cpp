/*
 * Holds a document's text either as one string or as runs of lines with a revision; text() joins
 * the runs on demand, and same_text() compares revisions when both sides carry one and otherwise
 * compares joined text.
 */
#include "app/text_snapshot.h"

namespace quillix {

TextSnapshot::TextSnapshot(QString text) : text_(std::move(text)) { }

TextSnapshot::TextSnapshot(Lines lines, quint64 revision) : lines_(std::move(lines)), revision_(revision) { }

QString TextSnapshot::text() const
{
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
    // Reserves every character plus one "\n" between each pair of lines, and nothing extra for
    // zero lines.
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

bool TextSnapshot::same_text(const TextSnapshot& other) const
{
    if (revision_ && other.revision_)
        return *revision_ == *other.revision_;
    return text() == other.text();
}

}  // namespace quillix
