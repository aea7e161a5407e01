#pragma once

// What tests and benchmarks may reach inside the application object: the
// options, set directly as a hand-edited settings file would set them.

#include "app/calculator_app.h"

namespace quillix {

struct CalculatorAppTestAccess {
    static AppOptions& options(CalculatorApp& app) { return app.options_; }
};

}  // namespace quillix
