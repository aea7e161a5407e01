#include "ui/incoming_text.h"

#include <QMimeData>
#include <QTextDocumentFragment>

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

QString safe_plain_text(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.remove(QChar(u'\0'));
    const qsizetype size = text.size();
    QChar* c = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        if (c[i] == u'\r' || c[i] == QChar::LineSeparator || c[i] == QChar::ParagraphSeparator) {
            c[i] = u'\n';
        } else if (c[i].isHighSurrogate()) {
            if (i + 1 < size && c[i + 1].isLowSurrogate())
                ++i;
            else
                c[i] = QChar::ReplacementCharacter;
        } else if (c[i].isLowSurrogate()) {
            c[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

}  // namespace quillix
