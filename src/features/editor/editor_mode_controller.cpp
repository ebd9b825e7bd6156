/*
 * Connects the editor pane, the inspector and the pinned pane to the project session, the section
 * controller and the window. Session and editor signals go to queueRefresh, which gathers them
 * into one refreshPanes; that updates the commands, then hands the pane and, if visible, the
 * inspector a new set of inputs. Controls come back the other way: the panes call this object as
 * their actions, and it passes the request to the section, the display preferences or the window.
 * createWidget has to run before anything is drawn, while the commands work from construction on.
 */
#include "features/editor/editor_mode_controller.h"

#include "data/store/repositories/project_images_repository.h"
#include "features/editor/companion_commands.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_display_preferences.h"
#include "features/editor/editor_pane.h"
#include "features/editor/editor_save_service.h"
#include "features/editor/editor_section_controller.h"
#include "session/command_registry.h"
#include "session/project_repositories.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "session/workspace_window_context.h"

#include <QAction>
#include <QTimer>

namespace zembra {

namespace {

// A section that holds text to check: no folder, no note.
bool isTextSection(const std::optional<BookNode> &node)
{
    // An empty selection gives false, so callers may read the node once this has answered true.
    return node && node->nodeType != BookNodeType::folder && node->nodeType != BookNodeType::note;
}

} // namespace

// The pinned pane's requests, which go to the companions' commands.
class EditorModeController::PinnedActions final : public PinnedChapterPaneActions
{
public:
    // Keeps only a reference to the window and asks it for the companions at each call, so the
    // window has to outlive this object.
    explicit PinnedActions(EditorModeWindow &window)
        : _window(window)
    {
    }
    void close() override { _window.run(_window.companions().closePinnedEditor()); }
    void saved() override { _window.companions().onPinnedEditorSaved(); }

private:
    EditorModeWindow &_window;
};

EditorModeController::EditorModeController(Services services, EditorModeWindow &window, QObject *parent)
    : QObject(parent)
    , _services(services)
    , _window(window)
    , _pinnedActions(std::make_unique<PinnedActions>(window))
{
    // The panes draw again on what they show: the selection, the nodes, the
    // versions, the comments, the planning links and the editor's state.
    const ProjectSessionController &session = _services.session;
    // The braced list deduces a single type, so a signal added here needs the same signature as
    // the others.
    for (const auto signal : {&ProjectSessionController::selectionChanged, &ProjectSessionController::nodesChanged,
                              &ProjectSessionController::versionsChanged, &ProjectSessionController::commentsChanged,
                              &ProjectSessionController::planningLinksChanged})
        connect(&session, signal, this, &EditorModeController::queueRefresh);
    connect(&_services.editor, &EditorController::changed, this, &EditorModeController::queueRefresh);
    // This ends in updateCommands, so the window must already be able to answer canAddToCollection
    // while this object is being built, and pinnedNodeId too if a node is selected.
    registerCommands();
}

// Defined here because unique_ptr needs the complete PinnedActions to delete it, and that class is
// defined only in this source.
EditorModeController::~EditorModeController() = default;

QWidget *EditorModeController::createWidget(QWidget *parent)
{
    // The pane and the inspector are made together, so a pane that exists implies an inspector;
    // refreshPanes relies on that. While there is a pane, later calls return it and ignore the
    // parent. The inspector is not returned and is fetched through inspector().
    if (!_pane) {
        _pane = new EditorPane({}, parent);
        _inspector = new EditorInspector({}, parent);
    }
    return _pane;
}

EditorPane *EditorModeController::pane() const
{
    return _pane;
}

EditorInspector *EditorModeController::inspector() const
{
    return _inspector;
}

PinnedChapterPane *EditorModeController::pinnedPane() const
{
    return _pinned;
}

std::optional<BookNode> EditorModeController::selected() const
{
    return _services.session.selectedNode();
}

void EditorModeController::registerCommands()
{
    // The handlers look at the selection again when they run and do not rely on the enabled state
    // that updateCommands last set.
    CommandRegistry &commands = _services.commands;
    _services.section.registerCommands(commands);
    const auto add = [&commands](const char *id, const char *label, CommandRegistry::Handler handler) {
        return commands.add(QString::fromLatin1(id), QString::fromUtf8(label), std::move(handler));
    };
    // Only forwards to the toggleFocusMode command, so that command has to be registered for this
    // one to have an effect.
    add(editor_pane_commands::enterFocusMode, uiKey("Focus mode"),
        [this]() { _services.commands.run(QString::fromLatin1(command_ids::toggleFocusMode)); });
    add(editor_pane_commands::toggleInspector, uiKey("Details panel"),
        [this]() { _window.setInspectorVisible(!_window.inspectorVisible()); });
    add(editor_pane_commands::toggleComments, uiKey("Comments"), [this]() {
        if (_services.session.currentVersionId())
            _window.toggleComments();
    });
    QAction *pin = add(editor_pane_commands::togglePinned, uiKey("Pin current section"), [this]() {
        // The trigger flipped the checked state: it shows the pin as it is
        // until the pin changes.
        updateCommands();
        if (CompanionCommands::canPin(selected()))
            _window.run(_window.companions().togglePinnedCurrentNode());
    });
    // Makes the action carry the checked state that updateCommands sets from the window's pinned
    // node.
    pin->setCheckable(true);
    add(editor_pane_commands::showOnIdeaMap, uiKey("Show in idea map"), [this]() {
        if (const std::optional<qint64> nodeId = _services.session.selectedNodeId())
            _services.context.switchMode(QStringLiteral("ideaMap"), {.nodeId = *nodeId});
    });
    add(editor_pane_commands::openContinuousEditor, uiKey("Edit selected item with children"), [this]() {
        const std::optional<BookNode> node = selected();
        // node->id is read without a test of its own, so canOpenContinuous has to refuse an empty
        // node.
        if (_services.session.hasProject() && CompanionCommands::canOpenContinuous(node))
            _window.run(_window.companions().showContinuousEditor(node->id));
    });
    add(editor_pane_commands::addToCollection, uiKey("Add to collection"), [this]() {
        // The window that holds the pane is passed along, or null while there is no pane yet.
        if (_window.canAddToCollection(selected()))
            _window.addToCollection(_pane ? _pane->window() : nullptr);
    });
    add(command_ids::checkSection, uiKey("Check current section"), [this]() {
        if (isTextSection(selected()))
            _window.checkSection(selected()->id);
    });
    // Commands follow the session's changed signal at once, while the panes wait for the queued
    // redraw.
    connect(&_services.session, &ProjectSessionController::changed, this, &EditorModeController::updateCommands);
    updateCommands();
}

void EditorModeController::updateCommands()
{
    CommandRegistry &commands = _services.commands;
    const std::optional<BookNode> node = selected();
    // Most of the pane's tools are for a section, not for a folder.
    const bool section = node && node->nodeType != BookNodeType::folder;
    // An id that is not in the registry is skipped. Shown and enabled are separate: with a folder
    // selected, focus mode stays visible but disabled, while the section check is hidden. With a
    // note selected, the check is hidden although its enabled flag is true.
    const auto set = [&commands](const char *id, bool shown, bool enabled) {
        if (QAction *action = commands.find(QString::fromLatin1(id))) {
            action->setVisible(shown);
            action->setEnabled(enabled);
        }
    };
    set(editor_pane_commands::enterFocusMode, true, section);
    set(editor_pane_commands::toggleInspector, true, section);
    set(editor_pane_commands::toggleComments, true, _services.session.currentVersion().has_value());
    set(editor_pane_commands::togglePinned, true, section && CompanionCommands::canPin(node));
    // An empty pinned id compares unequal to a node's id, so with nothing pinned this is false.
    const bool pinned = node && _window.pinnedNodeId() == node->id;
    if (QAction *pin = commands.find(QString::fromLatin1(editor_pane_commands::togglePinned))) {
        // setChecked emits toggled but not triggered, so bringing the check mark up to date does
        // not count as a click on the action.
        pin->setChecked(pinned);
        pin->setText(QString::fromUtf8(pinned ? uiKey("Unpin current section") : uiKey("Pin current section")));
    }
    set(editor_pane_commands::showOnIdeaMap, node.has_value(), section);
    // The continuous editor opens a folder with its children too.
    set(editor_pane_commands::openContinuousEditor,
        _services.session.hasProject() && CompanionCommands::canOpenContinuous(node), true);
    set(editor_pane_commands::addToCollection, _window.canAddToCollection(node), section);
    // The check is offered for text sections, not for folders or notes.
    set(command_ids::checkSection, isTextSection(node), section);
}

void EditorModeController::queueRefresh()
{
    // Several changes in one turn of the event loop draw once.
    if (_queued || !_pane)
        return;
    // Three signals in one turn start one timer and draw once. A direct refreshPanes in the
    // meantime clears the flag, and the timer then finds nothing to do. With this object as its
    // context, the timer does not fire after the controller is gone.
    _queued = true;
    QTimer::singleShot(0, this, [this]() {
        if (_queued)
            refreshPanes();
    });
}

void EditorModeController::refreshPanes()
{
    // Cleared before drawing, not after, so that a change signalled during the redraw can queue
    // another one.
    _queued = false;
    // The pin and the window's collections change without a signal of the
    // session; the window redraws the pane after them.
    updateCommands();
    if (!_pane)
        return;
    const ProjectSessionController &session = _services.session;
    const std::optional<BookNode> node = selected();
    // The inputs are built anew for each redraw. The actions, commands and text controllers in
    // them are borrowed pointers, so their objects must live as long as the pane uses them.
    EditorPaneInputs editor;
    editor.actions = this;
    editor.commands = &_services.commands;
    editor.visualEditorKey = &_services.section.visualEditor();
    editor.images = session.repository<ProjectImagesRepository>();
    editor.titleController = &_services.editor.titleController();
    editor.bodyController = &_services.editor.contentController();
    // False for a folder and for no selection. The version lock travels separately in the next
    // field, so a locked section still has canEdit set.
    editor.canEdit = node && node->nodeType != BookNodeType::folder;
    editor.currentVersionLocked = session.currentVersionLocked();
    editor.saved = _services.editor.isSaved();
    editor.saving = _services.editor.isSaving();
    // Counted from the text in the content controller, not from a stored version.
    editor.metrics = EditorSaveService::calculateMetrics(_services.editor.contentController().text());
    editor.versions = session.versions();
    editor.comments = session.comments();
    editor.currentVersionId = session.currentVersionId();
    editor.focusMode = _window.focusMode();
    editor.lineHeight = _services.display.lineHeight();
    editor.paragraphSpacing = _services.display.paragraphSpacing();
    editor.textScale = _services.display.textScale();
    _pane->refresh(std::move(editor));
    // Counted before the inspector's early return, so the number covers the redraws of the pane
    // whether or not the inspector is visible.
    ++_paneRedraws;
    // The inspector is drawn only while it is to show (showing it redraws
    // the window): at start it is hidden, and its lists wait.
    if (!_window.inspectorVisible())
        return;
    EditorInspectorInputs inspector;
    inspector.tab = _window.inspectorTab();
    inspector.versions = session.versions();
    inspector.currentVersionId = session.currentVersionId();
    inspector.comments = session.comments();
    inspector.planningItems = session.linkedPlanningItems();
    inspector.actions = this;
    // The same condition as canEdit above: planning links belong to a section, so a folder or an
    // empty selection cannot manage them.
    inspector.linksEditable = node && node->nodeType != BookNodeType::folder;
    _inspector->setInputs(std::move(inspector));
}

PinnedChapterPane *EditorModeController::updatePinnedPane(QWidget *parent)
{
    const std::optional<qint64> pinned = _window.pinnedNodeId();
    const std::shared_ptr<ProjectFileRepository> project = _services.session.project();
    // The pinned section gets no second pane while it is the selected one. With node 7 pinned,
    // selecting 7 removes the pane, and selecting 9 lets the next call build it again. No project
    // or no pin removes it too.
    if (!project || !pinned || _services.session.selectedNodeId() == pinned) {
        delete _pinned;
        return nullptr;
    }
    PinnedChapterPaneInputs inputs;
    inputs.database = project;
    inputs.nodeId = *pinned;
    inputs.lineHeight = _services.display.lineHeight();
    inputs.paragraphSpacing = _services.display.paragraphSpacing();
    inputs.textScale = _services.display.textScale();
    inputs.actions = _pinnedActions.get();
    inputs.key = &_window.pinnedPaneKey();
    inputs.reloadSerial = _window.companions().reloadSerial();
    // For the same node in the same project the existing widget is kept and only gets new inputs.
    // If either differs, a new pane is built.
    if (_pinned && _pinned->inputs().nodeId == *pinned && sameProject(_pinned->inputs().database, project)) {
        _pinned->setInputs(std::move(inputs));
        return _pinned;
    }
    // The old pane goes before its successor is made; deleting null does nothing. Callers should
    // use the returned pointer after each call, since an earlier one may refer to the deleted
    // pane.
    delete _pinned;
    _pinned = new PinnedChapterPane(std::move(inputs), parent);
    return _pinned;
}

// ---- the editor pane's controls ----

void EditorModeController::applyTextFormat(TextFormatAction action)
{
    _services.section.applyTextFormat(action);
}

void EditorModeController::setLineHeight(double value)
{
    // The constructor does not listen to the display preferences, so a new value reaches the
    // editor pane with the next refreshPanes, which reads it from there. The same holds for
    // spacing and scale below.
    _services.display.setLineHeight(value);
}

void EditorModeController::setParagraphSpacing(double value)
{
    _services.display.setParagraphSpacing(value);
}

void EditorModeController::setTextScale(double value)
{
    _services.display.setTextScale(value);
}

// ---- the inspector's controls ----

void EditorModeController::setTab(EditorInspectorTab tab)
{
    // The window keeps the active tab; refreshPanes reads it back through inspectorTab.
    _window.setInspectorTab(tab);
}

void EditorModeController::close()
{
    // Hides the inspector but does not delete it. While it is hidden, refreshPanes leaves its
    // inputs as they are.
    _window.setInspectorVisible(false);
}

void EditorModeController::selectVersion(const NodeVersion &version)
{
    // The section controller does the work and the window runs the operation it returns. The other
    // version actions follow the same pattern.
    _window.run(_services.section.selectVersion(version));
}

void EditorModeController::renameVersion(const NodeVersion &version)
{
    _window.run(_services.section.renameVersion(version));
}

void EditorModeController::duplicateVersion(const NodeVersion &version)
{
    _window.run(_services.section.duplicateVersion(version));
}

void EditorModeController::deleteVersion(const NodeVersion &version)
{
    _window.run(_services.section.deleteVersion(version));
}

void EditorModeController::toggleVersionLock(const NodeVersion &version)
{
    _window.run(_services.section.toggleVersionLock(version));
}

void EditorModeController::addVersionComment()
{
    _window.run(_services.section.addVersionComment());
}

void EditorModeController::selectCommentAnchor(const VersionComment &comment)
{
    // Called directly, without the window's run, as are the resolve toggle and the removal of a
    // planning link below.
    _services.section.selectVersionCommentAnchor(comment);
}

void EditorModeController::editComment(const VersionComment &comment)
{
    _window.run(_services.section.editVersionComment(comment));
}

void EditorModeController::toggleCommentResolved(const VersionComment &comment)
{
    _services.section.toggleVersionCommentResolved(comment);
}

void EditorModeController::deleteComment(const VersionComment &comment)
{
    _window.run(_services.section.deleteVersionComment(comment));
}

void EditorModeController::openPlanningItem(const PlanningItem &item)
{
    // Goes to the workspace context, not to the section controller, because it opens the item and
    // does not change its link.
    _services.context.openPlanningItem(item);
}

void EditorModeController::managePlanningLinks(PlanningItemType type)
{
    _window.run(_services.section.managePlanningLinks(type));
}

void EditorModeController::removePlanningLink(const PlanningItem &item)
{
    _services.section.removePlanningLink(item);
}

} // namespace zembra
