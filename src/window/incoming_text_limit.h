#pragma once

// Pasted and dropped text that would make the text larger than its files can
// hold is refused at once, before it costs anything: the paste that froze
// the window for a minute and then could not be saved never goes in.

#include <QString>

#include <functional>

namespace quillix {

class TextMirror;

class IncomingTextLimit {
public:
    // `capacity` gives the largest text the files hold, in bytes of UTF-8;
    // `refuse` tells the user why text was kept out.
    IncomingTextLimit(TextMirror& mirror, std::function<qint64()> capacity,
                      std::function<void(const QString& title, const QString& text)> refuse);

    // True when `text` may take the place of `replaced` in the text;
    // otherwise the user is told the limit.
    [[nodiscard]] bool allows(const QString& text, const QString& replaced);

private:
    [[nodiscard]] qint64 text_size() const;

    TextMirror& mirror_;
    std::function<qint64()> capacity_;
    std::function<void(const QString& title, const QString& text)> refuse_;
};

}  // namespace quillix
