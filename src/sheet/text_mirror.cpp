#include "sheet/text_mirror.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace quillix {

namespace {

// Lines a run holds; a run that grows past twice this is split.
constexpr qsizetype RUN_LINES = 512;

}  // namespace

TextMirror::TextMirror(QTextDocument* document, QObject* parent) : QObject(parent), document_(document)
{
    forget_all();
}

void TextMirror::set_change_listener(std::function<void(const LinesChange& change)> listener)
{
    listener_ = std::move(listener);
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

QList<QString> TextMirror::lines(int first, int count) const
{
    QList<QString> taken;
    taken.reserve(count);
    auto [run, offset] = locate(first);
    for (int i = 0; i < count; ++i, ++offset) {
        while (offset >= runs_[run].size()) {
            offset -= runs_[run].size();
            ++run;
        }
        taken.append(runs_[run][offset]);
    }
    return taken;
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
        change.old_lines = lines(0, line_count_);
    runs_.clear();
    line_count_ = 0;
    ++revision_;
    if (document_)
        change.new_lines = read_lines(0, document_->blockCount());
    replace_lines(0, 0, change.new_lines);
    if (listener_)
        listener_(change);
}

// Lines `first` to `first + old_count - 1` give way to `new_lines`. Only the
// difference in lines moves others, and only within a run: a key typed on a
// line moves none.
void TextMirror::replace_lines(int first, int old_count, const QList<QString>& new_lines)
{
    const int new_count = static_cast<int>(new_lines.size());
    const int kept = std::min(old_count, new_count);
    if (kept > 0) {
        auto [run, offset] = locate(first);
        for (int i = 0; i < kept; ++i, ++offset) {
            while (offset >= runs_[run].size()) {
                offset -= runs_[run].size();
                ++run;
            }
            runs_[run][offset] = new_lines[i];
        }
    }
    for (int left = old_count - kept; left > 0;) {
        const auto [run, offset] = locate(first + kept);
        const qsizetype taken = std::min<qsizetype>(left, runs_[run].size() - offset);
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
        target.insert(offset, new_count - kept, QString());
        std::copy(new_lines.begin() + kept, new_lines.end(), target.begin() + offset);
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
    }
    line_count_ += new_count - old_count;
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
    LinesChange change{first, lines(first, old_last - first + 1), read_lines(first, last - first + 1)};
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
    replace_lines(change.first, static_cast<int>(change.old_lines.size()), change.new_lines);
    if (listener_)
        listener_(change);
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
    // A notification this copy could not follow would show here; the
    // document itself is the truth then, and the copy starts over.
    if (!in_step()) {
        ++resynchronisations_;
        forget_all();
    }
    return TextSnapshot(runs_, revision_);
}

QString TextMirror::text()
{
    return snapshot().text();
}

}  // namespace quillix
