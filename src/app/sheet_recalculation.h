#pragma once

// Brings every result of the text in line with the options after they
// changed, so a sheet never mixes two formats.

#include "app/pass_writer.h"
#include "live/line_pass.h"

#include <QObject>
#include <QTextCursor>

#include <functional>
#include <utility>

class QPlainTextEdit;
class QTextBlock;

namespace quillix {

// Each line holding a result is recomputed as a pass with the cursor
// directly behind its first "=" would, with the clipboard left alone. The
// lines on screen go first, then the rest from the top, in slices that hold
// the event loop for SLICE_MS at most: the first slice runs at once, the
// others in idle time, so a sheet of heavy lines never freezes the window.
// A line that the user's own pass has handled meanwhile is left as that
// pass made it.
class SheetRecalculation : public QObject {
    Q_OBJECT

public:
    static constexpr int SLICE_MS = 5;

    // `visible_range` names the document positions on screen; the lines are
    // written and coloured through `writer`.
    SheetRecalculation(QPlainTextEdit* area, PassWriter& writer, std::function<std::pair<int, int>()> visible_range,
                       QObject* parent = nullptr);

    // Starts over with `options`; an unfinished earlier run is dropped.
    void start(const LinePassOptions& options);
    // Drops the run under way.
    void stop();
    // The user's own pass has brought `block` up to date.
    void mark_handled(QTextBlock block) const;
    [[nodiscard]] bool is_running() const { return !next_.isNull(); }

private:
    void recompute(QTextBlock block, const PassWriter::LineWrite& write) const;
    void run_slice();
    void schedule_slice();

    QPlainTextEdit* area_;
    PassWriter& writer_;
    std::function<std::pair<int, int>()> visible_range_;
    LinePassOptions options_;
    // Lines done in this run carry it as their block user state.
    int run_id_ = 0;
    // Where the walk goes on, and the last line on screen when the run
    // started, until the walk has passed it; null when no walk is under way.
    // Cursors keep their places while the user edits in front of them.
    QTextCursor next_;
    QTextCursor visible_end_;
    bool slice_scheduled_ = false;
};

}  // namespace quillix
