#pragma once

// Where dropped text goes: in at the drop, followed by its pass, as typed
// text is; a moved selection leaves its place only once the text has landed.

#include "live/line_pass.h"

#include <functional>

class QTextCursor;

namespace quillix {

class PassWriter;
class TextArea;
struct TextDrop;

class DropLanding {
public:
    struct Steps {
        // The options a pass runs with now.
        std::function<LinePassOptions()> options;
        // The pass over the cursor's line, as after a typed key.
        std::function<void()> run_pass;
        // Lines put in from `first` to `last` (document positions), to be
        // calculated as pasted lines are.
        std::function<void(int first, int last)> calculate_lines;
    };

    DropLanding(TextArea& area, PassWriter& writer, Steps steps);

    // Puts `drop` in, unless its pass would write the line back as it was
    // (digits dropped onto a result): then nothing changes, a moved selection
    // stays where it is, and the drop has not landed.
    bool land(const TextDrop& drop);

private:
    void pass_line_of(const QTextCursor& place);

    TextArea& area_;
    PassWriter& writer_;
    Steps steps_;
};

}  // namespace quillix
