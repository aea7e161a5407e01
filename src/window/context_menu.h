#pragma once

// The right-click menu of the text area, the only way to the commands and
// options: built from one table of its entries.

#include "store/app_options.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <map>

class QAction;
class QMenu;
class QWidget;

namespace quillix {

enum class MenuCommand {
    Clear,
    Cut,
    Copy,
    Paste,
    CopyCapitalAmount,
    CopyTotal,
    CopyTable,
    Print,
    ExportPdf,
    ChangeFont,
    ChangeDigitColor,
    ChangeOperatorColor,
    ChangeResultColor,
    SetDecimalPlaces,
    ToggleThousandsSeparator,
    ToggleRestrictInput,
    ToggleTopmost,
    ToggleAutoCopy,
    ToggleShowTotals,
    ToggleCopyWithoutSeparators,
    ShowAbout,
};

// The option the check item of `command` mirrors, from the menu's table;
// nullptr for a command that is no check item.
[[nodiscard]] bool AppOptions::*switched_option(MenuCommand command);

class ContextMenu : public QObject {
    Q_OBJECT

public:
    // Builds the menu, owned by `owner`, its check marks set from `options`.
    ContextMenu(QWidget* owner, const AppOptions& options);

    // Pops the menu up at `screen_position`. The options are authoritative:
    // the check marks show them as they stand; `enabled` says which commands
    // can be chosen now.
    void popup(const QPoint& screen_position, const AppOptions& options,
               const std::function<bool(MenuCommand command)>& enabled);

    [[nodiscard]] QMenu* menu() const { return menu_; }
    [[nodiscard]] QMenu* submenu() const { return submenu_; }
    // The entry of `command`; its check mark is the variable of a check item.
    [[nodiscard]] QAction* action(MenuCommand command) const { return actions_.at(command); }
    // The check marks show `options`, as after an undo took an option back.
    void show_options(const AppOptions& options);
    // Lays the menu out and paints it once, unseen, ahead of its first
    // opening. The first layout of the labels loads the fonts they need and
    // the first paint draws their glyphs: 15-25 ms that otherwise held up
    // the first right click of a run.
    void prepare();

signals:
    // The user chose `command`; a check item has taken its new state.
    void triggered(MenuCommand command);

private:
    QMenu* menu_ = nullptr;
    QMenu* submenu_ = nullptr;
    std::map<MenuCommand, QAction*> actions_;
};

}  // namespace quillix
