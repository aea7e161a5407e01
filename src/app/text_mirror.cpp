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
constexpr int READ_SLICE_MS = 3;

// Lines a run holds; a run that grows past twice this is split.
constexpr qsizetype RUN_LINES = 512;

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

// The run holding `line`, and the line's place in it; a line one past the
// end is placed behind the last run's last line.
std::pair<qsizetype, qsizetype> TextMirror::locate(int line) const
{
    qsizetype offset = line;
    for (qsizetype run = 0; run < runs_.size(); ++run) {
        if (offset < runs_[run].size() || run == runs_.size() - 1)
            return {run, offset};
        offset -= runs_[run].size();
    }
    return {0, 0};
}

void TextMirror::forget_all()
{
    runs_.clear();
    line_count_ = 0;
    unread_ = 0;
    first_unread_ = 0;
    ++revision_;
    if (document_)
        replace_lines(0, 0, document_->blockCount());
    schedule_reading();
}

// Lines `first` to `first + old_count - 1` give way to `new_count` unread
// ones. Only the difference in lines moves others, and only within a run: a
// key typed on a line moves none.
void TextMirror::replace_lines(int first, int old_count, int new_count)
{
    const int kept = std::min(old_count, new_count);
    if (kept > 0) {
        auto [run, offset] = locate(first);
        for (int i = 0; i < kept; ++i, ++offset) {
            while (offset >= runs_[run].size()) {
                offset -= runs_[run].size();
                ++run;
            }
            QString& line = runs_[run][offset];
            if (!is_unread(line)) {
                line = UNREAD;
                ++unread_;
            }
        }
    }
    for (int left = old_count - kept; left > 0;) {
        const auto [run, offset] = locate(first + kept);
        const qsizetype taken = std::min<qsizetype>(left, runs_[run].size() - offset);
        for (qsizetype i = offset; i < offset + taken; ++i)
            unread_ -= is_unread(runs_[run][i]) ? 1 : 0;
        runs_[run].remove(offset, taken);
        if (runs_[run].isEmpty())
            runs_.removeAt(run);
        left -= static_cast<int>(taken);
    }
    if (new_count > kept) {
        if (runs_.isEmpty())
            runs_.append(QList<QString>());
        const auto [run, offset] = locate(first + kept);
        QList<QString>& target = runs_[run];
        target.insert(offset, new_count - kept, UNREAD);
        if (target.size() > 2 * RUN_LINES) {
            QList<QString> whole = std::move(runs_[run]);
            runs_.removeAt(run);
            QList<QList<QString>> pieces;
            for (qsizetype start = 0; start < whole.size(); start += RUN_LINES)
                pieces.append(whole.mid(start, RUN_LINES));
            runs_.insert(run, pieces.size(), QList<QString>());
            for (qsizetype i = 0; i < pieces.size(); ++i)
                runs_[run + i] = std::move(pieces[i]);
        }
        unread_ += new_count - kept;
    }
    line_count_ += new_count - old_count;
    first_unread_ = std::min(first_unread_, first);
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
    const int old_last = last - (count - line_count_);
    if (first < 0 || last < first || old_last < first - 1 || old_last >= line_count_) {
        forget_all();
        return;
    }
    replace_lines(first, old_last - first + 1, last - first + 1);
    if (last - first < LINES_READ_AT_ONCE)
        read_lines(first, last);
    else
        schedule_reading();
}

void TextMirror::read_lines(int first, int last)
{
    if (unread_ == 0 || first > last)
        return;
    auto [run, offset] = locate(first);
    QTextBlock block = document_->findBlockByNumber(first);
    for (int line = first; line <= last && block.isValid(); ++line, ++offset, block = block.next()) {
        while (offset >= runs_[run].size()) {
            offset -= runs_[run].size();
            ++run;
        }
        if (is_unread(runs_[run][offset])) {
            runs_[run][offset] = block.text();
            --unread_;
        }
    }
}

void TextMirror::read_all()
{
    if (unread_ > 0)
        read_lines(first_unread_, line_count_ - 1);
    first_unread_ = line_count_;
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
    if (!document_ || unread_ == 0 || first_unread_ >= line_count_)
        return;
    QElapsedTimer timer;
    timer.start();
    auto [run, offset] = locate(first_unread_);
    QTextBlock block = document_->findBlockByNumber(first_unread_);
    while (unread_ > 0 && block.isValid() && timer.elapsed() < READ_SLICE_MS) {
        while (offset >= runs_[run].size()) {
            offset -= runs_[run].size();
            ++run;
        }
        if (is_unread(runs_[run][offset])) {
            runs_[run][offset] = block.text();
            --unread_;
        }
        ++first_unread_;
        ++offset;
        block = block.next();
    }
    schedule_reading();
}

bool TextMirror::in_step() const
{
    if (!document_ || line_count_ != document_->blockCount())
        return false;
    qsizetype size = line_count_ - 1;
    for (const QList<QString>& run : runs_)
        for (const QString& line : run)
            size += line.size();
    return size == document_->characterCount() - 1;
}

TextSnapshot TextMirror::snapshot()
{
    if (!document_)
        return {};
    read_all();
    // A notification this copy could not follow would show here; the
    // document itself is the truth then, and the copy starts over.
    if (!in_step()) {
        ++resynchronisations_;
        forget_all();
        read_all();
    }
    return TextSnapshot(runs_, revision_);
}

QString TextMirror::text()
{
    return snapshot().text();
}

}  // namespace quillix
