// Quillix: a desktop calculator in which every line of text is a calculation.

#include "app/calculator_app.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    quillix::CalculatorApp calculator(&window);
    window.show();
    return QApplication::exec();
}
