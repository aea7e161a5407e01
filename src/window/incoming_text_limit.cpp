#include "window/incoming_text_limit.h"

#include "store/stored_text_capacity.h"
#include "sheet/text_mirror.h"

#include <cmath>

namespace quillix {

namespace {

// The limit in MB to one decimal place, rounded down: a text of the size
// shown always fits.
QString megabytes(qint64 bytes)
{
    constexpr double MB = 1024.0 * 1024.0;
    return QString::number(std::floor(double(bytes) / MB * 10) / 10, 'f', 1);
}

}  // namespace

IncomingTextLimit::IncomingTextLimit(TextMirror& mirror, std::function<qint64()> capacity,
                                     std::function<void(const QString& title, const QString& text)> refuse)
    : mirror_(mirror), capacity_(std::move(capacity)), refuse_(std::move(refuse))
{
}

qint64 IncomingTextLimit::text_size() const
{
    const QList<QString> lines = mirror_.all_lines();
    qint64 bytes = lines.isEmpty() ? 0 : lines.size() - 1;  // the line breaks
    for (const QString& line : lines)
        bytes += utf8_size(line);
    return bytes;
}

bool IncomingTextLimit::allows(const QString& text, const QString& replaced)
{
    const qint64 capacity = capacity_();
    // A character takes at least one byte: text longer in characters than
    // the limit in bytes is refused without being measured.
    if (text.size() <= capacity && text_size() - utf8_size(replaced) + utf8_size(text) <= capacity)
        return true;
    if (refuse_) {
        refuse_(QStringLiteral("内容太大"),
                QStringLiteral("要粘贴或拖入的内容太大，没有插入。\n文本最多可以有 %1 MB，插入后将超出这个上限。")
                    .arg(megabytes(capacity)));
    }
    return false;
}

}  // namespace quillix
