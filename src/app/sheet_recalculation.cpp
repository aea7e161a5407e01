#include "app/sheet_recalculation.h"

#include "app/line_writer.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace quillix {

SheetRecalculation::SheetRecalculation(QPlainTextEdit* area, std::function<std::pair<int, int>()> visible_range,
                                       std::function<void()> after_writes, QObject* parent)
    : QObject(parent), area_(area), visible_range_(std::move(visible_range)), after_writes_(std::move(after_writes))
{
}

void SheetRecalculation::mark_handled(QTextBlock block) const
{
    if (is_running())
        block.setUserState(run_id_);
}

void SheetRecalculation::recompute(QTextBlock block, QTextCursor& kept) const
{
    if (block.userState() == run_id_)
        return;
    block.setUserState(run_id_);
    const QString line = block.text();
    const qsizetype first = line.indexOf(u'=');
    if (first < 0)
        return;
    bool has_result = false;
    for (qsizetype eq = first; eq >= 0 && !has_result; eq = line.indexOf(u'=', eq + 1))
        has_result = result_number_length(line, eq + 1) > 0;
    if (!has_result)
        return;
    const LinePassResult pass = run_line_pass(line, static_cast<int>(first) + 1, options_);
    if (pass.line != line)
        write_block_text(block, line, pass.line, &kept);
}

void SheetRecalculation::start(const LinePassOptions& options)
{
    options_ = options;
    options_.auto_copy_result = false;
    ++run_id_;
    QTextDocument* document = area_->document();
    QTextCursor kept = area_->textCursor();
    QTextCursor batch(document);
    batch.beginEditBlock();
    if (document->blockCount() <= SYNC_LINES) {
        next_ = QTextCursor();
        for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
            recompute(block, kept);
    } else {
        const auto [first, last] = visible_range_();
        const QTextBlock last_visible = document->findBlock(last);
        for (QTextBlock block = document->findBlock(first); block.isValid(); block = block.next()) {
            recompute(block, kept);
            if (block == last_visible)
                break;
        }
        next_ = QTextCursor(document);
        QTimer::singleShot(0, this, &SheetRecalculation::run_chunk);
    }
    batch.endEditBlock();
    keep_cursor(kept);
    after_writes_();
}

// Set only once the edit block has ended, and only when a write moved it:
// setting the cursor scrolls it into view.
void SheetRecalculation::keep_cursor(const QTextCursor& kept) const
{
    const QTextCursor cursor = area_->textCursor();
    if (kept.anchor() != cursor.anchor() || kept.position() != cursor.position())
        area_->setTextCursor(kept);
}

void SheetRecalculation::run_chunk()
{
    if (next_.isNull())
        return;
    QElapsedTimer timer;
    timer.start();
    QTextBlock block = next_.block();
    QTextCursor kept = area_->textCursor();
    QTextCursor batch(area_->document());
    batch.beginEditBlock();
    while (block.isValid() && timer.elapsed() < CHUNK_MS) {
        recompute(block, kept);
        block = block.next();
    }
    batch.endEditBlock();
    keep_cursor(kept);
    if (block.isValid()) {
        next_.setPosition(block.position());
        QTimer::singleShot(0, this, &SheetRecalculation::run_chunk);
    } else {
        next_ = QTextCursor();
    }
    after_writes_();
}

}  // namespace quillix
