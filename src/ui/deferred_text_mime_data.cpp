/*
 * Offers only text/plain, and builds the text on the first retrieveData for that type. Later
 * reads, as bytes or as a string, reuse it.
 */
#include "ui/deferred_text_mime_data.h"

#include <utility>

namespace quillix {

namespace {

const QString PLAIN_TEXT = QStringLiteral("text/plain");

}  // namespace

DeferredTextMimeData::DeferredTextMimeData(std::function<QString()> text) : make_text_(std::move(text)) { }

QStringList DeferredTextMimeData::formats() const
{
    return {PLAIN_TEXT};
}

bool DeferredTextMimeData::hasFormat(const QString& mime_type) const
{
    return mime_type == PLAIN_TEXT;
}

QVariant DeferredTextMimeData::retrieveData(const QString& mime_type, QMetaType type) const
{
    if (mime_type != PLAIN_TEXT)
        return {};
    // The mutable cache keeps the provider to one call; with no provider the text is empty.
    if (!text_) {
        text_ = make_text_ ? make_text_() : QString();
    }
    // A request for bytes gets UTF-8; any other type gets the QString.
    if (type.id() == QMetaType::QByteArray)
        return text_->toUtf8();
    return *text_;
}

}  // namespace quillix
