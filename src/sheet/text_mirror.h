#pragma once

// A copy of a document's text kept line by line, so that the whole text is
// taken at any size without holding up the window, and so that what a change
// replaced is still known after it. Reading the text from the document walks
// every run of one colour (about nine a line): at 100,000 lines that held the
// window for up to 25 ms at every recovery write.

#include "sheet/line_runs.h"
#include "store/text_snapshot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QTextDocument;

namespace quillix {

// Lines `first` on of a document, `old_lines` before a change and
// `new_lines` after it. The lines share their characters with the copy.
struct LinesChange {
    int first = 0;
    QList<QString> old_lines;
    QList<QString> new_lines;
};

class TextMirror : public QObject {
    Q_OBJECT

public:
    explicit TextMirror(QTextDocument* document, QObject* parent = nullptr);

    // Called with every change followed, once the copy holds the new lines:
    // the lines that changed, lines left as they were at either end taken
    // off; a notification that changed no line calls nothing.
    void set_change_listener(std::function<void(const LinesChange& change)> listener);

    // The document reported `added` characters at `position` in place of
    // others: a change of its text, not one of formats only (those may be
    // passed too, at the cost of reading their lines again).
    void follow(int position, int added);

    // The whole text, lines joined by "\n".
    [[nodiscard]] QString text();
    // The same, to be joined where it is needed: taking it costs a few
    // microseconds a thousand lines.
    [[nodiscard]] TextSnapshot snapshot();

    // Every line as the copy holds it.
    [[nodiscard]] QList<QString> all_lines() const { return lines_.lines(0, lines_.size()); }

    // How often the copy was found out of step with the document and started
    // over from the document's own text; never, unless a notification could
    // not be followed.
    [[nodiscard]] int resynchronisations() const { return resynchronisations_; }

private:
    [[nodiscard]] QList<QString> read_lines(int first, int count) const;
    void forget_all();
    [[nodiscard]] bool in_step() const;

    QPointer<QTextDocument> document_;
    std::function<void(const LinesChange& change)> listener_;
    // A snapshot copies the list of runs, and a later edit copies only the
    // run it changes.
    LineRuns<QString> lines_;
    quint64 revision_ = 0;
    int resynchronisations_ = 0;
};

}  // namespace quillix
