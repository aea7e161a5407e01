#pragma once

// Calculates what was pasted: a column of sums copied from a mail or a sheet
// gets its results as if each line had been typed.

#include "app/pass_writer.h"
#include "live/line_pass.h"

#include <QObject>
#include <QTextCursor>

#include <deque>
#include <functional>
#include <utility>

class QPlainTextEdit;
class QTextBlock;

namespace quillix {

// Every pasted line that holds an operator between numbers gets a pass with
// the cursor at its end, its clipboard left alone; a number alone stays as
// it is. The lines on screen go at once, the rest in slices that hold the
// event loop for SLICE_MS at most, pastes in the order they came.
class PasteCalculation : public QObject {
    Q_OBJECT

public:
    static constexpr int SLICE_MS = 5;

    // `visible_range` names the document positions on screen, `options` the
    // options a pass runs with at the time it runs.
    PasteCalculation(QPlainTextEdit* area, PassWriter& writer, std::function<std::pair<int, int>()> visible_range,
                     std::function<LinePassOptions()> options, QObject* parent = nullptr);

    // The text from `first` to `last` (document positions) was pasted.
    void add(int first, int last);
    // Drops every paste still waiting.
    void stop();
    [[nodiscard]] bool is_running() const { return !pastes_.empty(); }

private:
    struct Paste {
        QTextCursor next;  // at the start of the next line to calculate
        QTextCursor last;  // in the paste's last line
    };

    void calculate(const QTextBlock& block, const LinePassOptions& options, const PassWriter::LineWrite& write) const;
    void run_slice();
    void schedule_slice();

    QPlainTextEdit* area_;
    PassWriter& writer_;
    std::function<std::pair<int, int>()> visible_range_;
    std::function<LinePassOptions()> options_;
    std::deque<Paste> pastes_;
    bool slice_scheduled_ = false;
};

}  // namespace quillix
