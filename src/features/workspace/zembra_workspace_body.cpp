/*
 * Arranges the rail, its divider and one content area, choosing between the editor's panes, a
 * folder area, a mode's own widget and the focus layout. setInputs() stores the inputs, passes the
 * rail its share, has updateModeContent() make or select the mode's widget, and then calls
 * relayout(). A resize calls relayout() alone, working from the stored inputs. modeContent() links
 * the two steps: a null answer outside focus mode means the editor's panes are to be laid out.
 */
#include "features/workspace/zembra_workspace_body.h"

#include "features/editor/editor_mode_controller.h"
#include "features/workspace/editor_workspace_shell.h"
#include "features/workspace/pane_resize_handle.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QStackedWidget>

namespace zembra {

ZembraWorkspaceBody::ZembraWorkspaceBody(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZembraWorkspaceBody"));
    _rail = new WorkspaceRail({}, this);
    _railDivider = new QFrame(this);
    _railDivider->setObjectName(QStringLiteral("RailDivider"));
    setThemeBackground(_railDivider, ColorRole::outlineVariant);
    // The callback is looked up at each drag, so the handle made here follows later inputs.
    _libraryHandle = new PaneResizeHandle(
        [this](double dx) {
            // A copy: the wider pane may give the body new inputs.
            if (const auto drag = _inputs.dragLibraryPane)
                drag(dx);
        },
        this);
    _libraryHandle->setObjectName(QStringLiteral("LibraryPaneHandle"));
    _shell = new EditorWorkspaceShell(this);
    _folderArea = new QWidget(this);
    _folderArea->setObjectName(QStringLiteral("FolderArea"));
    _modeStack = new QStackedWidget(this);
    // Every mode's screen stands on the surface, whether or not it paints
    // its own background (the window behind the App is the host's colour).
    setThemeBackground(_modeStack, ColorRole::surface);
    _modeStack->setObjectName(QStringLiteral("ModeStack"));
    _modeStack->hide();
}

// Null in focus mode, for a mode that has made no widget, and after that widget was deleted, as
// the map holds guarded pointers.
QWidget *ZembraWorkspaceBody::modeContent() const
{
    if (_inputs.focusMode)
        return nullptr;
    const auto made = _modeWidgets.find(_inputs.mode);
    return made == _modeWidgets.end() ? nullptr : made->second.data();
}

std::vector<WorkspaceRailMode> ZembraWorkspaceBody::railModes() const
{
    std::vector<WorkspaceRailMode> modes;
    if (!_inputs.modes)
        return modes;
    for (const auto &mode : _inputs.modes->modes())
        modes.push_back({mode->id(), mode->titleKey(), mode->icon(), mode->needsBook()});
    return modes;
}

void ZembraWorkspaceBody::setInputs(ZembraWorkspaceBodyInputs inputs)
{
    _inputs = std::move(inputs);
    _rail->setInputs({railModes(), _inputs.mode, _inputs.bookOpen, _inputs.structurePanelShown, _inputs.setMode,
                      _inputs.toggleStructurePanel, _inputs.showTrash});
    // Comes before relayout(), which asks modeContent() what to show: the other way round, the
    // first visit to a mode would be laid out as the editor.
    updateModeContent();
    relayout();
}

void ZembraWorkspaceBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ZembraWorkspaceBody::relayout()
{
    using namespace workspace_geometry;
    const bool focus = _inputs.focusMode;
    const bool editorMode = !focus && !modeContent();
    const bool folderSelected = _inputs.selectedNode && _inputs.selectedNode->nodeType == BookNodeType::folder;
    QWidget *editor = _inputs.editorPane;

    _rail->setVisible(!focus);
    _railDivider->setVisible(!focus);
    QWidget *modeWidget = modeContent();
    _modeStack->setVisible(modeWidget != nullptr);

    if (focus) {
        // Pointers may be null here, and the casts give the list a single element type.
        for (QWidget *hidden : {_inputs.libraryPane, _inputs.inspector, _inputs.pinnedPane.data(),
                                static_cast<QWidget *>(_libraryHandle), static_cast<QWidget *>(_shell)}) {
            if (hidden)
                hidden->hide();
        }
        _folderArea->setVisible(folderSelected);
        if (folderSelected) {
            _folderArea->setGeometry(rect());
            if (editor)
                editor->hide();
        } else if (editor) {
            // The editor may still have another parent, such as the shell it was handed to. Its
            // geometry below is in the body's coordinates, so it must be a direct child.
            // Reparenting hides a widget, hence the show() afterwards.
            if (editor->parentWidget() != this)
                editor->setParent(this);
            editor->setGeometry(layoutFocusEditor(size()));
            editor->show();
        }
        return;
    }

    _rail->setGeometry(0, 0, railWidth, height());
    _railDivider->setGeometry(railWidth, 0, dividerWidth, height());
    // A body narrower than the rail and divider gets a content width of 0, not a negative one.
    const QRect content(railWidth + dividerWidth, 0, std::max(0, width() - railWidth - dividerWidth), height());
    if (modeWidget)
        _modeStack->setGeometry(content);

    if (!editorMode) {
        for (QWidget *hidden : {_inputs.libraryPane, static_cast<QWidget *>(_libraryHandle),
                                static_cast<QWidget *>(_shell), _folderArea})
            if (hidden)
                hidden->hide();
        // An editor left as a direct child by focus mode would otherwise stay visible beside the
        // mode's widget.
        if (editor && editor->parentWidget() == this)
            editor->hide();
        return;
    }

    // Only a size goes in, so the rectangles come back relative to the content area and are moved
    // by its origin before use. A pane or handle without a rectangle is hidden.
    const EditorModeGeometry geometry = layoutEditorMode(content.size(), _inputs.structurePanelShown,
                                                         _inputs.libraryPaneWidth);
    const QPoint origin = content.topLeft();
    if (_inputs.libraryPane) {
        if (_inputs.libraryPane->parentWidget() != this)
            _inputs.libraryPane->setParent(this);
        _inputs.libraryPane->setVisible(geometry.libraryPane.has_value());
        if (geometry.libraryPane)
            _inputs.libraryPane->setGeometry(geometry.libraryPane->translated(origin));
    }
    _libraryHandle->setVisible(geometry.libraryHandle.has_value());
    if (geometry.libraryHandle)
        _libraryHandle->setGeometry(geometry.libraryHandle->translated(origin));

    const QRect shellRect = geometry.shell.translated(origin);
    // The folder area takes the shell's place. Returning here leaves the shell with its earlier
    // inputs until something other than a folder is selected.
    if (folderSelected) {
        _shell->hide();
        _folderArea->setGeometry(shellRect);
        _folderArea->show();
        return;
    }
    _folderArea->hide();
    // Repeated on resizes too; a pinned pane deleted in the meantime arrives as null.
    _shell->setInputs({editor, _inputs.inspector, _inputs.inspectorShown, _inputs.pinnedPane, _inputs.pinnedWidth,
                       _inputs.dragPinnedPane});
    _shell->setGeometry(shellRect);
    _shell->show();
}

void ZembraWorkspaceBody::updateModeContent()
{
    // The editor mode's panes are laid out here, not on the stack.
    if (_inputs.mode == EditorModeController::modeId())
        return;
    WorkspaceModeController *mode = _inputs.modes ? _inputs.modes->find(_inputs.mode) : nullptr;
    // Indexing adds a null entry for a mode not met before, even an unknown one, which
    // modeContent() reports as no widget.
    QPointer<QWidget> &widget = _modeWidgets[_inputs.mode];
    // A widget is made once and reused on later visits; if it was deleted, its pointer is null and
    // the controller is asked again.
    if (mode && !widget) {
        widget = mode->createWidget(_modeStack);
        if (widget)
            _modeStack->addWidget(widget);
    }
    // A mode without a widget of its own (the editor) is laid out here.
    if (widget)
        _modeStack->setCurrentWidget(widget);
}

} // namespace zembra
