#include "sheet/text_mirror.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace quillix {

TextMirror::TextMirror(QTextDocument* document, QObject* parent) : QObject(parent), document_(document)
{
    forget_all();
}

void TextMirror::set_change_listener(std::function<void(const LinesChange& change)> listener)
{
    listener_ = std::move(listener);
}

QList<QString> TextMirror::read_lines(int first, int count) const
{
    QList<QString> read;
    read.reserve(count);
    QTextBlock block = document_->findBlockByNumber(first);
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next())
        read.append(block.text());
    return read;
}

// Starts over from the document's own text. The listener hears of it as a
// change of every line, so whoever follows the lines starts over too.
void TextMirror::forget_all()
{
    LinesChange change;
    if (listener_)
        change.old_lines = lines_.lines(0, lines_.size());
    lines_.clear();
    ++revision_;
    if (document_)
        change.new_lines = read_lines(0, document_->blockCount());
    lines_.replace(0, 0, change.new_lines);
    if (listener_)
        listener_(change);
}

// Nothing in front of `position` changed, and everything behind the added
// text is the old text behind the removed one, so the lines between the two
// replace the old lines there, however many line breaks went or came.
void TextMirror::follow(int position, int added)
{
    if (!document_)
        return;
    ++revision_;
    const int count = document_->blockCount();
    const int end = std::clamp(position + added, 0, document_->characterCount() - 1);
    const int first = document_->findBlock(std::max(position, 0)).blockNumber();
    const int last = document_->findBlock(end).blockNumber();
    const int old_last = last - (count - lines_.size());
    if (first < 0 || last < first || old_last < first - 1 || old_last >= lines_.size()) {
        forget_all();
        return;
    }
    LinesChange change{first, lines_.lines(first, old_last - first + 1), read_lines(first, last - first + 1)};
    // The document reports a range that may reach into lines it left as
    // they were (a line's end, its colours): those are no part of the
    // change. A change keeps one line on each side at least, the line where
    // it happened.
    while (change.old_lines.size() > 1 && change.new_lines.size() > 1 &&
           change.old_lines.front() == change.new_lines.front()) {
        change.old_lines.removeFirst();
        change.new_lines.removeFirst();
        ++change.first;
    }
    while (change.old_lines.size() > 1 && change.new_lines.size() > 1 &&
           change.old_lines.back() == change.new_lines.back()) {
        change.old_lines.removeLast();
        change.new_lines.removeLast();
    }
    if (change.old_lines == change.new_lines)
        return;
    lines_.replace(change.first, static_cast<int>(change.old_lines.size()), change.new_lines);
    if (listener_)
        listener_(change);
}

bool TextMirror::in_step() const
{
    if (!document_ || lines_.size() != document_->blockCount())
        return false;
    qsizetype size = lines_.size() - 1;
    for (const QList<QString>& run : lines_.runs())
        for (const QString& line : run)
            size += line.size();
    return size == document_->characterCount() - 1;
}

TextSnapshot TextMirror::snapshot()
{
    if (!document_)
        return {};
    // A notification this copy could not follow would show here; the
    // document itself is the truth then, and the copy starts over.
    if (!in_step()) {
        ++resynchronisations_;
        forget_all();
    }
    return TextSnapshot(lines_.runs(), revision_);
}

QString TextMirror::text()
{
    return snapshot().text();
}

}  // namespace quillix
