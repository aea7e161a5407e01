#pragma once

// The font dialog: the family and size of the calculator's text. It is a
// window of its own beside the main window, modeless, and several may be open
// at once; each confirms only its own choice.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QListWidget;

namespace quillix {

class WholeNumberSpinBox;

// Names ordered by the Unicode code points of their characters, duplicates
// dropped. QString's own ordering compares UTF-16 units and would put a
// character beyond U+FFFF before U+E000..U+FFFF.
[[nodiscard]] QStringList sorted_by_code_point(QStringList names);

// A family name without the foundry Qt adds on Linux where two foundries
// install the same family ("C059 [urw]" gives "C059"): users know the
// family, and a settings file written elsewhere holds it plainly.
[[nodiscard]] QString plain_family_name(const QString& family);

// The installed families as the list shows them: plain names, each once,
// in code point order.
[[nodiscard]] QStringList listed_families(const QStringList& installed);

class FontDialog : public QDialog {
    Q_OBJECT

public:
    // Called by OK with the selected family (nullopt when none is selected)
    // and the size text read as a whole number (nullopt when it does not
    // read). The dialog closes after the call.
    using ApplyFont = std::function<void(std::optional<QString> family, std::optional<int> size)>;

    // `parent` is the main window: the dialog is deleted with it, yet is
    // neither transient for it nor modal. The dialog deletes itself on close.
    FontDialog(const QString& current_family, int current_size, ApplyFont apply_font, QWidget* parent);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();

    ApplyFont apply_font_;
    QListWidget* family_list_;
    WholeNumberSpinBox* size_spin_box_;
};

}  // namespace quillix
