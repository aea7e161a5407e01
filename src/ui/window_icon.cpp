#include "ui/window_icon.h"

#include <QDirIterator>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

// Q_INIT_RESOURCE declares the resource's initialiser in the enclosing
// namespace, so it is called from the global one. The call also keeps the
// linker from dropping the resource's object out of the static library.
static void init_icon_resource()
{
    Q_INIT_RESOURCE(quillix_icon);
}

namespace quillix {

namespace {

QIcon built_in_icon()
{
    static const bool initialised = (init_icon_resource(), true);
    Q_UNUSED(initialised);
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/quillix/icons"), QDir::Files, QDirIterator::Subdirectories);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}

}  // namespace

QIcon application_icon()
{
    return QIcon::fromTheme(APP_ID, built_in_icon());
}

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
    window->setWindowIcon(icon.isNull() ? application_icon() : icon);
}

}  // namespace quillix
