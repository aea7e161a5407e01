#pragma once

// Brings lines up to date before their figures leave the window (a copied
// total, a printed sheet): the results they still wait for, then their
// judging for the totals. A figure is never taken from lines half done.

#include "window/app_services.h"

#include <QString>

class QWidget;

namespace quillix {

class SheetCalculation;
class SheetTotals;

class WorkFinisher {
public:
    WorkFinisher(SheetCalculation& calculation, SheetTotals& totals, const AppServices& services, QWidget* parent);

    // Lines `first` to `last` (numbers) brought up to date, with a progress
    // dialog titled `title` that offers 取消 once the work has taken half a
    // second; true when they are, false when the user cancelled (the work
    // done so far stays).
    bool finish(int first, int last, const QString& title);

private:
    SheetCalculation& calculation_;
    SheetTotals& totals_;
    const AppServices& services_;
    QWidget* parent_;
};

}  // namespace quillix
