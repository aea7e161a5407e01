#pragma once

// The parts of a document still to be recoloured, as closed spans of
// character positions. Positions only, no document: the colouring rounds
// them to whole lines, so the bookkeeping can be tested on its own.

#include <vector>

namespace quillix {

class DirtySpans {
public:
    struct Span {
        int first;
        int last;

        friend bool operator==(const Span&, const Span&) = default;
    };

    // One contentsChange notification of a document: `removed` characters at
    // `position` gave way to `added` ones, and the document grew by `shift`
    // characters. Some notifications (clearing the document, replacing all
    // of its text) count the final line break in `removed` and `added`
    // unevenly, so `shift` comes from the document's size, not from them.
    struct TextChange {
        int position;
        int removed;
        int added;
        int shift;
    };

    // Sorted, disjoint and not touching: two spans with no position between
    // them are one.
    [[nodiscard]] const std::vector<Span>& spans() const { return spans_; }
    [[nodiscard]] bool empty() const { return spans_.empty(); }

    void clear() { spans_.clear(); }

    // Adds `first` to `last`, merged with every span it overlaps or touches.
    void mark(int first, int last);

    // Moves the spans to the positions their text has after `change` and
    // marks the changed text; a span that reaches into the change is merged
    // with it.
    void follow(const TextChange& change);

    // Drops what lies past `last_position`, for the notifications that leave
    // a span reaching beyond the end of a document that shrank.
    void clamp(int last_position);

    // Removes `first` to `last`, splitting a span that reaches past either end.
    void take(int first, int last);

    [[nodiscard]] std::vector<Span> take_all();

private:
    std::vector<Span> spans_;
};

}  // namespace quillix
