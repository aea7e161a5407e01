#pragma once

#include "cli/cli_options.h"

#include <QString>

#include <functional>

namespace quillix::cli {

// Turns one input line into its output line (without the line break).
using LinePass = std::function<QString(const QString& line)>;

// The pass for the mode the options choose.
[[nodiscard]] LinePass make_line_pass(const CliOptions& options);

}  // namespace quillix::cli
