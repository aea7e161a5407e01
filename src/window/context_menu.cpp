/*
 * Builds the right-click menu from the MENU_ENTRIES table, in table order: separators, plain
 * commands, check items tied to an AppOptions member through a member pointer, and entries flagged
 * in_submenu that go into one submenu made on demand. Each action's triggered signal is re-emitted
 * as triggered(command), and actions_ maps each command to its action. The same table serves
 * switched_option and show_options, so a check item's option is named in one place. popup
 * refreshes the check marks and enabled states before every showing.
 */
#include "window/context_menu.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QString>

namespace quillix {

namespace {

enum class EntryKind { Command, Check, Separator };

struct MenuEntry {
    EntryKind kind;
    const char16_t* label = nullptr;
    MenuCommand command = MenuCommand::Clear;
    // The option a check item mirrors.
    bool AppOptions::*option = nullptr;
    // Entries of the submenu, which stands where its first entry does.
    bool in_submenu = false;
};

constexpr EntryKind COMMAND = EntryKind::Command;
constexpr EntryKind CHECK = EntryKind::Check;
constexpr MenuEntry SEPARATOR{EntryKind::Separator};

// The menu from top to bottom. In the labels "..." is three full stops and
// "……" two horizontal ellipses.
const MenuEntry MENU_ENTRIES[] = {
    {COMMAND, u"清空", MenuCommand::Clear},
    SEPARATOR,
    {COMMAND, u"剪切", MenuCommand::Cut},
    {COMMAND, u"复制", MenuCommand::Copy},
    {COMMAND, u"粘贴", MenuCommand::Paste},
    {COMMAND, u"复制大写金额", MenuCommand::CopyCapitalAmount},
    {COMMAND, u"复制合计", MenuCommand::CopyTotal},
    {COMMAND, u"复制为表格", MenuCommand::CopyTable},
    {COMMAND, u"打印...", MenuCommand::Print},
    {COMMAND, u"导出PDF...", MenuCommand::ExportPdf},
    SEPARATOR,
    {COMMAND, u"字体字号...", MenuCommand::ChangeFont, nullptr, true},
    {COMMAND, u"数字颜色...", MenuCommand::ChangeDigitColor, nullptr, true},
    {COMMAND, u"符号颜色...", MenuCommand::ChangeOperatorColor, nullptr, true},
    {COMMAND, u"结果颜色...", MenuCommand::ChangeResultColor, nullptr, true},
    {COMMAND, u"小数位数设置...", MenuCommand::SetDecimalPlaces},
    SEPARATOR,
    {CHECK, u"千分位分节显示", MenuCommand::ToggleThousandsSeparator, &AppOptions::use_thousands_separator},
    {CHECK, u"仅允许输入数字", MenuCommand::ToggleRestrictInput, &AppOptions::restrict_input},
    {CHECK, u"窗口总在最前端", MenuCommand::ToggleTopmost, &AppOptions::topmost},
    {CHECK, u"自动复制计算结果", MenuCommand::ToggleAutoCopy, &AppOptions::auto_copy_result},
    {CHECK, u"显示合计栏", MenuCommand::ToggleShowTotals, &AppOptions::show_totals},
    {CHECK, u"复制时去掉千分位", MenuCommand::ToggleCopyWithoutSeparators, &AppOptions::copy_without_separators},
    SEPARATOR,
    {COMMAND, u"关于\u2026\u2026", MenuCommand::ShowAbout},
};

const QString SUBMENU_LABEL = QStringLiteral("外观设置");

}  // namespace

// Linear search of the table; the first non-separator entry with the command decides, and a plain
// command entry returns its null option.
bool AppOptions::*switched_option(MenuCommand command)
{
    for (const MenuEntry& entry : MENU_ENTRIES) {
        // Separators are skipped because their command field defaults to Clear and would otherwise
        // answer for Clear.
        if (entry.kind != EntryKind::Separator && entry.command == command)
            return entry.option;
    }
    return nullptr;
}

ContextMenu::ContextMenu(QWidget* owner, const AppOptions& options) : QObject(owner)
{
    menu_ = new QMenu(owner);
    menu_->setTearOffEnabled(false);
    for (const MenuEntry& entry : MENU_ENTRIES) {
        if (entry.kind == EntryKind::Separator) {
            menu_->addSeparator();
            continue;
        }
        QMenu* target = menu_;
        if (entry.in_submenu) {
            // The submenu is made when the first in_submenu entry is met and added to the main
            // menu at that point, so it stands where that entry would; later flagged entries join
            // it.
            if (!submenu_) {
                submenu_ = new QMenu(SUBMENU_LABEL, menu_);
                submenu_->setTearOffEnabled(false);
                menu_->addMenu(submenu_);
            }
            target = submenu_;
        }
        QAction* action = target->addAction(QString::fromUtf16(entry.label));
        action->setCheckable(entry.kind == EntryKind::Check);
        const MenuCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { emit triggered(command); });
        // Each command appears once in the table, so each key is set once; action() and
        // show_options use at(), which throws for a command with no entry.
        actions_[command] = action;
    }
    show_options(options);
}

void ContextMenu::show_options(const AppOptions& options)
{
    for (const MenuEntry& entry : MENU_ENTRIES) {
        if (entry.option)
            actions_.at(entry.command)->setChecked(options.*entry.option);
    }
}

void ContextMenu::prepare()
{
    for (QMenu* menu : {menu_, submenu_}) {
        // Skips a submenu that was never built and a menu already on screen.
        if (!menu || menu->isVisible())
            continue;
        menu->ensurePolished();
        menu->adjustSize();
        (void)menu->grab();
    }
}

void ContextMenu::popup(const QPoint& screen_position, const AppOptions& options,
                        const std::function<bool(MenuCommand command)>& enabled)
{
    show_options(options);
    // Every action is asked each time, so an enabled state from an earlier popup never lingers.
    for (const auto& [command, action] : actions_)
        action->setEnabled(enabled(command));
    menu_->popup(screen_position);
}

}  // namespace quillix
