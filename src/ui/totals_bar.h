#pragma once

// The one-line bar along the bottom of the window that shows the totals of
// the lines: in the text's font at a smaller size, cut short with "…" where
// the window is too narrow, the whole text then in its tooltip.

#include <QFont>
#include <QString>
#include <QWidget>

namespace quillix {

class TotalsBar : public QWidget {
    Q_OBJECT

public:
    explicit TotalsBar(QWidget* parent = nullptr);

    void set_text(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }

    // The bar takes `font` at a smaller size.
    void set_text_font(const QFont& font);

    [[nodiscard]] QSize sizeHint() const override;
    // As narrow as the window likes: a long text is cut short, never
    // widening the window.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void update_tooltip();

    QString text_;
};

}  // namespace quillix
