#include "features/workspace/workspace_menus.h"

#include "l10n/app_localizations.h"

namespace zembra {

namespace workspace_menus {

namespace {

constexpr int actionCount = int(WorkspaceMenuAction::whatsNew) + 1;

QString title(const char *english)
{
    return uiText(QString::fromUtf8(english));
}

} // namespace

qint64 idOf(WorkspaceMenuAction action)
{
    return qint64(action) + 1;
}

std::optional<WorkspaceMenuAction> actionOf(qint64 id)
{
    if (id < 1 || id > actionCount)
        return std::nullopt;
    return WorkspaceMenuAction(id - 1);
}

std::vector<PlatformMenuItem> build(const WorkspaceMenuState &state)
{
    using Item = PlatformMenuItem;
    const auto has = [&state](WorkspaceMenuAction action) { return !state.hasCommand || state.hasCommand(action); };
    const auto item = [&has](WorkspaceMenuAction action, QString label, QKeySequence shortcut, bool enabled) {
        return Item::command(idOf(action), std::move(label), std::move(shortcut), enabled && has(action));
    };
    using A = WorkspaceMenuAction;
    const bool open = state.projectOpen;

    // The application menu keeps its product name in every language.
    std::vector<Item> application{
        Item::platform(platform_menu_roles::about),
        Item::divider(),
        item(A::settings, title(uiKey("Settings…")), QKeySequence(Qt::CTRL | Qt::Key_Comma), true),
        Item::divider(),
        Item::platform(platform_menu_roles::quit),
    };

    std::vector<Item> exports{
        item(A::exportMarkdown, QStringLiteral("Markdown…"), {}, open),
        item(A::exportText, title(uiKey("Plain Text…")), {}, open),
        Item::divider(),
        item(A::exportDocx, title(uiKey("Word Document…")), {}, open),
        item(A::exportEpub, QStringLiteral("EPUB…"), {}, open),
        item(A::exportPdf, QStringLiteral("PDF…"), {}, open),
    };
    std::vector<Item> file{
        item(A::newProject, title(uiKey("New Project")), QKeySequence(Qt::CTRL | Qt::Key_N), true),
        item(A::openProject, title(uiKey("Open…")), QKeySequence(Qt::CTRL | Qt::Key_O), true),
        item(A::openDemoBooks, title(uiKey("Open Demo Books…")), {}, true),
        Item::divider(),
        item(A::save, title(uiKey("Save")), QKeySequence(Qt::CTRL | Qt::Key_S), state.canSave),
        Item::divider(),
        Item::submenu(title(uiKey("Export")), std::move(exports)),
    };

    std::vector<Item> edit{
        item(A::undo, title(uiKey("Undo")), QKeySequence(Qt::CTRL | Qt::Key_Z), true),
        item(A::redo, title(uiKey("Redo")), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true),
        Item::divider(),
        item(A::cut, title(uiKey("Cut")), QKeySequence(Qt::CTRL | Qt::Key_X), true),
        item(A::copy, title(uiKey("Copy")), QKeySequence(Qt::CTRL | Qt::Key_C), true),
        item(A::paste, title(uiKey("Paste")), QKeySequence(Qt::CTRL | Qt::Key_V), true),
        item(A::selectAll, title(uiKey("Select All")), QKeySequence(Qt::CTRL | Qt::Key_A), true),
        Item::divider(),
        item(A::findReplace, title(uiKey("Find and Replace…")), QKeySequence(Qt::CTRL | Qt::Key_F), open),
    };
    // The Edit menu's title has a key of its own, so that its Russian form
    // can differ from the verb; the English interface shows plain "Edit".
    QString editTitle = title(uiKey("Edit menu"));
    if (editTitle == QLatin1String("Edit menu"))
        editTitle = QStringLiteral("Edit");

    std::vector<Item> view{
        item(A::toggleStructure,
             state.structurePanelVisible ? title(uiKey("Hide Structure")) : title(uiKey("Show Structure")), {}, true),
        item(A::toggleFocusMode, state.focusMode ? title(uiKey("Exit Focus Mode")) : title(uiKey("Focus mode")), {},
             open),
        Item::divider(),
        Item::platform(platform_menu_roles::fullScreen),
    };
    std::vector<Item> window{
        Item::platform(platform_menu_roles::minimize),
        Item::platform(platform_menu_roles::zoom),
        Item::divider(),
        Item::platform(platform_menu_roles::bringAllToFront),
    };
    std::vector<Item> help{
        item(A::whatsNew, title(uiKey("What's new")), {}, true),
    };

    std::vector<Item> bar;
    bar.push_back(Item::submenu(QStringLiteral("Zembra"), std::move(application)));
    bar.push_back(Item::submenu(title(uiKey("File")), std::move(file)));
    bar.push_back(Item::submenu(editTitle, std::move(edit)));
    bar.push_back(Item::submenu(title(uiKey("View")), std::move(view)));
    bar.push_back(Item::submenu(title(uiKey("Window")), std::move(window)));
    bar.push_back(Item::submenu(title(uiKey("Help")), std::move(help)));
    return bar;
}

const PlatformMenuItem *find(const std::vector<PlatformMenuItem> &menuBar, WorkspaceMenuAction action)
{
    for (const PlatformMenuItem &item : menuBar) {
        if (item.kind == PlatformMenuItem::Kind::command && item.id == idOf(action))
            return &item;
        if (item.kind == PlatformMenuItem::Kind::submenu) {
            if (const PlatformMenuItem *found = find(item.children, action))
                return found;
        }
    }
    return nullptr;
}

} // namespace workspace_menus

} // namespace zembra
