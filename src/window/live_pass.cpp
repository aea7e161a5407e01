#include "window/live_pass.h"

#include "window/options_controller.h"
#include "sheet/pass_writer.h"
#include "sheet/sheet_calculation.h"
#include "window/totals_upkeep.h"

#include "live/line_pass.h"
#include "ui/color_tags.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>

namespace quillix {

LivePass::LivePass(const Parts& parts, const AppOptions& options, bool& is_updating)
    : parts_(parts), options_(options), is_updating_(is_updating)
{
}

void LivePass::run(PassClipboard clipboard)
{
    is_updating_ = true;
    parts_.input->pass_ran();
    // However the pass ends, the text is recoloured and the guard cleared.
    const auto final_steps = qScopeGuard([this] {
        parts_.colours->apply_color_tags();
        is_updating_ = false;
        parts_.totals->refresh_with_the_pass();
    });

    const QTextCursor cursor = parts_.area->textCursor();
    const QTextBlock block = cursor.block();
    const QString line = block.text();
    if (line.isEmpty())
        return;
    parts_.calculation->mark_handled(block);
    const ResultFormat format = result_format_of(options_);
    const LinePassResult pass = run_line_pass(line, cursor.position() - block.position(),
                                              LinePassOptions{format, options_.auto_copy_result});
    parts_.writer->write_pass(block, line, pass);
    // Written straight away, without handling pending events: a key release
    // handled in the middle of a pass would otherwise be lost.
    if (pass.clipboard && clipboard == PassClipboard::CopyResult) {
        const ResultFormat copied = copy_format_of(options_);
        QGuiApplication::clipboard()->setText(copied == format ? *pass.clipboard
                                                               : format_result(*pass.clipboard_value, copied));
    }
}

}  // namespace quillix
