#include "ui/decimal_places_dialog.h"

#include "ui/screen_fit.h"
#include "ui/whole_number_spin_box.h"
#include "ui/window_icon.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <optional>
#include <utility>

namespace quillix {

namespace {

constexpr int MIN_PLACES = -1;
constexpr int MAX_PLACES = 10;
constexpr int PLACES_WIDTH_IN_CHARS = 8;

struct ModeChoice {
    const char16_t* label;
    const char16_t* value;
    const char* object_name;
};

const ModeChoice MODE_CHOICES[] = {
    {u"四舍五入", u"round", "mode_round"},
    {u"向下取整", u"floor", "mode_floor"},
    {u"向上取整", u"ceil", "mode_ceil"},
};

}  // namespace

DecimalPlacesDialog::DecimalPlacesDialog(int current_places, const QString& current_mode, ApplyPlaces apply_places,
                                         QWidget* parent)
    : QDialog(parent), apply_places_(std::move(apply_places)), mode_(current_mode)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("小数位数及舍入方式"));
    fit_to_screen(*this, QSize(300, 250), WindowSizing::Fixed);
    set_window_icon_from_file(this);
    setWindowModality(Qt::ApplicationModal);

    auto* places_label = new QLabel(QStringLiteral("保留小数位数（-1表示不限制，0-10为具体位数）"), this);
    // Wider fonts than the dialog was drawn for wrap the label, clear of the
    // edges, instead of cutting it off.
    places_label->setWordWrap(true);
    places_label->setContentsMargins(10, 0, 10, 0);
    places_label->setAlignment(Qt::AlignHCenter);

    places_spin_box_ = new WholeNumberSpinBox(MIN_PLACES, MAX_PLACES, current_places, PLACES_WIDTH_IN_CHARS, this);
    places_spin_box_->setObjectName(QStringLiteral("places_spin_box"));

    // Exclusive, yet nothing is checked while the mode is none of the three
    // values (a hand-edited settings file); the mode then stays as it is
    // unless the user picks one.
    auto* mode_frame = new QFrame(this);
    auto* mode_layout = new QVBoxLayout(mode_frame);
    mode_layout->setContentsMargins(0, 0, 0, 0);
    auto* mode_group = new QButtonGroup(this);
    for (const ModeChoice& choice : MODE_CHOICES) {
        const QString value = QString::fromUtf16(choice.value);
        auto* button = new QRadioButton(QString::fromUtf16(choice.label), mode_frame);
        button->setObjectName(QLatin1String(choice.object_name));
        button->setChecked(value == current_mode);
        mode_group->addButton(button);
        mode_layout->addWidget(button, 0, Qt::AlignLeft);
        connect(button, &QRadioButton::toggled, this, [this, value](bool checked) {
            if (checked)
                mode_ = value;
        });
    }

    auto* ok_button = new QPushButton(QStringLiteral(" 确 定 "), this);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    connect(ok_button, &QPushButton::clicked, this, &DecimalPlacesDialog::on_ok);

    // Spacings add the room below one item to the room above the next.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(places_label);
    layout->addSpacing(10 + 10);
    layout->addWidget(places_spin_box_, 0, Qt::AlignHCenter);
    layout->addSpacing(10 + 5);
    layout->addWidget(mode_frame, 0, Qt::AlignHCenter);
    layout->addSpacing(5 + 10);
    layout->addWidget(ok_button, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addStretch();
}

// The number opens selected, so that a typed one replaces it; the cursor in
// front of «-1» made «2» into «2-1».
void DecimalPlacesDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    places_spin_box_->setFocus(Qt::OtherFocusReason);
    places_spin_box_->selectAll();
}

// A text that does not read leaves the dialog open and unchanged, without a
// message, so the user can correct it or close the window.
void DecimalPlacesDialog::on_ok()
{
    const std::optional<int> places = places_spin_box_->whole_number();
    if (!places)
        return;
    apply_places_(*places, mode_);
    accept();
}

}  // namespace quillix
