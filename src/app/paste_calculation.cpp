/*
 * Calculates the lines of a paste. add clamps the pasted range, runs the lines on screen at once
 * through the writer, then queues a Paste whose two cursors follow later edits. schedule_slice
 * posts at most one zero-delay timer; run_slice works through the queue front first until SLICE_MS
 * has passed, keeps its place in the front paste's `next` cursor, and posts again while pastes
 * remain. stop empties the queue, so a timer already posted finds nothing to do.
 */
#include "app/paste_calculation.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace quillix {

PasteCalculation::PasteCalculation(QPlainTextEdit* area, PassWriter& writer,
                                   std::function<std::pair<int, int>()> visible_range,
                                   std::function<LinePassOptions()> options, QObject* parent)
    : QObject(parent), area_(area), writer_(writer), visible_range_(std::move(visible_range)),
      options_(std::move(options))
{
}

void PasteCalculation::calculate(const QTextBlock& block, const LinePassOptions& options,
                                 const PassWriter::LineWrite& write) const
{
    const QString line = block.text();
    if (!holds_operator_between_numbers(line))
        return;
    // The cursor sits at the end of the line, as if the line had just been typed.
    const LinePassResult pass = run_line_pass(line, static_cast<int>(line.size()), options);
    // Only a changed line is written, so a line whose result is already right costs no edit.
    if (pass.line != line)
        write(block, line, pass.line, pass.cursor);
}

void PasteCalculation::add(int first, int last)
{
    QTextDocument* document = area_->document();
    // characterCount counts the final paragraph separator, so `end` is the last valid position:
    // "ab" gives 3, so `end` is 2.
    const int end = document->characterCount() - 1;
    first = std::clamp(first, 0, end);
    last = std::clamp(last, first, end);

    // Cursors follow the edits below: a pass may shorten a line (a stale
    // result recomputed), and a position taken now would then be past the end.
    Paste paste{QTextCursor(document), QTextCursor(document)};
    // The start of the first pasted block, so a paste that begins mid-line still has its whole
    // first line calculated.
    paste.next.setPosition(document->findBlock(first).position());
    paste.last.setPosition(last);

    // The pasted lines on screen are calculated at once; going over them
    // again later finds nothing to change.
    const auto [visible_first, visible_last] = visible_range_();
    const int from = std::max(first, visible_first);
    const int to = std::min(last, visible_last);
    if (from <= to) {
        LinePassOptions options = options_();
        options.auto_copy_result = false;
        writer_.write_lines([&](const PassWriter::LineWrite& write) {
            QTextBlock block = document->findBlock(from);
            const QTextBlock last_block = document->findBlock(to);
            for (; block.isValid(); block = block.next()) {
                calculate(block, options, write);
                if (block == last_block)
                    break;
            }
        });
    }

    pastes_.push_back(paste);
    schedule_slice();
}

void PasteCalculation::stop()
{
    pastes_.clear();
}

void PasteCalculation::run_slice()
{
    if (pastes_.empty())
        return;
    QElapsedTimer timer;
    timer.start();
    LinePassOptions options = options_();
    options.auto_copy_result = false;
    writer_.write_lines([&](const PassWriter::LineWrite& write) {
        while (!pastes_.empty() && timer.elapsed() < SLICE_MS) {
            Paste& paste = pastes_.front();
            QTextBlock block = paste.next.block();
            const QTextBlock last_block = paste.last.block();
            // One line at least, however long it takes, so every slice gets on.
            bool done = false;
            do {
                calculate(block, options, write);
                // Also ends when the block lies past the last line, where the equality test alone
                // would never stop before the document's end.
                done = block == last_block || block.blockNumber() > last_block.blockNumber();
                block = block.next();
            } while (!done && block.isValid() && timer.elapsed() < SLICE_MS);
            // An invalid block means the document ended before the paste's last line; that paste
            // is finished too.
            if (done || !block.isValid())
                pastes_.pop_front();
            else
                paste.next.setPosition(block.position());
        }
    });
    if (!pastes_.empty())
        schedule_slice();
}

void PasteCalculation::schedule_slice()
{
    if (slice_scheduled_ || pastes_.empty())
        return;
    slice_scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before run_slice, so that run_slice can post the next slice.
        slice_scheduled_ = false;
        run_slice();
    });
}

}  // namespace quillix
