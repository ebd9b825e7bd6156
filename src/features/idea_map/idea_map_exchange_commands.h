#pragma once

#include "features/idea_map/idea_map_exchange_service.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zembra {

class BackgroundJobs;
class FilePanels;
class IdeaMapBoardController;
class IdeaMapPrompts;
class IdeaMapWorkspaceController;
class ProjectIdeaMapRepository;
class ProjectStructureRepository;
class ProjectVersionRepository;
class RichClipboard;

enum class IdeaMapExportAction { png, json };

// What the commands that connect the map with the book and with other
// programs work with. The structure and version repositories are the same
// project as the idea map's, so that one transaction holds all their writes.
struct IdeaMapCommandContext
{
    IdeaMapWorkspaceController &workspace;
    ProjectIdeaMapRepository &database;
    IdeaMapPrompts &prompts;
    FilePanels *panels = nullptr;
    RichClipboard *clipboard = nullptr;
    ProjectStructureRepository *structure = nullptr;
    ProjectVersionRepository *versions = nullptr;
    // Where the import reads its file, off the interface thread.
    BackgroundJobs *jobs = nullptr;
    // The structure changed: the window reads the book's nodes again.
    std::function<void()> nodesChanged;
    std::function<void(const UiText &)> showMessage;
    // The project's file: the import writes its pictures through a
    // connection of its own, off the interface thread. Empty: it writes
    // through the database above.
    QString projectPath;
};

// The map's picture and exchange file, its import, and the clipboard: copy,
// paste and duplicate. Paste and duplicate write in one transaction, so a
// failure part-way leaves the board as it was. No widget.
class IdeaMapExchangeCommands : public QObject
{
    Q_OBJECT
public:
    // The first line of the clipboard text that carries cards.
    static constexpr const char *kClipboardMarker = "ZEMBRA_IDEA_MAP";
    static constexpr const char *kClipboardFormat = "zembra-idea-map-v1";
    // Pasted and duplicated cards lie this far right of and below the originals.
    static constexpr double kPasteOffset = 32;

    explicit IdeaMapExchangeCommands(IdeaMapCommandContext context, QObject *parent = nullptr);

    // The board's title made safe for a file name, "_idea_map." and the extension.
    static QString suggestedFileName(const QString &boardTitle, const QString &extension);

    void exportMap(IdeaMapExportAction action);
    // The file is read, checked and its pictures decoded as a background
    // job (its progress shows while it runs); the writes, megabytes of
    // pictures, run as a second job while the board is held in its loading
    // state, and the interface thread only shows the result.
    QCoro::Task<> importMap();

    void copySelection();
    void pasteCards();
    void duplicateSelection();

    // The clipboard text for the selected cards of the board and the
    // connections among them; empty when none is selected.
    QString clipboardText() const;

private:
    IdeaMapBoardController &board() const;
    void show(const UiText &text) const;
    std::optional<QString> projectUuid() const;
    void pasteMarkedText(const QString &json);
    void pasteNote(const QString &text);
    void showImported(const IdeaMapImportResult &result);

    IdeaMapCommandContext m_context;
    IdeaMapExchangeService m_exchange;
};

} // namespace zembra
