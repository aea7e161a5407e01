#include "ui/font_dialog.h"

#include "ui/screen_fit.h"
#include "ui/whole_number_spin_box.h"
#include "ui/window_icon.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace quillix {

namespace {

constexpr int MIN_SIZE = 8;
constexpr int MAX_SIZE = 72;
constexpr int SIZE_WIDTH_IN_CHARS = 5;

}  // namespace

QStringList sorted_by_code_point(QStringList names)
{
    std::vector<std::pair<QList<uint>, QString>> keyed;
    keyed.reserve(names.size());
    for (QString& name : names)
        keyed.emplace_back(name.toUcs4(), std::move(name));
    std::ranges::sort(keyed, {}, &std::pair<QList<uint>, QString>::first);

    QStringList sorted;
    sorted.reserve(qsizetype(keyed.size()));
    for (auto& [key, name] : keyed) {
        if (sorted.isEmpty() || sorted.constLast() != name)
            sorted.append(std::move(name));
    }
    return sorted;
}

QString plain_family_name(const QString& family)
{
    if (!family.endsWith(u']'))
        return family;
    const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
    return open > 0 ? family.left(open) : family;
}

QStringList listed_families(const QStringList& installed)
{
    QStringList names;
    names.reserve(installed.size());
    for (const QString& family : installed)
        names.append(plain_family_name(family));
    return sorted_by_code_point(std::move(names));
}

FontDialog::FontDialog(const QString& current_family, int current_size, ApplyFont apply_font, QWidget* parent)
    : QDialog(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint),
      apply_font_(std::move(apply_font))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // An open font dialog must not keep the program running once the main
    // window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("字体字号"));
    fit_to_screen(*this, QSize(400, 400), WindowSizing::Fixed);
    set_window_icon_from_file(this);

    auto* family_label = new QLabel(QStringLiteral("字体："), this);

    family_list_ = new QListWidget(this);
    family_list_->setObjectName(QStringLiteral("family_list"));
    family_list_->setSelectionMode(QAbstractItemView::SingleSelection);
    family_list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    family_list_->setUniformItemSizes(true);
    family_list_->addItems(listed_families(QFontDatabase::families()));
    // An exact match of the plain name only: a family that is not installed
    // selects nothing, and OK then keeps it.
    if (const QList<QListWidgetItem*> matches =
            family_list_->findItems(plain_family_name(current_family), Qt::MatchExactly);
        !matches.isEmpty()) {
        family_list_->setCurrentItem(matches.first(), QItemSelectionModel::ClearAndSelect);
    }

    auto* size_label = new QLabel(QStringLiteral("字号："), this);
    size_spin_box_ = new WholeNumberSpinBox(MIN_SIZE, MAX_SIZE, current_size, SIZE_WIDTH_IN_CHARS, this);
    size_spin_box_->setObjectName(QStringLiteral("size_spin_box"));

    auto* ok_button = new QPushButton(QStringLiteral(" 确 定 "), this);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    connect(ok_button, &QPushButton::clicked, this, &FontDialog::apply);

    // Spacings add the room below one item to the room above the next.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(5);
    layout->addWidget(family_label, 0, Qt::AlignHCenter);
    layout->addSpacing(5 + 5);

    auto* list_row = new QHBoxLayout;
    list_row->setContentsMargins(10, 0, 10, 0);
    list_row->addWidget(family_list_);
    layout->addLayout(list_row, 1);
    layout->addSpacing(5 + 5);

    auto* size_row = new QHBoxLayout;
    size_row->addStretch();
    size_row->addWidget(size_label);
    size_row->addWidget(size_spin_box_);
    size_row->addStretch();
    layout->addLayout(size_row);
    layout->addSpacing(5 + 10);

    layout->addWidget(ok_button, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
}

// Qt makes a top-level widget transient for its parent's window when it
// creates the native window, which on Windows also makes the main window its
// owner. The dialog keeps the parent only so that it is deleted with it.
void FontDialog::setVisible(bool visible)
{
    if (visible) {
        create();
        if (QWindow* window = windowHandle())
            window->setTransientParent(nullptr);
    }
    QDialog::setVisible(visible);
}

// The list can scroll to the selected family only once it has its size.
// Coming back from the task bar (a spontaneous show) keeps the user's scroll.
void FontDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QListWidgetItem* item = family_list_->currentItem(); item && item->isSelected())
        family_list_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

void FontDialog::apply()
{
    std::optional<QString> family;
    if (const QList<QListWidgetItem*> selected = family_list_->selectedItems(); !selected.isEmpty())
        family = selected.first()->text();
    apply_font_(family, size_spin_box_->whole_number());
    accept();
}

}  // namespace quillix
