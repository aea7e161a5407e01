#pragma once

// The About dialog: the feature list and the maker's QR code, modal for the
// whole program while open and shown without waiting. It has no button and
// closes only through the window's close button.

#include <QDialog>

namespace quillix {

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    // `parent` is the main window, which the dialog stays above. The QR code
    // is looked for anew in the working directory by every dialog built, so
    // a file added while the program runs shows next time. The dialog
    // deletes itself on close.
    explicit AboutDialog(QWidget* parent);
};

}  // namespace quillix
