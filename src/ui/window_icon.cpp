#include "ui/window_icon.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

namespace quillix {

void set_window_icon_from_file(QWidget* window, const QString& file_name)
{
    // QIcon(file_name) would not do: it keeps a file it cannot read as a
    // non-null icon. An ICO file holds several sizes, each taken here; of an
    // animation only the first frame.
    QImageReader reader(file_name);
    reader.setDecideFormatFromContent(true);
    QIcon icon;
    do {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        icon.addPixmap(QPixmap::fromImage(image));
    } while (!reader.supportsAnimation() && reader.jumpToNextImage());
    if (!icon.isNull())
        window->setWindowIcon(icon);
}

}  // namespace quillix
