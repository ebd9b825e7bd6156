#include "features/workspace/zembra_workspace_body.h"

#include "data/store/project_database.h"
#include "features/analytics/book_analytics_workspace.h"
#include "features/board/scene_board_workspace.h"
#include "features/collections/collections_workspace.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/media/media_library_workspace.h"
#include "features/planning/character_workspace.h"
#include "features/planning/planning_pane.h"
#include "features/planning/plot_workspace.h"
#include "features/publishing/publishing_package_workspace.h"
#include "features/workspace/editor_workspace_shell.h"
#include "features/workspace/pane_resize_handle.h"
#include "features/workspace/workspace_empty_state.h"
#include "features/workspace/workspace_rail.h"
#include "features/media/media_prompts.h"
#include "platform/file_panels.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QVBoxLayout>

namespace zembra {

namespace {

// A planning workspace inside its margin.
QWidget *withMargin(QWidget *content, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    const int m = workspace_geometry::planningMargin;
    layout->setContentsMargins(m, m, m, m);
    content->setParent(frame);
    layout->addWidget(content);
    frame->setProperty("content", QVariant::fromValue<QObject *>(content));
    return frame;
}

template<typename T>
T *inner(QWidget *content)
{
    if (auto *direct = dynamic_cast<T *>(content))
        return direct;
    if (!content)
        return nullptr;
    return dynamic_cast<T *>(content->property("content").value<QObject *>());
}

} // namespace

ZembraWorkspaceBody::ZembraWorkspaceBody(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZembraWorkspaceBody"));
    _rail = new WorkspaceRail({}, this);
    _railDivider = new QFrame(this);
    _railDivider->setObjectName(QStringLiteral("RailDivider"));
    setThemeBackground(_railDivider, ColorRole::outlineVariant);
    _libraryHandle = new PaneResizeHandle(
        [this](double dx) {
            if (_inputs.dragLibraryPane)
                _inputs.dragLibraryPane(dx);
        },
        this);
    _libraryHandle->setObjectName(QStringLiteral("LibraryPaneHandle"));
    _shell = new EditorWorkspaceShell(this);
    _folderArea = new QWidget(this);
    _folderArea->setObjectName(QStringLiteral("FolderArea"));
}

void ZembraWorkspaceBody::setInputs(ZembraWorkspaceBodyInputs inputs)
{
    _inputs = std::move(inputs);
    _rail->setInputs({_inputs.mode, _inputs.database != nullptr, _inputs.structurePanelShown, _inputs.setMode,
                      _inputs.toggleStructurePanel, _inputs.showTrash});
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
    const bool editorMode = !focus && _inputs.mode == WorkspaceMode::editor;
    const bool folderSelected = _inputs.selectedNode && _inputs.selectedNode->nodeType == BookNodeType::folder;
    QWidget *editor = _inputs.editorPane;

    _rail->setVisible(!focus);
    _railDivider->setVisible(!focus);
    if (_modeContent)
        _modeContent->setVisible(!focus && !editorMode);

    if (focus) {
        for (QWidget *hidden : {_inputs.libraryPane, _inputs.inspector, _inputs.pinnedPane,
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
            if (editor->parentWidget() != this)
                editor->setParent(this);
            editor->setGeometry(layoutFocusEditor(size()));
            editor->show();
        }
        return;
    }

    _rail->setGeometry(0, 0, railWidth, height());
    _railDivider->setGeometry(railWidth, 0, dividerWidth, height());
    const QRect content(railWidth + dividerWidth, 0, std::max(0, width() - railWidth - dividerWidth), height());
    if (_modeContent && !editorMode)
        _modeContent->setGeometry(content);

    if (!editorMode) {
        for (QWidget *hidden : {_inputs.libraryPane, static_cast<QWidget *>(_libraryHandle),
                                static_cast<QWidget *>(_shell), _folderArea})
            if (hidden)
                hidden->hide();
        if (editor && editor->parentWidget() == this)
            editor->hide();
        return;
    }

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
    if (folderSelected) {
        _shell->hide();
        _folderArea->setGeometry(shellRect);
        _folderArea->show();
        return;
    }
    _folderArea->hide();
    _shell->setInputs({editor, _inputs.inspector, _inputs.inspectorShown, _inputs.pinnedPane, _inputs.pinnedWidth,
                       _inputs.dragPinnedPane});
    _shell->setGeometry(shellRect);
    _shell->show();
}

void ZembraWorkspaceBody::updateModeContent()
{
    const bool needsContent = _inputs.mode != WorkspaceMode::editor;
    if (!needsContent) {
        delete _modeContent;
        _builtMode.reset();
        _builtDatabase.reset();
        return;
    }
    if (_modeContent && _builtMode == _inputs.mode && _builtDatabase == _inputs.database) {
        refreshModeContent();
        return;
    }
    delete _modeContent;
    _modeContent = buildModeContent();
    _builtMode = _inputs.mode;
    _builtDatabase = _inputs.database;
    if (_modeContent)
        _modeContent->show();
}

QWidget *ZembraWorkspaceBody::buildModeContent()
{
    const auto &in = _inputs;
    const bool book = in.database != nullptr;
    switch (in.mode) {
    case WorkspaceMode::editor:
        return nullptr;
    case WorkspaceMode::collections:
        if (!book)
            return new WorkspaceEmptyState(QStringLiteral("bookmarks"),
                                           QStringLiteral("Open a book to use collections"), this);
        return new CollectionsWorkspace({in.database, in.nodes, in.openNode}, this);
    case WorkspaceMode::board:
        if (!book)
            return new WorkspaceEmptyState(QStringLiteral("view_kanban"),
                                           QStringLiteral("Open a book to use the manuscript board"), this);
        return new SceneBoardWorkspace({in.database, true, in.refreshNodes, in.openNode}, this);
    case WorkspaceMode::ideaMap:
        if (!book)
            return new WorkspaceEmptyState(QStringLiteral("hub"), QStringLiteral("Open a book to use the idea map"),
                                           this);
        return new IdeaMapWorkspace({in.database, in.nodes, in.openNode, in.refreshNodes, in.openPlanningItem,
                                     in.ideaMapFocusTarget, in.focusHandled},
                                    this);
    case WorkspaceMode::characters:
        return withMargin(new CharacterWorkspace({in.database, in.nodes, in.selectedNode, in.refreshPlanning,
                                                  in.planningItemIdToShow, in.showPlanningItemOnIdeaMap}),
                          this);
    case WorkspaceMode::plot:
        return withMargin(new PlotWorkspace({in.database, in.nodes, in.selectedNode, in.refreshPlanning,
                                             in.planningItemIdToShow, in.showPlanningItemOnIdeaMap}),
                          this);
    case WorkspaceMode::locations:
    case WorkspaceMode::notes:
        return withMargin(new PlanningPane({in.database, in.selectedNode,
                                            in.mode == WorkspaceMode::locations ? PlanningItemType::location
                                                                                : PlanningItemType::note,
                                            in.refreshPlanning, in.planningItemIdToShow,
                                            in.showPlanningItemOnIdeaMap}),
                          this);
    case WorkspaceMode::media:
        if (!book)
            return new WorkspaceEmptyState(QStringLiteral("photo_library"),
                                           QStringLiteral("Open a book to manage images"), this);
        return new MediaLibraryWorkspace(*in.database, *in.filePanels, *in.mediaPrompts, in.showMessage, this);
    case WorkspaceMode::analytics:
        if (!book)
            return new WorkspaceEmptyState(QStringLiteral("analytics"), QStringLiteral("Open a book to analyze it"),
                                           this);
        return new BookAnalyticsWorkspace(
            {in.database, in.openNode, in.selectedNode ? std::optional(in.selectedNode->id) : std::nullopt,
             in.refreshNodes},
            this);
    case WorkspaceMode::publishing:
        if (!book)
            return new WorkspaceEmptyState(QStringLiteral("outbox"),
                                           QStringLiteral("Open a book to prepare a publishing package"), this);
        return new PublishingPackageWorkspace({in.database, in.publishingKey}, this);
    }
    return nullptr;
}

void ZembraWorkspaceBody::refreshModeContent()
{
    const auto &in = _inputs;
    const std::optional<qint64> selectedId = in.selectedNode ? std::optional(in.selectedNode->id) : std::nullopt;
    if (auto *collections = inner<CollectionsWorkspace>(_modeContent))
        collections->setInputs({in.database, in.nodes, in.openNode});
    else if (auto *board = inner<SceneBoardWorkspace>(_modeContent))
        board->setInputs({in.database, true, in.refreshNodes, in.openNode});
    else if (auto *ideaMap = inner<IdeaMapWorkspace>(_modeContent))
        ideaMap->setInputs({in.database, in.nodes, in.openNode, in.refreshNodes, in.openPlanningItem,
                      in.ideaMapFocusTarget, in.focusHandled});
    else if (auto *characters = inner<CharacterWorkspace>(_modeContent))
        characters->setInputs({in.database, in.nodes, in.selectedNode, in.refreshPlanning, in.planningItemIdToShow,
                      in.showPlanningItemOnIdeaMap});
    else if (auto *plots = inner<PlotWorkspace>(_modeContent))
        plots->setInputs({in.database, in.nodes, in.selectedNode, in.refreshPlanning, in.planningItemIdToShow,
                      in.showPlanningItemOnIdeaMap});
    else if (auto *planning = inner<PlanningPane>(_modeContent))
        planning->setInputs({in.database, in.selectedNode, planning->inputs().type, in.refreshPlanning, in.planningItemIdToShow,
                      in.showPlanningItemOnIdeaMap});
    else if (auto *analytics = inner<BookAnalyticsWorkspace>(_modeContent))
        analytics->setInputs({in.database, in.openNode, selectedId, in.refreshNodes});
    else if (auto *publishing = inner<PublishingPackageWorkspace>(_modeContent))
        publishing->setInputs({in.database, in.publishingKey});
}

} // namespace zembra
