/*
 * Keeps the spans sorted and merged through every change. mark joins a new span with those it
 * overlaps or touches. follow shifts the spans that lie past an edit and merges those inside it.
 * clamp trims the spans to a shrunken end, and take cuts a range out, splitting spans where
 * needed.
 */
#include "ui/dirty_spans.h"

#include <algorithm>
#include <utility>

namespace quillix {

void DirtySpans::mark(int first, int last)
{
    // Finds the first span whose last + 1 reaches `first`. With {2,4} and {10,12}, mark(5,9)
    // starts at {2,4}; both pass `first <= 10`, and the result is {2,12}.
    auto it = std::lower_bound(spans_.begin(), spans_.end(), first,
                               [](const Span& span, int position) { return span.last + 1 < position; });
    auto end = it;
    while (end != spans_.end() && end->first <= last + 1) {
        first = std::min(first, end->first);
        last = std::max(last, end->last);
        ++end;
    }
    it = spans_.erase(it, end);
    spans_.insert(it, {first, last});
}

void DirtySpans::follow(const TextChange& change)
{
    // This is one past the removed text, so a span starting right after it still counts as
    // reaching into the change.
    const int old_last = change.position + change.removed;
    // removed + shift equals added when the counts agree; the larger covers the uneven
    // notifications. The closed span ends one past the added text, marking the character that
    // followed it.
    Span changed{change.position, change.position + std::max(change.added, change.removed + change.shift)};
    std::vector<Span> moved;
    moved.reserve(spans_.size() + 1);
    for (const Span& span : std::as_const(spans_)) {
        // Spans before the change keep their positions, spans after it move by shift, and any
        // other span widens the changed span.
        if (span.last < change.position) {
            moved.push_back(span);
        } else if (span.first > old_last) {
            moved.push_back({span.first + change.shift, span.last + change.shift});
        } else {
            changed.first = std::min(changed.first, span.first);
            // The part of a span beyond the removed text moves by shift. Removing 3 at 10 with
            // shift -3 turns a span ending at 20 into one ending at 17.
            if (span.last > old_last)
                changed.last = std::max(changed.last, span.last + change.shift);
        }
    }
    spans_ = std::move(moved);
    mark(changed.first, changed.last);
}

void DirtySpans::clamp(int last_position)
{
    std::vector<Span> kept;
    kept.reserve(spans_.size());
    for (const Span& span : std::as_const(spans_)) {
        // Spans that start past the end are dropped; the rest are cut at it, and a negative start
        // is raised to 0.
        if (span.first > last_position)
            continue;
        kept.push_back({std::max(span.first, 0), std::min(span.last, last_position)});
    }
    spans_ = std::move(kept);
}

void DirtySpans::take(int first, int last)
{
    std::vector<Span> kept;
    kept.reserve(spans_.size() + 1);
    for (const Span& span : std::as_const(spans_)) {
        if (span.last < first || span.first > last) {
            kept.push_back(span);
            continue;
        }
        // A span reaching past either end keeps its outside parts, so taking 5..7 from {3,9}
        // leaves {3,4} and {8,9}.
        if (span.first < first)
            kept.push_back({span.first, first - 1});
        if (span.last > last)
            kept.push_back({last + 1, span.last});
    }
    spans_ = std::move(kept);
}

std::vector<DirtySpans::Span> DirtySpans::take_all()
{
    return std::exchange(spans_, {});
}

}  // namespace quillix
