#pragma once

#include "data/records/records.h"
#include "features/editor/continuous_editor_screen.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class EditorController;
class WorkspaceSaveRegistry;
class ProjectSessionController;
class WorkspaceSaveHandle;

// The editor's display values the companions share with the main editor.
struct CompanionEditorPreferences
{
    double lineHeight = 1.45;
    double paragraphSpacing = 8;
    double textScale = 1.0;
};

// What the companion commands need of the window.
class CompanionWindow
{
public:
    virtual ~CompanionWindow() = default;
    virtual std::optional<BookNode> selectedNode() const = 0;
    virtual QCoro::Task<> saveSection(bool showFeedback) = 0;
    virtual QCoro::Task<bool> confirmLeaveUnsaved() = 0;
    virtual void showMessage(const UiText &text) = 0;
    // The window is going away: nothing is shown any more.
    virtual bool closing() const = 0;
    virtual std::optional<qint64> pinnedNodeId() const = 0;
    // Pins the node for the open project (none unpins) and hides the
    // inspector when a node is pinned.
    virtual void setPinnedNode(std::optional<qint64> nodeId) = 0;
    virtual CompanionEditorPreferences editorPreferences() const = 0;
    virtual void setEditorTextScale(double value) = 0;
    // Shows the selected node's stored title and current text in the editor.
    virtual void reloadEditorFromSession() = 0;
};

// The window's commands of the editor's companions: pinning a section beside
// the editor and closing it, the continuous editor of a subtree, and keeping
// the main editor and the companions consistent with what the others wrote.
// No companion's unsaved text is dropped: every close, replacement and quit
// saves it first.
class CompanionCommands : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        ProjectSessionController &session;
        EditorController &editor;
        WorkspaceSaveHandle &pinnedKey;
        WorkspaceSaveRegistry &flushes;
    };
    // Shows the continuous editor's page until it closes and answers its
    // result; a maximised modal dialog when none is given.
    using ShowContinuousEditor = std::function<QCoro::Task<int>(ContinuousEditorScreen &)>;

    CompanionCommands(Services services, CompanionWindow &window, ShowContinuousEditor show = {},
                      QObject *parent = nullptr);

    // The pinned pane's save; true without a pane.
    QCoro::Task<bool> savePinnedEditor();
    // Saves the pinned pane and every section of an open continuous editor.
    QCoro::Task<bool> saveCompanions();
    // After each save of the pinned pane: the tree shows its title.
    void onPinnedEditorSaved();
    QCoro::Task<> closePinnedEditor();
    QCoro::Task<> togglePinnedCurrentNode();
    QCoro::Task<> showContinuousEditor(qint64 rootNodeId);

    // Raised whenever the companions must read their nodes again (the book
    // was restored or replaced, the continuous editor wrote sections).
    int reloadSerial() const { return _reloadSerial; }
    ContinuousEditorScreen *continuousEditor() const { return _continuous; }

    static bool canPin(const std::optional<BookNode> &node);
    static bool canOpenContinuous(const std::optional<BookNode> &node);

signals:
    void changed();

private:
    QCoro::Task<bool> showPage(ContinuousEditorScreenInputs inputs);
    void onProjectReplaced();

    Services _services;
    CompanionWindow &_window;
    ShowContinuousEditor _show;
    QPointer<ContinuousEditorScreen> _continuous;
    int _reloadSerial = 0;
};

} // namespace zembra
