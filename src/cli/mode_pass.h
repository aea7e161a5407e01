#pragma once

#include "cli/cli_options.h"
#include "live/line_figure.h"

#include <QString>

#include <functional>

namespace quillix::cli {

// Turns one input line into its output line (without the line break).
using LinePass = std::function<QString(const QString& line)>;

// The pass for the mode the options choose (any but Total).
[[nodiscard]] LinePass make_line_pass(const CliOptions& options);

// The lines of one paste into the window, counted as its totals bar counts
// them: a line holding a calculation gets the pass a pasted line gets, any
// other stays as it stands, and each then gives its figure.
class PastedTotals {
public:
    explicit PastedTotals(const ResultFormat& format);

    void add_line(const QString& line);
    // The bar's text for all lines added so far.
    [[nodiscard]] QString text() const;

private:
    ResultFormat format_;
    FigureTotals totals_;
};

}  // namespace quillix::cli
