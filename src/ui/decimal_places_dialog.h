#pragma once

// The decimal places and rounding dialog. It is modal for the whole program
// while open, yet shown without waiting: the caller returns at once and the
// result arrives through the callback.

#include <QDialog>
#include <QString>

#include <functional>

namespace quillix {

class WholeNumberSpinBox;

class DecimalPlacesDialog : public QDialog {
    Q_OBJECT

public:
    // Called by OK with the places text read as a whole number (as typed,
    // not limited to the arrows' range) and the mode: the value of the
    // chosen radio button, or the starting mode when none was chosen.
    using ApplyPlaces = std::function<void(int places, QString mode)>;

    // `parent` is the main window, which the dialog stays above. The dialog
    // deletes itself on close.
    DecimalPlacesDialog(int current_places, const QString& current_mode, ApplyPlaces apply_places, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void on_ok();

    ApplyPlaces apply_places_;
    WholeNumberSpinBox* places_spin_box_;
    QString mode_;
};

}  // namespace quillix
