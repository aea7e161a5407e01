#pragma once

// What a screen reader learns of the totals bar. The bar draws its text from
// images, so without this a screen reader finds an unnamed filler there.

#include <QAccessibleWidget>
#include <QString>

namespace quillix {

class TotalsBar;

// A status bar named by the bar's accessible name, whose value is the text
// the bar shows.
class TotalsBarAccessible : public QAccessibleWidget {
public:
    explicit TotalsBarAccessible(TotalsBar* bar);

    [[nodiscard]] QString text(QAccessible::Text kind) const override;
};

// Has Qt describe every TotalsBar by a TotalsBarAccessible. Installs the
// factory on its first call only; a factory installed twice would be asked
// twice for every widget.
void install_totals_bar_accessibility();

}  // namespace quillix
