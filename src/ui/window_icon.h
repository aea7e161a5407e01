#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace quillix {

// The name by which the desktop knows Quillix: its desktop entry and its
// icon in the theme carry it.
inline const QString APP_ID = QStringLiteral(QUILLIX_APP_ID);

// Quillix's own icon: the icon theme's under APP_ID where the desktop has
// one installed, else the one built into the program. Never null.
[[nodiscard]] QIcon application_icon();

// Gives `window` the icon held in `file_name`, looked up in the current
// working directory. The image format is recognised by the file's content,
// whatever its name ends in. A missing or unreadable file, or one that holds
// no image, gives the window application_icon() instead, without a message.
void set_window_icon_from_file(QWidget* window, const QString& file_name = QStringLiteral("Calc.dat"));

}  // namespace quillix
