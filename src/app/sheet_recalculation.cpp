/*
 * Options are applied to the whole text in slices. start copies the options with auto_copy_result
 * cleared, stamps a new run id and sets two cursors from the on-screen range before running the
 * first slice. Each slice walks blocks inside one writer_.write_lines call, and recompute skips
 * any block already stamped with the current run id. Later slices come from a zero-delay timer.
 * stop and the end of the walk both null next_, which is what is_running checks.
 */
#include "app/sheet_recalculation.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace quillix {

SheetRecalculation::SheetRecalculation(QPlainTextEdit* area, PassWriter& writer,
                                       std::function<std::pair<int, int>()> visible_range, QObject* parent)
    : QObject(parent), area_(area), writer_(writer), visible_range_(std::move(visible_range))
{
}

void SheetRecalculation::mark_handled(QTextBlock block) const
{
    // Outside a run the stamp is skipped. The next start bumps run_id_, so such a stamp would be
    // stale anyway.
    if (is_running())
        block.setUserState(run_id_);
}

void SheetRecalculation::recompute(QTextBlock block, const PassWriter::LineWrite& write) const
{
    // A block stamped with this run id is left alone: it was either done earlier in this run or
    // handled by the user's pass. This also covers the on-screen lines again when the walk
    // restarts from the top.
    if (block.userState() == run_id_)
        return;
    // The block is stamped before the checks, so a line without a result also counts as done for
    // this run.
    block.setUserState(run_id_);
    const QString line = block.text();
    const qsizetype first = line.indexOf(u'=');
    if (first < 0)
        return;
    bool has_result = false;
    // Any "=" may carry the result, not only the first. The loop stops at the first one followed
    // by a result number.
    for (qsizetype eq = first; eq >= 0 && !has_result; eq = line.indexOf(u'=', eq + 1))
        has_result = result_number_length(line, eq + 1) > 0;
    if (!has_result)
        return;
    // The pass runs with the cursor position one past the first "=".
    const LinePassResult pass = run_line_pass(line, static_cast<int>(first) + 1, options_);
    // Only a line the pass actually changed is written, so unchanged lines cost no document edit.
    if (pass.line != line)
        write(block, line, pass.line, -1);
}

void SheetRecalculation::start(const LinePassOptions& options)
{
    options_ = options;
    options_.auto_copy_result = false;
    // The new id makes every earlier stamp stale, so each line is due again without clearing any
    // block states.
    ++run_id_;
    QTextDocument* document = area_->document();
    const auto [first, last] = visible_range_();
    next_ = QTextCursor(document);
    next_.setPosition(first);
    visible_end_ = QTextCursor(document);
    visible_end_.setPosition(last);
    run_slice();
}

void SheetRecalculation::stop()
{
    next_ = QTextCursor();
    visible_end_ = QTextCursor();
}

void SheetRecalculation::run_slice()
{
    if (next_.isNull())
        return;
    QElapsedTimer timer;
    timer.start();
    QTextBlock block = next_.block();
    writer_.write_lines([&](const PassWriter::LineWrite& write) {
        // One line at least, however long it takes, so every slice gets on.
        do {
            recompute(block, write);
            // The block is compared with the one under visible_end_, which moves with edits in
            // front of it.
            if (!visible_end_.isNull() && block == visible_end_.block()) {
                // The lines on screen are done; the rest follow from the top.
                visible_end_ = QTextCursor();
                block = area_->document()->firstBlock();
            } else {
                block = block.next();
            }
        } while (block.isValid() && timer.elapsed() < SLICE_MS);
    });
    if (!block.isValid() && !visible_end_.isNull()) {
        // The last line on screen went meanwhile: on from the top.
        visible_end_ = QTextCursor();
        block = area_->document()->firstBlock();
    }
    // The position is kept in a cursor rather than a block number, so edits made before the next
    // slice move it along.
    if (block.isValid()) {
        next_.setPosition(block.position());
        schedule_slice();
    } else {
        next_ = QTextCursor();
    }
}

void SheetRecalculation::schedule_slice()
{
    // This guard keeps at most one timer pending, however often run_slice reschedules.
    if (slice_scheduled_)
        return;
    slice_scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        slice_scheduled_ = false;
        run_slice();
    });
}

}  // namespace quillix
