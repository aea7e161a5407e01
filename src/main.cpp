// Quillix: a desktop calculator in which every line of text is a calculation.

#include "app/application_main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    return quillix::run_quillix(application);
}
