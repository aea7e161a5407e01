#include "app/text_mirror.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace quillix {

namespace {

// A change of up to this many lines is read at once; a paste of more is read
// in idle time, in slices of READ_SLICE_MS.
constexpr int LINES_READ_AT_ONCE = 64;
constexpr int READ_SLICE_MS = 4;

// Marks a line not read yet by the address of its characters, which no line
// read from the document shares.
const QString UNREAD = QStringLiteral("\uFFFF");

bool is_unread(const QString& line)
{
    return line.constData() == UNREAD.constData();
}

}  // namespace

TextMirror::TextMirror(QTextDocument* document, QObject* parent) : QObject(parent), document_(document)
{
    forget_all();
}

void TextMirror::forget_all()
{
    const int count = document_ ? document_->blockCount() : 0;
    lines_ = QList<QString>(count, UNREAD);
    unread_ = count;
    first_unread_ = 0;
    schedule_reading();
}

// Nothing in front of `position` changed, and everything behind the added
// text is the old text behind the removed one, so the lines between the two
// replace the old lines there, however many line breaks went or came.
void TextMirror::follow(int position, int added)
{
    if (!document_)
        return;
    const int count = document_->blockCount();
    const int end = std::clamp(position + added, 0, document_->characterCount() - 1);
    const int first = document_->findBlock(std::max(position, 0)).blockNumber();
    const int last = document_->findBlock(end).blockNumber();
    const int old_last = last - (count - static_cast<int>(lines_.size()));
    if (first < 0 || last < first || old_last < first - 1 || old_last >= static_cast<int>(lines_.size())) {
        forget_all();
        return;
    }
    // Only the difference in lines moves the lines behind; a key typed on a
    // line moves none.
    const int old_lines = old_last - first + 1;
    const int new_lines = last - first + 1;
    for (int line = first; line < first + std::min(old_lines, new_lines); ++line)
        unread_ -= is_unread(lines_[line]) ? 1 : 0;
    if (new_lines > old_lines) {
        lines_.insert(first + old_lines, new_lines - old_lines, UNREAD);
    } else if (new_lines < old_lines) {
        for (int line = first + new_lines; line <= old_last; ++line)
            unread_ -= is_unread(lines_[line]) ? 1 : 0;
        lines_.remove(first + new_lines, old_lines - new_lines);
    }
    for (int line = first; line <= last; ++line)
        lines_[line] = UNREAD;
    unread_ += new_lines;
    first_unread_ = std::min(first_unread_, first);
    if (new_lines <= LINES_READ_AT_ONCE)
        read_lines(first, last);
    else
        schedule_reading();
}

void TextMirror::read_lines(int first, int last)
{
    QTextBlock block = document_->findBlockByNumber(first);
    for (int line = first; line <= last && block.isValid(); ++line, block = block.next()) {
        if (is_unread(lines_[line])) {
            lines_[line] = block.text();
            --unread_;
        }
    }
}

void TextMirror::schedule_reading()
{
    if (reading_scheduled_ || unread_ == 0)
        return;
    reading_scheduled_ = true;
    QTimer::singleShot(0, this, &TextMirror::read_some);
}

void TextMirror::read_some()
{
    reading_scheduled_ = false;
    if (!document_)
        return;
    QElapsedTimer timer;
    timer.start();
    QTextBlock block;
    const int count = static_cast<int>(lines_.size());
    while (unread_ > 0 && first_unread_ < count && timer.elapsed() < READ_SLICE_MS) {
        if (is_unread(lines_[first_unread_])) {
            if (!block.isValid() || block.blockNumber() != first_unread_)
                block = document_->findBlockByNumber(first_unread_);
            lines_[first_unread_] = block.text();
            --unread_;
        }
        ++first_unread_;
        block = block.isValid() ? block.next() : block;
    }
    schedule_reading();
}

QString TextMirror::text()
{
    if (!document_)
        return {};
    if (unread_ > 0)
        read_lines(first_unread_, static_cast<int>(lines_.size()) - 1);
    QString text = lines_.join(u'\n');
    // A notification this copy could not follow would show here; the
    // document itself is the truth then, and the copy starts over.
    if (text.size() != document_->characterCount() - 1 || static_cast<int>(lines_.size()) != document_->blockCount()) {
        text = document_->toRawText();
        text.replace(QChar::ParagraphSeparator, u'\n');
        forget_all();
        ++resynchronisations_;
    }
    return text;
}

}  // namespace quillix
