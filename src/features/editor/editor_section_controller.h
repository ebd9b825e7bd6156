#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/editor/rich/text_format_action.h"
#include "features/editor/visual_editor_handle.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zembra {

class CommandRegistry;
class EditorCommentCommands;
class EditorController;
class EditorPrompts;
class EditorTextModel;
class EditorVersionCommands;
class ProjectSessionController;
class RichClipboard;
class WorkspacePrompts;
struct VersionCommandResult;

// What the section's commands need of the window around them.
class EditorSectionWindow
{
public:
    virtual ~EditorSectionWindow() = default;

    // Saves the editor's text; with feedback the outcome is shown.
    virtual QCoro::Task<> saveSection(bool showFeedback) = 0;
    // Asks about unsaved text before it is replaced; false to stay.
    virtual QCoro::Task<bool> confirmLeaveUnsaved() = 0;
    // A backup of the book before a version is deleted, after saving the
    // section through the given step; true only when a backup file exists.
    virtual QCoro::Task<bool> backupBeforeVersionDelete(std::function<QCoro::Task<bool>()> save) = 0;
    // Shows the comments of the section beside the editor.
    virtual void showComments() = 0;
    // The editors' text scale, for the comparison's text.
    virtual double textScale() const = 0;
    virtual void showMessage(const UiText &text) = 0;
    // Runs a command's operation without waiting for it; an error it ends
    // with shows in the message bar.
    virtual void runCommand(QCoro::Task<> task) = 0;
};

// The editor mode's commands on the selected section: its versions, its
// comments, its formatting and its links to planning items. They act on the
// session's selection and the editing session's text, ask through the
// editor's prompts and report in the message bar.
class EditorSectionController : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        ProjectSessionController &session;
        EditorController &editor;
        EditorVersionCommands &versions;
        EditorCommentCommands &comments;
    };
    struct Prompts
    {
        EditorPrompts *editor = nullptr;
        WorkspacePrompts *choices = nullptr;
        RichClipboard *clipboard = nullptr;
    };

    EditorSectionController(Services services, Prompts prompts, EditorSectionWindow &window,
                            QObject *parent = nullptr);

    // The section's commands of the window: a new version, the comparison,
    // the lock, a comment, an image, copying as text. They are enabled while
    // the selected section allows them.
    void registerCommands(CommandRegistry &commands);

    // Through it the commands reach the visual editor of the editor pane.
    VisualEditorHandle &visualEditor() { return _visualEditor; }

    // ---- versions ----
    QCoro::Task<> selectVersion(NodeVersion version);
    QCoro::Task<> renameVersion(NodeVersion version);
    QCoro::Task<> duplicateVersion(NodeVersion version);
    QCoro::Task<> deleteVersion(NodeVersion version);
    QCoro::Task<> toggleVersionLock(NodeVersion version);
    // The toolbar's lock button: the current version, when there is one.
    QCoro::Task<> toggleCurrentVersionLock();
    QCoro::Task<> createVersionFromCurrent();
    QCoro::Task<> compareVersions();
    void createVersionFromComparison(const NodeVersion &version);

    // ---- comments ----
    QCoro::Task<> addVersionComment();
    QCoro::Task<> editVersionComment(VersionComment comment);
    void toggleVersionCommentResolved(const VersionComment &comment);
    QCoro::Task<> deleteVersionComment(VersionComment comment);
    void selectVersionCommentAnchor(const VersionComment &comment);

    // ---- formatting ----
    void applyTextFormat(TextFormatAction action);
    QCoro::Task<> insertProjectImage();
    void copyCurrentSectionAsText();

    // ---- planning links ----
    QCoro::Task<> managePlanningLinks(PlanningItemType type);
    void removePlanningLink(const PlanningItem &item);

private:
    // Enables the section's commands for the selection, its versions and
    // its lock.
    void updateCommands();
    // A silent save that answers whether the editor is saved afterwards.
    std::function<QCoro::Task<bool>()> silentSaveStep();
    // Shows the message of a version command that ended stale or failed;
    // true when it did.
    bool reportVersionProblem(const VersionCommandResult &result);
    void loadIntoEditor(const std::optional<NodeVersion> &version);
    void showCommentProblem(const char *what, const std::optional<QString> &error);
    QCoro::Task<std::optional<QString>> askCommentBody(std::optional<QString> quotedText, QString initialValue = {});
    bool currentVersionLocked() const;
    EditorTextModel &body();

    Services _services;
    Prompts _prompts;
    EditorSectionWindow &_window;
    QPointer<CommandRegistry> _commands;
    VisualEditorHandle _visualEditor;
};

} // namespace zembra
