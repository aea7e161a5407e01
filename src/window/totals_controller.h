#pragma once

// The totals of the sheet as the user asks for them: what they are of (the
// selected lines, else all), the bar that shows them (kept by TotalsUpkeep),
// and the commands that copy them, 复制合计, 复制大写金额 and 复制为表格
// (the lines with their results and the total, as a spreadsheet's cells
// take them). A total goes
// anywhere only once every line it covers is up to date.

#include "store/app_options.h"
#include "window/app_services.h"
#include "window/totals_upkeep.h"
#include "ui/sheet_print.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QFont;
class QPlainTextEdit;
class QWidget;

namespace quillix {

class ColorTagger;
class IdleScheduler;
class SheetCalculation;
class SheetTotals;
class TextMirror;
class TotalsBar;
class WorkFinisher;

class TotalsController : public QObject {
    Q_OBJECT

public:
    struct Parts {
        QPlainTextEdit* area = nullptr;
        SheetTotals* totals = nullptr;
        SheetCalculation* calculation = nullptr;
        TextMirror* mirror = nullptr;
        ColorTagger* colours = nullptr;
        TotalsBar* bar = nullptr;
        IdleScheduler* scheduler = nullptr;
    };

    // `options` and `services` must outlive the controller; the progress
    // window of work the totals wait for opens over `root`.
    TotalsController(const Parts& parts, const AppOptions& options, const AppServices& services, QWidget* root,
                     QObject* parent = nullptr);
    ~TotalsController() override;

    [[nodiscard]] TotalsScope scope() const;
    // Whether the lines the totals are of may have a total: some line
    // counts, or the answer is not known yet.
    [[nodiscard]] bool may_have_total() const;
    // The capital form of the result a pass would copy at the cursor,
    // worked out without touching the text.
    [[nodiscard]] std::optional<QString> capital_amount_at_cursor() const;
    // True while changed lines still wait to be counted in the totals shown.
    [[nodiscard]] bool has_pending() const;

    void copy_capital_amount();
    void copy_total();
    void copy_table();
    // The lines to put on paper with their totals, as plain data; nullopt
    // when the user cancelled the work the sheet waited for.
    [[nodiscard]] std::optional<PaperSheet> paper_sheet(const QString& title);

    // The bar shows or hides as the option now says; hidden, it costs
    // nothing, and lines are counted again once it shows.
    void follow_shown();
    void set_text_font(const QFont& font);
    // The format results are rendered in changed.
    void set_format(const ResultFormat& format);

    [[nodiscard]] TotalsUpkeep& upkeep() const { return *upkeep_; }

private:
    Parts parts_;
    const AppOptions& options_;
    TotalsUpkeep* upkeep_ = nullptr;
    std::unique_ptr<WorkFinisher> finisher_;
};

}  // namespace quillix
