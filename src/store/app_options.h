#pragma once

#include <QString>

namespace quillix {

// The options of the calculator with their constructor defaults, in the order
// they are set at start-up. The settings file overwrites them; a key missing
// from the file gives a fallback of its own, which differs from these.
struct AppOptions {
    QString current_font_family = QStringLiteral("Arial");
    int current_font_size = 20;
    bool use_thousands_separator = true;
    bool restrict_input = true;
    bool topmost = true;
    // -1: no fixed number of places; otherwise every result shows exactly this many.
    int decimal_places = -1;
    // "round", "floor" or "ceil"; other texts are kept as read.
    QString round_mode = QStringLiteral("round");
    bool auto_copy_result = true;
    // The bar of totals along the bottom of the window.
    bool show_totals = true;
    // Figures go to the clipboard without grouping commas, as ERP and bank
    // forms want them; the text keeps its commas.
    bool copy_without_separators = false;
    // Colour texts as the toolkit reads them: a name or "#rrggbb".
    QString digit_color = QStringLiteral("blue");
    QString operator_color = QStringLiteral("red");
    QString result_color = QStringLiteral("green");
    // Not an option the user sets: the text was saved while its results
    // were still being brought in line with the options, so the next start
    // finishes that.
    bool recalculate_results = false;

    bool operator==(const AppOptions& other) const = default;
};

// The options results are rendered by, which an option change of the sheet
// sets together and its undo takes back together.
struct ResultOptions {
    bool use_thousands_separator = true;
    int decimal_places = -1;
    QString round_mode = QStringLiteral("round");

    [[nodiscard]] static ResultOptions of(const AppOptions& options)
    {
        return {options.use_thousands_separator, options.decimal_places, options.round_mode};
    }
    void apply_to(AppOptions& options) const
    {
        options.use_thousands_separator = use_thousands_separator;
        options.decimal_places = decimal_places;
        options.round_mode = round_mode;
    }

    bool operator==(const ResultOptions& other) const = default;
};

}  // namespace quillix
