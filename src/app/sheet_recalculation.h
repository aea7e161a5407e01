#pragma once

// Brings every result of the text in line with the options after they
// changed, so a sheet never mixes two formats.

#include "live/line_pass.h"

#include <QObject>
#include <QTextCursor>

#include <functional>
#include <utility>

class QPlainTextEdit;
class QTextBlock;

namespace quillix {

// Each line holding a result is recomputed as a pass with the cursor
// directly behind its first "=" would, with the clipboard left alone. A
// text of up to SYNC_LINES lines is done at once; in a longer one the lines
// on screen go first and the rest follow in idle time, a chunk at a time,
// each chunk holding the event loop for CHUNK_MS at most. A line that the
// user's own pass has handled meanwhile is left as that pass made it.
class SheetRecalculation : public QObject {
    Q_OBJECT

public:
    static constexpr int SYNC_LINES = 10'000;
    static constexpr int CHUNK_MS = 20;

    // `visible_range` names the document positions on screen; `after_writes`
    // runs after each batch of lines (the colouring).
    SheetRecalculation(QPlainTextEdit* area, std::function<std::pair<int, int>()> visible_range,
                       std::function<void()> after_writes, QObject* parent = nullptr);

    // Starts over with `options`; an unfinished earlier run is dropped.
    void start(const LinePassOptions& options);
    // The user's own pass has brought `block` up to date.
    void mark_handled(QTextBlock block) const;
    [[nodiscard]] bool is_running() const { return !next_.isNull(); }

private:
    void recompute(QTextBlock block, QTextCursor& kept) const;
    void keep_cursor(const QTextCursor& kept) const;
    void run_chunk();

    QPlainTextEdit* area_;
    std::function<std::pair<int, int>()> visible_range_;
    std::function<void()> after_writes_;
    LinePassOptions options_;
    // Lines done in this run carry it as their block user state.
    int run_id_ = 0;
    // Where the idle walk goes on; null when no walk is under way. A cursor
    // keeps its place while the user edits in front of it.
    QTextCursor next_;
};

}  // namespace quillix
