/*
 * Registers a Qt accessibility factory that gives each TotalsBar a status-bar description whose
 * Value text is the bar's own text, installed once through install_totals_bar_accessibility().
 */
#include "ui/totals_bar_accessible.h"

#include "ui/totals_bar.h"

#include <mutex>

namespace quillix {

namespace {

QAccessibleInterface* totals_bar_interface(const QString& /*class_name*/, QObject* object)
{
    auto* bar = qobject_cast<TotalsBar*>(object);
    // Returning nullptr for any other object leaves it to Qt's other factories or its default
    // description.
    return bar ? new TotalsBarAccessible(bar) : nullptr;
}

}  // namespace

TotalsBarAccessible::TotalsBarAccessible(TotalsBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) { }

QString TotalsBarAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return static_cast<const TotalsBar*>(widget())->text();
    return QAccessibleWidget::text(kind);
}

void install_totals_bar_accessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&totals_bar_interface); });
}

}  // namespace quillix
