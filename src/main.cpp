// Quillix: a desktop calculator in which every line of text is a calculation.

#include "app/calculator_app.h"
#include "ui/toolkit_translations.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    quillix::install_toolkit_translations(application, QLocale());
    QWidget window;
    quillix::CalculatorApp calculator(&window);
    window.show();
    return QApplication::exec();
}
