/*
 * Turns the command registry's present state into the menu bar. A table indexed by action holds
 * the command id, English label and shortcut; add registers a command from its row, and build
 * later reads the registered action back, so changes to its text, shortcut or enabled state show
 * in the next bar built. Items carry numeric ids from idOf, which actionOf turns back into actions
 * when the host reports a choice. Nothing is cached here: each build starts afresh, and labels are
 * translated at that moment.
 */
#include "features/workspace/workspace_menus.h"

#include "l10n/app_localizations.h"

#include <QAction>

namespace zembra {

namespace workspace_menus {

namespace {

// Counts on whatsNew being the last enumerator. An action added after it would fall outside the
// table and be refused by actionOf; one added before it needs a row at the same position, or the
// later rows shift to the wrong actions.
constexpr int actionCount = int(WorkspaceMenuAction::whatsNew) + 1;

struct MenuCommand
{
    const char *id;
    // English; translated when shown unless it is a name kept as it is.
    const char *label;
    bool translated;
    QKeyCombination shortcut;
};

// Marks a row without a shortcut; shortcutOf compares against it.
constexpr QKeyCombination none{};

// By WorkspaceMenuAction's value.
const MenuCommand menuCommands[actionCount] = {
    {command_ids::settings, uiKey("Settings…"), true, Qt::CTRL | Qt::Key_Comma},
    {command_ids::newProject, uiKey("New Project"), true, Qt::CTRL | Qt::Key_N},
    {command_ids::openProject, uiKey("Open…"), true, Qt::CTRL | Qt::Key_O},
    {command_ids::openDemoBooks, uiKey("Open Demo Books…"), true, none},
    {command_ids::save, uiKey("Save"), true, Qt::CTRL | Qt::Key_S},
    {command_ids::exportMarkdown, "Markdown…", false, none},
    {command_ids::exportText, uiKey("Plain Text…"), true, none},
    {command_ids::exportDocx, uiKey("Word Document…"), true, none},
    {command_ids::exportEpub, "EPUB…", false, none},
    {command_ids::exportPdf, "PDF…", false, none},
    {command_ids::undo, uiKey("Undo"), true, Qt::CTRL | Qt::Key_Z},
    {command_ids::redo, uiKey("Redo"), true, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
    {command_ids::cut, uiKey("Cut"), true, Qt::CTRL | Qt::Key_X},
    {command_ids::copy, uiKey("Copy"), true, Qt::CTRL | Qt::Key_C},
    {command_ids::paste, uiKey("Paste"), true, Qt::CTRL | Qt::Key_V},
    {command_ids::selectAll, uiKey("Select All"), true, Qt::CTRL | Qt::Key_A},
    {command_ids::findReplace, uiKey("Find and Replace…"), true, Qt::CTRL | Qt::Key_F},
    {command_ids::toggleStructure, uiKey("Hide Structure"), true, none},
    {command_ids::toggleFocusMode, uiKey("Focus mode"), true, none},
    {command_ids::whatsNew, uiKey("What's new"), true, none},
};

const MenuCommand &commandOf(WorkspaceMenuAction action)
{
    // The index is not checked, so the action must be a real enumerator; actionOf checks the range
    // for ids that come from outside.
    return menuCommands[int(action)];
}

QString title(const char *english)
{
    return uiText(QString::fromUtf8(english));
}

QString labelOf(const MenuCommand &command, const QString &english)
{
    // The English text itself is the translation key, so a caller must pass text that has not been
    // translated yet.
    return command.translated ? uiText(english) : english;
}

QKeySequence shortcutOf(const MenuCommand &command)
{
    // A default QKeyCombination holds Qt::Key_unknown, so a sequence made from it would not be
    // empty; the empty QKeySequence is returned instead.
    return command.shortcut == none ? QKeySequence() : QKeySequence(command.shortcut);
}

PlatformMenuItem itemOf(const CommandRegistry &commands, WorkspaceMenuAction action)
{
    const MenuCommand &command = commandOf(action);
    const QAction *registered = commands.find(commandId(action));
    // A command nobody has registered still gets its item, disabled and with the table's label and
    // shortcut, so the bar keeps its shape whichever owners have registered.
    if (!registered)
        return PlatformMenuItem::command(idOf(action), labelOf(command, QString::fromUtf8(command.label)),
                                         shortcutOf(command), false);
    // The registered text is preferred to the table's, so an owner can reword an item, such as the
    // one that starts as "Hide Structure", by setting another English text on the action. The
    // translated flag still comes from the table.
    return PlatformMenuItem::command(idOf(action), labelOf(command, registered->text()), registered->shortcut(),
                                     registered->isEnabled());
}

} // namespace

qint64 idOf(WorkspaceMenuAction action)
{
    // Ids start at 1, so the action with value 0 gets id 1 and an id of 0 stands for no action.
    return qint64(action) + 1;
}

std::optional<WorkspaceMenuAction> actionOf(qint64 id)
{
    // The range is checked before the cast, so an unknown id gives nullopt and never reaches the
    // table.
    if (id < 1 || id > actionCount)
        return std::nullopt;
    return WorkspaceMenuAction(id - 1);
}

QString commandId(WorkspaceMenuAction action)
{
    return QString::fromLatin1(commandOf(action).id);
}

QAction *add(CommandRegistry &commands, WorkspaceMenuAction action, CommandRegistry::Handler handler)
{
    const MenuCommand &command = commandOf(action);
    // The label is registered in English and translated only in itemOf, so after a language change
    // a rebuilt bar is enough and the command need not be registered again.
    return commands.add(commandId(action), QString::fromUtf8(command.label), std::move(handler), shortcutOf(command));
}

std::vector<PlatformMenuItem> build(const CommandRegistry &commands)
{
    using Item = PlatformMenuItem;
    using A = WorkspaceMenuAction;
    // Captures the registry by reference, which is fine because the lambda is used only during
    // this call.
    const auto item = [&commands](A action) { return itemOf(commands, action); };

    // The application menu keeps its product name in every language.
    std::vector<Item> application{
        Item::platform(platform_menu_roles::about), Item::divider(), item(A::settings), Item::divider(),
        Item::platform(platform_menu_roles::quit),
    };

    std::vector<Item> exports{
        item(A::exportMarkdown), item(A::exportText), Item::divider(),
        item(A::exportDocx),     item(A::exportEpub), item(A::exportPdf),
    };
    std::vector<Item> file{
        item(A::newProject), item(A::openProject), item(A::openDemoBooks), Item::divider(), item(A::save),
        Item::divider(),     Item::submenu(title(uiKey("Export")), std::move(exports)),
    };

    std::vector<Item> edit{
        item(A::undo),  item(A::redo),      Item::divider(),   item(A::cut),
        item(A::copy),  item(A::paste),     item(A::selectAll), Item::divider(),
        item(A::findReplace),
    };
    // The Edit menu's title has a key of its own, so that its Russian form
    // can differ from the verb; the English interface shows plain "Edit".
    QString editTitle = title(uiKey("Edit menu"));
    // Getting the key back means no translation replaced it, and its wording is not meant to be
    // shown.
    if (editTitle == QLatin1String("Edit menu"))
        editTitle = QStringLiteral("Edit");

    std::vector<Item> view{
        item(A::toggleStructure),
        item(A::toggleFocusMode),
        Item::divider(),
        Item::platform(platform_menu_roles::fullScreen),
    };
    std::vector<Item> window{
        Item::platform(platform_menu_roles::minimize),
        Item::platform(platform_menu_roles::zoom),
        Item::divider(),
        Item::platform(platform_menu_roles::bringAllToFront),
    };
    std::vector<Item> help{item(A::whatsNew)};

    std::vector<Item> bar;
    bar.push_back(Item::submenu(QStringLiteral("Zembra"), std::move(application)));
    bar.push_back(Item::submenu(title(uiKey("File")), std::move(file)));
    bar.push_back(Item::submenu(editTitle, std::move(edit)));
    bar.push_back(Item::submenu(title(uiKey("View")), std::move(view)));
    bar.push_back(Item::submenu(title(uiKey("Window")), std::move(window)));
    bar.push_back(Item::submenu(title(uiKey("Help")), std::move(help)));
    return bar;
}

// Searches depth first, in menu order. The pointer leads into menuBar itself, so it holds only
// while that vector lives unchanged; do not pass a temporary and keep the result.
const PlatformMenuItem *find(const std::vector<PlatformMenuItem> &menuBar, WorkspaceMenuAction action)
{
    for (const PlatformMenuItem &item : menuBar) {
        // The kind is tested before the id, so a divider, platform item or submenu is not taken
        // for a command whatever id it carries.
        if (item.kind == PlatformMenuItem::Kind::command && item.id == idOf(action))
            return &item;
        if (item.kind == PlatformMenuItem::Kind::submenu) {
            if (const PlatformMenuItem *found = find(item.children, action))
                return found;
        }
    }
    // Inside a submenu this only ends that branch, and the caller's loop goes on with the next
    // item.
    return nullptr;
}

} // namespace workspace_menus

} // namespace zembra
