#include "ui/about_dialog.h"

#include "ui/screen_fit.h"
#include "ui/window_icon.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>

#include <optional>

namespace quillix {

namespace {

const QString FEATURE_TEXT = QStringLiteral("一款专为财务牛马打造的快捷计算工具\n"
                                            "\n"
                                            "基本功能：\n"
                                            "- 仅支持四则运算！！\n"
                                            "- 表达式链式实时计算\n"
                                            "- 完整的计算过程显示\n"
                                            "- 支持千分位分节显示\n"
                                            "- 自定义表达式字体与颜色\n"
                                            "- 鼠标左键三连击快捷清空\n"
                                            "- 小数位数及舍入方式控制\n"
                                            "- 计算结果自动复制到剪贴板\n"
                                            "- 自动保存和恢复上次计算内容\n"
                                            "\n"
                                            "            欢迎微信扫码关注！");

const QString FALLBACK_TEXT = QStringLiteral("微信公众号:Quillix\n\n未找到二维码数据文件");

// Tried in order; the first file that exists and loads is shown.
const QString IMAGE_PATHS[] = {QStringLiteral("Varlen.dat")};

constexpr int IMAGE_AREA_SIZE = 175;

// The format is recognised by the content, whatever the name ends in.
std::optional<QPixmap> load_qr_code()
{
    for (const QString& path : IMAGE_PATHS) {
        if (!QFileInfo::exists(path))
            continue;
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        if (const QImage image = reader.read(); !image.isNull())
            return QPixmap::fromImage(image);
    }
    return std::nullopt;
}

void set_background(QWidget* widget, const QColor& background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于"));
    set_window_icon_from_file(this);
    setWindowModality(Qt::ApplicationModal);

    auto* content = new QWidget;
    auto* feature_label = new QLabel(FEATURE_TEXT, content);
    feature_label->setObjectName(QStringLiteral("feature_label"));
    feature_label->setTextFormat(Qt::PlainText);
    feature_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    feature_label->setContentsMargins(10, 5, 10, 5);

    // The area keeps its size whatever it holds: a larger image is cut off at
    // the right, left and bottom, a smaller one leaves white around it.
    auto* image_area = new QFrame(content);
    image_area->setObjectName(QStringLiteral("image_area"));
    image_area->setFixedSize(IMAGE_AREA_SIZE, IMAGE_AREA_SIZE);
    set_background(image_area, Qt::white);

    auto* image_label = new QLabel(image_area);
    image_label->setObjectName(QStringLiteral("image_label"));
    image_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    set_background(image_label, Qt::white);
    if (const std::optional<QPixmap> qr_code = load_qr_code()) {
        image_label->setPixmap(*qr_code);
        image_label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    } else {
        image_label->setTextFormat(Qt::PlainText);
        image_label->setText(FALLBACK_TEXT);
        image_label->setAlignment(Qt::AlignCenter);
        // A large system font wraps the text inside the square.
        image_label->setWordWrap(true);
        QPalette palette = image_label->palette();
        palette.setColor(QPalette::WindowText, QColor(u"gray"));
        image_label->setPalette(palette);
    }
    auto* image_layout = new QVBoxLayout(image_area);
    image_layout->setContentsMargins(0, 0, 0, 0);
    image_layout->addWidget(image_label);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(feature_label, 0, Qt::AlignHCenter);
    layout->addSpacing(5);
    layout->addWidget(image_area, 0, Qt::AlignHCenter);
    layout->addSpacing(5);

    // The dialog takes the size of its content once, so the text and the
    // image area always show whole in whatever font the platform uses,
    // unless the screen is smaller (a small one at a large scale): the
    // dialog then stays within it and its content scrolls.
    auto* scroll_area = new QScrollArea(this);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setWidgetResizable(true);
    scroll_area->setWidget(content);
    auto* dialog_layout = new QVBoxLayout(this);
    dialog_layout->setContentsMargins(0, 0, 0, 0);
    dialog_layout->addWidget(scroll_area);
    QSize wanted = content->sizeHint();
    if (wanted.height() > room_on_screen(*this).height())
        wanted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_area);
    fit_to_screen(*this, wanted, WindowSizing::Fixed);
}

}  // namespace quillix
