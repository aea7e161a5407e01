#pragma once

#include <QString>

class QWidget;

namespace quillix {

// Gives `window` the icon held in `file_name`, looked up in the current
// working directory. The image format is recognised by the file's content,
// whatever its name ends in. A missing or unreadable file, or one that holds
// no image, leaves the window's icon as it was, without a message.
void set_window_icon_from_file(QWidget* window, const QString& file_name = QStringLiteral("Calc.dat"));

}  // namespace quillix
