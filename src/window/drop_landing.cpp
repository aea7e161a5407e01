#include "window/drop_landing.h"

#include "sheet/pass_writer.h"
#include "live/drop_rules.h"
#include "ui/text_area.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillix {

DropLanding::DropLanding(TextArea& area, PassWriter& writer, Steps steps)
    : area_(area), writer_(writer), steps_(std::move(steps))
{
}

bool DropLanding::land(const TextDrop& drop)
{
    QTextDocument* document = area_.document();
    const QTextBlock target = document->findBlock(drop.position);
    if (!target.isValid())
        return false;
    LinePassOptions options = steps_.options();
    options.auto_copy_result = false;
    if (!drop_lands(target.text(), drop.position - target.position(), drop.text, options))
        return false;

    QTextCursor at(document);
    at.setPosition(drop.position);
    writer_.type(at, drop.text);
    area_.setTextCursor(at);
    area_.ensureCursorVisible();
    if (drop.text.contains(u'\n'))
        steps_.calculate_lines(at.position() - static_cast<int>(drop.text.size()), at.position());
    else
        steps_.run_pass();

    if (drop.moved.isNull())
        return true;
    QTextCursor moved = drop.moved;
    writer_.type(moved, QString());
    // The line the text left follows the removal, as after a Delete there;
    // when it is the drop's own line, its pass runs again on what is left.
    if (moved.block() == area_.textCursor().block())
        steps_.run_pass();
    else
        pass_line_of(moved);
    return true;
}

// A pass over the line of `place` with the cursor there, its result left off
// the clipboard; the text area's cursor stays on its characters.
void DropLanding::pass_line_of(const QTextCursor& place)
{
    const QTextBlock block = place.block();
    const QString line = block.text();
    if (line.isEmpty())
        return;
    LinePassOptions options = steps_.options();
    options.auto_copy_result = false;
    const auto pass = changing_line_pass(line, place.position() - block.position(), options);
    if (!pass)
        return;
    writer_.write_lines([&](const PassWriter::LineWrite& write) { write(block, line, pass->line, -1); });
}

}  // namespace quillix
