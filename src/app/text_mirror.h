#pragma once

// A copy of a document's text kept line by line, so that the whole text is
// taken in a few milliseconds at any size. Reading it from the document walks
// every run of one colour (about nine a line): at 100,000 lines that held the
// window for up to 25 ms at every recovery write.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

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

    // The whole text, lines joined by "\n". Lines not read yet are read now.
    [[nodiscard]] QString text();

    // How often text() found the copy out of step with the document and
    // took the document's own text instead; never, unless a notification
    // could not be followed.
    [[nodiscard]] int resynchronisations() const { return resynchronisations_; }

private:
    void forget_all();
    void read_lines(int first, int last);
    void read_some();
    void schedule_reading();

    QPointer<QTextDocument> document_;
    // One entry a line; a copy of UNREAD for a line not read since it changed.
    // A list of strings moves by memmove, so a line break typed in front of
    // 100,000 lines costs a fraction of a millisecond.
    QList<QString> lines_;
    int unread_ = 0;
    // No line before this one is unread.
    int first_unread_ = 0;
    bool reading_scheduled_ = false;
    int resynchronisations_ = 0;
};

}  // namespace quillix
