#pragma once

// A copy of a document's text kept line by line, so that the whole text is
// taken at any size without holding up the window. Reading it from the
// document walks every run of one colour (about nine a line): at 100,000
// lines that held the window for up to 25 ms at every recovery write.

#include "app/text_snapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>

class QTextDocument;

namespace quillix {

class TextMirror : public QObject {
    Q_OBJECT

public:
    // Reads the document's lines in idle time, a slice at a time.
    explicit TextMirror(QTextDocument* document, QObject* parent = nullptr);

    // The document reported `added` characters at `position` in place of
    // others: a change of its text, not one of formats only (those may be
    // passed too, at the cost of reading their lines again).
    void follow(int position, int added);

    // The whole text, lines joined by "\n".
    [[nodiscard]] QString text();
    // The same, to be joined where it is needed: taking it costs a few
    // microseconds a thousand lines.
    [[nodiscard]] TextSnapshot snapshot();

    // How often the copy was found out of step with the document and started
    // over from the document's own text; never, unless a notification could
    // not be followed.
    [[nodiscard]] int resynchronisations() const { return resynchronisations_; }

private:
    [[nodiscard]] std::pair<qsizetype, qsizetype> locate(int line) const;
    void forget_all();
    void replace_lines(int first, int old_count, int new_count);
    void read_lines(int first, int last);
    void read_all();
    void read_some();
    void schedule_reading();
    [[nodiscard]] bool in_step() const;

    QPointer<QTextDocument> document_;
    // The lines in runs of at most a few hundred; a copy of UNREAD for a
    // line not read since it changed.
    TextSnapshot::Lines runs_;
    int line_count_ = 0;
    int unread_ = 0;
    // No line before this one is unread.
    int first_unread_ = 0;
    quint64 revision_ = 0;
    bool reading_scheduled_ = false;
    int resynchronisations_ = 0;
};

}  // namespace quillix
