#pragma once

// The toolkit's own texts (the colour chooser, standard buttons) in the
// user's language, so that a Chinese window does not open English dialogs.

class QCoreApplication;
class QLocale;

namespace quillix {

// Installs Qt's translations for `locale` from Qt's translations folder; false
// (and nothing installed) when none exist for it. The translator belongs to
// `application`.
bool install_toolkit_translations(QCoreApplication& application, const QLocale& locale);

}  // namespace quillix
