#pragma once

// A warning across the top of the window for what the user must know but is
// not asked about: it waits for no click, stays while the trouble lasts and
// goes when it does.

#include <QLabel>

namespace quillix {

class NoticeBar : public QLabel {
    Q_OBJECT

public:
    explicit NoticeBar(QWidget* parent = nullptr);

    // Shows `text`; an empty text hides the bar.
    void set_notice(const QString& text);
};

}  // namespace quillix
