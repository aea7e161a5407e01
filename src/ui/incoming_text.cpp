#include "ui/incoming_text.h"

#include <QMimeData>
#include <QTextDocumentFragment>

#include <algorithm>

namespace quillix {

namespace {

const QString PLAIN_TEXT = QStringLiteral("text/plain");

}  // namespace

std::optional<QString> incoming_text(const QMimeData* source)
{
    if (!source)
        return std::nullopt;
    QString text;
    // Qt counts a list of files as text too; their names are no figures.
    if (source->hasFormat(PLAIN_TEXT))
        text = source->text();
    else if (source->hasHtml())
        text = QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    text = safe_plain_text(std::move(text));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Most text needs no change: it is read through once and handed on as it
// came, not copied, as a paste may hold tens of megabytes.
QString safe_plain_text(QString text)
{
    // Ordered so that the usual characters are passed by the first test.
    const auto needs_a_look = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x2028)
            return false;
        return u == u'\r' || u == u'\0' || u == 0x2028 || u == 0x2029 || QChar::isSurrogate(u);
    };
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    const QChar* c = std::find_if(begin, end, needs_a_look);
    if (c == end)
        return text;
    QString safe;
    safe.reserve(text.size());
    safe.append(begin, c - begin);
    for (; c != end; ++c) {
        if (*c == u'\r') {
            safe.append(u'\n');
            if (c + 1 != end && c[1] == u'\n')
                ++c;
        } else if (*c == QChar::LineSeparator || *c == QChar::ParagraphSeparator) {
            safe.append(u'\n');
        } else if (c->isHighSurrogate() && c + 1 != end && c[1].isLowSurrogate()) {
            safe.append(c, 2);
            ++c;
        } else if (c->isSurrogate()) {
            safe.append(QChar::ReplacementCharacter);
        } else if (*c != u'\0') {
            safe.append(*c);
        }
    }
    return safe;
}

}  // namespace quillix
