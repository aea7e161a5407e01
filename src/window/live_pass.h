#pragma once

// The live pass: the line processor run over the cursor's line after a key,
// its result written through the pass writer and, when the user wants it
// and the key allows it, put on the clipboard.

#include "store/app_options.h"
#include "window/input_controller.h"

class QPlainTextEdit;

namespace quillix {

class ColorTagger;
class PassWriter;
class SheetCalculation;
class TotalsUpkeep;

class LivePass {
public:
    struct Parts {
        QPlainTextEdit* area = nullptr;
        PassWriter* writer = nullptr;
        SheetCalculation* calculation = nullptr;
        InputController* input = nullptr;
        ColorTagger* colours = nullptr;
        TotalsUpkeep* totals = nullptr;
    };

    // `is_updating` is the window's update guard, set for the whole of a
    // pass; `options` and the guard must outlive the pass.
    LivePass(const Parts& parts, const AppOptions& options, bool& is_updating);

    void run(PassClipboard clipboard);

private:
    Parts parts_;
    const AppOptions& options_;
    bool& is_updating_;
};

}  // namespace quillix
