#pragma once

// The one-line bar along the bottom of the window that shows the totals of
// the lines: in the text's font at a smaller size, cut short with "…" where
// the window is too narrow, the whole text then in its tooltip. A screen
// reader finds it as a status bar named «合计栏» whose value is its text.

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

namespace quillix {

class TotalsBar : public QWidget {
    Q_OBJECT

public:
    explicit TotalsBar(QWidget* parent = nullptr);

    void set_text(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    // More about the text that the tooltip gives whether or not the text is
    // cut short (which lines were left out, say); empty for none.
    void set_note(const QString& note);

    // The bar takes `font` at a smaller size.
    void set_text_font(const QFont& font);

    [[nodiscard]] QSize sizeHint() const override;
    // As narrow as the window likes: a long text is cut short, never
    // widening the window.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Text drawn once into an image. The bar changes with every key, and
    // shaping and drawing its text afresh each time cost about as much as
    // the whole line the key changed (its Chinese labels come from a
    // fallback font that is slow to draw); images of the labels and of the
    // few characters figures are made of are put on screen far faster.
    struct Stamp {
        QImage image;
        qreal width = 0;
        qreal ascent = 0;
    };
    // A run of the text: a label, or a figure stamped character by
    // character (ASCII only, so no character needs a neighbour to shape).
    struct Piece {
        QString text;
        bool figure = false;
        qreal x = 0;
        qreal width = 0;
    };

    [[nodiscard]] const Stamp& stamp(const QString& text);
    [[nodiscard]] QRect piece_rect(const Piece& piece) const;
    void lay_out();
    void update_tooltip();

    QString text_;
    QString note_;
    std::vector<Piece> pieces_;
    qreal text_width_ = 0;
    // Stamps by their text, in the bar's font and colour and at
    // `stamp_ratio_` device pixels to a pixel; a change of any empties it.
    QHash<QString, Stamp> stamps_;
    // The ratio of the last paint (the widget's until the first).
    qreal stamp_ratio_ = 0;
};

}  // namespace quillix
