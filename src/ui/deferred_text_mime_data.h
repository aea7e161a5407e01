#pragma once

// Plain text on the clipboard, the X11 selection or a drag that is made
// only when somebody reads it. X11 takes the selection at every change of
// it, so Ctrl+A on a long sheet would otherwise copy the whole text out at
// once for a paste that may never come.

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillix {

class DeferredTextMimeData : public QMimeData {
    Q_OBJECT

public:
    // `text` gives the text as it stood when the data was made; it is
    // called at most once.
    explicit DeferredTextMimeData(std::function<QString()> text);

    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString& mime_type) const override;

protected:
    [[nodiscard]] QVariant retrieveData(const QString& mime_type, QMetaType type) const override;

private:
    std::function<QString()> make_text_;
    mutable std::optional<QString> text_;
};

}  // namespace quillix
