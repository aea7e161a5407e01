#include "ui/progress_dialog.h"

#include "ui/window_icon.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace quillix {

namespace {

// The bar counts in thousandths: the units of a job may not fit in an int.
constexpr int BAR_STEPS = 1000;

}  // namespace

ProgressDialog::ProgressDialog(const QString& title, const QString& label, std::function<void()> cancel,
                               QWidget* parent)
    : QDialog(parent), cancel_(std::move(cancel))
{
    setWindowTitle(title);
    setFixedSize(320, 120);
    set_window_icon_from_file(this);
    setWindowModality(Qt::WindowModal);

    label_ = new QLabel(label, this);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, BAR_STEPS);
    bar_->setValue(0);
    cancel_button_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_button_->setObjectName(QStringLiteral("cancel_button"));
    connect(cancel_button_, &QPushButton::clicked, this, &ProgressDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_button_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);

    show_later_.setSingleShot(true);
    connect(&show_later_, &QTimer::timeout, this, &ProgressDialog::show_now);
    show_later_.start(SHOW_DELAY_MS);
}

void ProgressDialog::set_progress(qint64 done, qint64 total)
{
    bar_->setValue(total > 0 ? static_cast<int>(std::clamp<qint64>(done * BAR_STEPS / total, 0, BAR_STEPS)) : 0);
}

void ProgressDialog::set_label(const QString& label)
{
    if (!cancelled_)
        label_->setText(label);
}

void ProgressDialog::set_cancellable(bool cancellable)
{
    cancel_button_->setEnabled(cancellable && !cancelled_);
}

void ProgressDialog::show_now()
{
    show_later_.stop();
    if (!isVisible())
        show();
}

// 取消, Escape and the close button all end here; the window stays until
// the job has stopped, as the job may take a moment to notice.
void ProgressDialog::reject()
{
    if (cancelled_ || !cancel_button_->isEnabled())
        return;
    cancelled_ = true;
    cancel_button_->setEnabled(false);
    label_->setText(QStringLiteral("正在取消…"));
    cancel_();
}

}  // namespace quillix
