#pragma once

// The text of the text area at one moment, cheap to take and to hand to
// another thread: its lines stay shared with the copy they were taken from
// until that copy changes, and are joined into one string only where the
// string is needed.

#include <QList>
#include <QString>

#include <optional>

namespace quillix {

class TextSnapshot {
public:
    // Lines in runs of a few hundred: taking a snapshot copies the list of
    // runs, and a later edit copies only the run it changes.
    using Lines = QList<QList<QString>>;

    TextSnapshot() = default;
    // A whole text, compared by its characters. Not explicit: a text is a
    // snapshot of itself.
    TextSnapshot(QString text);  // NOLINT(google-explicit-constructor)
    // Lines taken from a source at `revision`, a count that grows with every
    // change of the source's text.
    TextSnapshot(Lines lines, quint64 revision);

    // The lines joined by "\n"; safe on any thread.
    [[nodiscard]] QString text() const;
    // The text from column `first_column` of line `first_line` up to column
    // `last_column` of line `last_line` (both from 0), lines joined by "\n";
    // only the lines in between are read.
    [[nodiscard]] QString part(int first_line, int first_column, int last_line, int last_column) const;

    // True when both hold the same text: by revision where both have one
    // (they come from the one source), by characters otherwise.
    [[nodiscard]] bool same_text(const TextSnapshot& other) const;

private:
    QString text_;
    Lines lines_;
    std::optional<quint64> revision_;
};

}  // namespace quillix
