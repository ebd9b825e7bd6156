#pragma once

#include "data/records/records.h"
#include "features/editor/autosave_timer.h"
#include "features/editor/editor_details_panel.h"
#include "features/editor/editor_details_tab.h"
#include "features/editor/editor_pane_inputs.h"
#include "features/editor/pinned_chapter_pane.h"
#include "l10n/app_localizations.h"
#include "session/workspace_mode_controller.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace zembra {

class CommandRegistry;
class CompanionCommands;
class EditorController;
class EditorDisplayPreferences;
class EditorInspector;
class EditorPane;
class EditorSectionController;
class PinnedChapterPane;
class ProjectSessionController;
class WorkspaceSaveHandle;
class WorkspaceWindowContext;

// What the editor mode needs of the window around it: which of its panes
// show, the pinned section, and the commands of other areas on the section.
class EditorModeWindow
{
public:
    virtual ~EditorModeWindow() = default;

    virtual bool focusMode() const = 0;
    virtual bool inspectorVisible() const = 0;
    virtual void setInspectorVisible(bool visible) = 0;
    virtual EditorInspectorTab inspectorTab() const = 0;
    virtual void setInspectorTab(EditorInspectorTab tab) = 0;
    // Hides the comments when the inspector shows them, else shows them.
    virtual void toggleComments() = 0;
    virtual std::optional<qint64> pinnedNodeId() const = 0;
    // Through it the window saves the pinned pane.
    virtual WorkspaceSaveHandle &pinnedPaneKey() = 0;
    // The companions' commands (the window may make them again).
    virtual CompanionCommands &companions() = 0;
    virtual bool canAddToCollection(const std::optional<BookNode> &node) const = 0;
    // Asks for the collection over the parent widget.
    virtual void addToCollection(QWidget *parent) = 0;
    // The manuscript check of one section.
    virtual void checkSection(qint64 nodeId) = 0;
    // Runs an operation without waiting for it; an error shows in the
    // message bar.
    virtual void run(QCoro::Task<> task) = 0;
};

// The editor mode: the editor pane, the inspector beside it and the pinned
// section. It registers the commands of the pane's buttons and keeps them
// shown, enabled and checked for the selection, the project and the pin. Focus mode shows the editor over every mode, so the panes live as
// long as the window, which places them; createWidget() makes them and
// answers the editor pane. Each pane draws again on the session's signals
// that change what it shows. The editor keeps the section's text in every
// mode, so it never keeps the user here.
class EditorModeController : public QObject,
                             public WorkspaceModeController,
                             private EditorPaneActions,
                             private EditorInspectorActions
{
    Q_OBJECT

public:
    struct Services
    {
        ProjectSessionController &session;
        EditorController &editor;
        EditorSectionController &section;
        EditorDisplayPreferences &display;
        WorkspaceWindowContext &context;
        CommandRegistry &commands;
    };

    EditorModeController(Services services, EditorModeWindow &window, QObject *parent = nullptr);
    ~EditorModeController() override;

    static QString modeId() { return QStringLiteral("editor"); }

    QString id() const override { return modeId(); }
    QString titleKey() const override { return QString::fromUtf8(uiKey("Editor")); }
    QString icon() const override { return QStringLiteral("edit_note"); }
    bool needsBook() const override { return false; }
    // Makes the panes once; answers the editor pane.
    QWidget *createWidget(QWidget *parent) override;
    void activate(const WorkspaceModeRequest &) override {}

    EditorPane *pane() const;
    EditorInspector *inspector() const;
    PinnedChapterPane *pinnedPane() const;
    // How often the editor pane was drawn (tests count the redraws a change
    // causes).
    int paneRedraws() const { return _paneRedraws; }

    // Draws the editor pane and the inspector now (a queued redraw is
    // dropped).
    void refreshPanes();
    // Shows, updates or removes the pinned pane for the pinned node; answers
    // the pane shown, none without one.
    PinnedChapterPane *updatePinnedPane(QWidget *parent);

private:
    class PinnedActions;

    void queueRefresh();
    std::optional<BookNode> selected() const;
    void registerCommands();
    // Shows, enables and checks the pane's commands for the present state.
    void updateCommands();

    // ---- the editor pane's controls ----
    void applyTextFormat(TextFormatAction action) override;
    void setLineHeight(double value) override;
    void setParagraphSpacing(double value) override;
    void setTextScale(double value) override;

    // ---- the inspector's controls ----
    void setTab(EditorInspectorTab tab) override;
    void close() override;
    void selectVersion(const NodeVersion &version) override;
    void renameVersion(const NodeVersion &version) override;
    void duplicateVersion(const NodeVersion &version) override;
    void deleteVersion(const NodeVersion &version) override;
    void toggleVersionLock(const NodeVersion &version) override;
    void addVersionComment() override;
    void selectCommentAnchor(const VersionComment &comment) override;
    void editComment(const VersionComment &comment) override;
    void toggleCommentResolved(const VersionComment &comment) override;
    void deleteComment(const VersionComment &comment) override;
    void openPlanningItem(const PlanningItem &item) override;
    void managePlanningLinks(PlanningItemType type) override;
    void removePlanningLink(const PlanningItem &item) override;

    Services _services;
    EditorModeWindow &_window;
    std::unique_ptr<PinnedActions> _pinnedActions;
    QPointer<EditorPane> _pane;
    QPointer<EditorInspector> _inspector;
    QPointer<PinnedChapterPane> _pinned;
    bool _queued = false;
    int _paneRedraws = 0;
};

} // namespace zembra
