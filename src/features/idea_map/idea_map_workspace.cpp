/*
 * Builds the idea map screen and keeps it in step with the inputs its window hands over. A new set
 * with another database tears the old board down and goes through build and an asynchronous load;
 * with the same database, just nodes and the focus request are passed on. build makes the
 * controller first, then the command objects, then the widgets, and wires them together;
 * afterwards controller and board signals choose the page and refresh the panels. Edit actions and
 * keys reach the board through onBoard and coroutines go through run, so both turn exceptions into
 * messages.
 */
#include "features/idea_map/idea_map_workspace.h"

#include "data/util/error_text.h"
#include "features/idea_map/dialog_idea_map_prompts.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_details_panel.h"
#include "features/idea_map/idea_map_exchange_commands.h"
#include "features/idea_map/idea_map_project_items_panel.h"
#include "features/idea_map/idea_map_structure_commands.h"
#include "features/idea_map/idea_map_toolbar.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "jobs/background_jobs.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "session/workspace_save_registry.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {

namespace {

// The values are positions in m_pages, so they must match the order in which the constructor adds
// the pages: 0 loading, 1 failed, 2 ready, 3 no project.
enum Page { loadingPage, failedPage, readyPage, noProjectPage };

constexpr int kProgressWidth = 160;

// A separator one pixel thick. The frame draws no shape of its own; the theme's background colour
// makes it visible, and the free dimension stretches with the layout.
QFrame *line(Qt::Orientation orientation)
{
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::NoFrame);
    if (orientation == Qt::Horizontal)
        frame->setFixedHeight(1);
    else
        frame->setFixedWidth(1);
    setThemeBackground(frame, ColorRole::outlineVariant);
    return frame;
}

// Equal stretches above and below keep the child in the middle. The layout makes the child belong
// to the returned page, which has no parent until the caller adds it to the stack.
QWidget *centred(QWidget *child)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

} // namespace

IdeaMapWorkspace::IdeaMapWorkspace(IdeaMapWorkspaceInputs inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IdeaMapWorkspace"));
    // While the map is shown, the window's Edit menu sends it the actions
    // that no focused control takes (the focus on the rail, the app bar).
    setProperty("editTarget", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages);

    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("ideaMapLoading"));
    // An empty range makes Qt show a busy indicator without a percentage, as the length of the
    // load is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(kProgressWidth);
    m_pages->addWidget(centred(progress));
    auto *retry = new LocalizedButton(QStringLiteral("Retry"), ButtonKind::filled);
    retry->setObjectName(QStringLiteral("ideaMapRetry"));
    retry->setIconName(QStringLiteral("refresh"));
    // Loads again with the same controller instead of calling build, so the widgets and their
    // connections stay. The outcome arrives through the controller's changed signal.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_controller)
            run(m_controller->load());
    });
    m_pages->addWidget(centred(retry));
    // Two blank pages hold positions 2 and 3. build later replaces the first of them with the real
    // ready page.
    m_pages->addWidget(new QWidget);
    m_pages->addWidget(new QWidget);
    // Chosen before setInputs because a null database equals the one in the still empty m_inputs:
    // build is then not called, and this page simply stays.
    m_pages->setCurrentIndex(noProjectPage);
    setInputs(std::move(inputs));
}

// The unique_ptr members are destroyed after this body, but child widgets go later still, in the
// QWidget base. Without the explicit delete the canvas and panels would outlive the controller
// they refer to.
IdeaMapWorkspace::~IdeaMapWorkspace()
{
    // The widgets that draw the board go before the board.
    delete m_pages->widget(readyPage);
}

void IdeaMapWorkspace::setInputs(IdeaMapWorkspaceInputs inputs)
{
    // Compares the repository objects, not what they contain: a new repository object for the same
    // project also counts as another project and rebuilds everything.
    const bool otherProject = inputs.database != m_inputs.database;
    m_inputs = std::move(inputs);
    if (otherProject) {
        build();
        if (!m_controller)
            return;
        // Nodes and focus request are set before load because a QCoro task starts running as soon
        // as it is called, not when it is awaited.
        m_controller->setNodes(m_inputs.nodes);
        m_controller->requestFocus(m_inputs.focusTarget, m_inputs.focusHandled);
        run(m_controller->load());
        return;
    }
    // With the database unchanged there is no rebuild. Callbacks that read m_inputs when they run
    // see the new values, while what build handed on, such as the prompts, the file panels or the
    // clipboard, stays as it was until the next build.
    if (!m_controller)
        return;
    // The window hands its inputs again at each of its redraws; the board
    // derives what its reference cards show only when the nodes changed.
    if (m_inputs.nodes != m_controller->nodes()) {
        m_controller->setNodes(m_inputs.nodes);
        redraw();
    }
    m_controller->requestFocus(m_inputs.focusTarget, m_inputs.focusHandled);
}

// Starts a task that nobody waits for and reports its failure. The coroutine goes on after run has
// returned, so the workspace may be gone by the time the task ends.
void IdeaMapWorkspace::run(QCoro::Task<> task)
{
    // The pointer and the task are parameters, not captures: parameters are kept in the
    // coroutine's own frame, whereas captures would vanish with the temporary lambda at the first
    // suspension.
    [](QPointer<IdeaMapWorkspace> self, QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            const QString error = currentErrorText();
            if (!self)
                co_return;
            // Calls a copy, since showing a message may lead the window to hand over new inputs
            // and so replace the stored callback during the call.
            if (const auto showMessage = self->m_inputs.showMessage)
                showMessage(UiText(uiKey("Idea map could not be saved: ")) + error);
        }
    }(this, std::move(task));
}

// Replaces the whole ready page for the current database. The order matters: old widgets, old
// commands, old controller, then the new ones in reverse, as each layer holds references to the
// one below. Without a database it stops at an empty page and leaves the controller null.
void IdeaMapWorkspace::build()
{
    // The old board's widgets go before its controller.
    if (QWidget *old = m_pages->widget(readyPage)) {
        // removeWidget takes the page out of the stack without deleting it, hence the delete that
        // follows. The no-project page slides from 3 to 2 in the meantime.
        m_pages->removeWidget(old);
        delete old;
    }
    m_toolbar = nullptr;
    m_inspector = nullptr;
    m_canvas = nullptr;
    m_projectItems = nullptr;
    m_projectItemsPanel = nullptr;
    m_showProjectItems = nullptr;
    m_exchange.reset();
    m_structure.reset();
    m_controller.reset();
    auto *ready = new QWidget;
    // Inserting at position 2 pushes the no-project page back to 3, so the Page values hold again,
    // even when the new page stays empty for want of a database.
    m_pages->insertWidget(readyPage, ready);
    m_ready = ready;
    if (!m_inputs.database) {
        m_pages->setCurrentIndex(noProjectPage);
        return;
    }

    IdeaMapPrompts *prompts = m_inputs.prompts;
    // Prompts given by the caller are used as they are and not owned. Otherwise the workspace
    // makes its own dialogs, parented to itself and held by m_ownPrompts.
    if (!prompts) {
        auto dialogs = std::make_unique<DialogIdeaMapPrompts>(m_inputs.saves);
        dialogs->setParent(this);
        m_ownPrompts = std::move(dialogs);
        prompts = m_ownPrompts.get();
    }
    m_controller = std::make_unique<IdeaMapWorkspaceController>(*m_inputs.database, m_inputs.planning.get(), *prompts);
    IdeaMapWorkspaceController &controller = *m_controller;
    IdeaMapBoardController &board = controller.board();
    // A change another program reading the book holds back is told once the
    // wait lasts, and is written before the program ends or another book
    // opens (counted as unsaved while it cannot be).
    IdeaMapBoardDocument &document = board.document();
    // The same text is passed for showing and for clearing, because the window takes a lasting
    // message away by its text. The callback is looked up when the signal comes, so it belongs to
    // the current inputs.
    connect(&document, &IdeaMapBoardDocument::heldBackNoticeChanged, this, [this](bool shown) {
        const auto tell = shown ? m_inputs.showLastingMessage : m_inputs.clearLastingMessage;
        if (tell)
            tell(IdeaMapBoardDocument::heldBackText());
    });
    if (m_inputs.saves) {
        // The registry keeps this callback apart from the document's lifetime; the QPointer turns
        // it into a no-op once a rebuild has destroyed the document.
        const QPointer<IdeaMapBoardDocument> held(&document);
        m_inputs.saves->add(&document, [held]() {
            if (held)
                held->flushHeldBack();
        });
    }
    controller.setImagePicker(m_inputs.pickImage);
    BackgroundJobs *jobs = m_inputs.jobs;
    // The workspace's own jobs object is made at the first need and kept across rebuilds, unlike
    // the controller and the commands.
    if (!jobs) {
        if (!m_ownJobs)
            m_ownJobs = std::make_unique<BackgroundJobs>();
        jobs = m_ownJobs.get();
    }
    // Gives both command objects the same context. It captures build's locals by reference, so it
    // must not be used after build returns; the callbacks inside it capture just the workspace and
    // may be kept.
    const auto commandContext = [&] {
        return IdeaMapCommandContext{controller,
                                     *m_inputs.database,
                                     *prompts,
                                     m_inputs.filePanels,
                                     m_inputs.clipboard,
                                     m_inputs.structure.get(),
                                     m_inputs.versions.get(),
                                     jobs,
                                     [this] {
                                         // The window answers with new inputs, which replace
                                         // this callback while it runs: call a copy.
                                         if (const std::function<void()> refresh = m_inputs.refreshNodes)
                                             refresh();
                                     },
                                     [this](const UiText &text) {
                                         if (const auto showMessage = m_inputs.showMessage)
                                             showMessage(text);
                                     },
                                     m_inputs.projectPath};
    };
    m_exchange = std::make_unique<IdeaMapExchangeCommands>(commandContext());
    m_structure = std::make_unique<IdeaMapStructureCommands>(commandContext());
    IdeaMapExchangeCommands &exchange = *m_exchange;
    IdeaMapStructureCommands &structure = *m_structure;
    // Both repositories are needed. With only one of them the actions that create structure stay
    // unset in the toolbar and inspector, and the board's chapter request is not connected.
    const bool structureWritable = m_inputs.structure && m_inputs.versions;

    // Shared by the inspector and the board's openReferenceRequested signal. A planning item is
    // looked up by id in the controller's list; if it is no longer there, nothing opens.
    const auto openReference = [this](const IdeaMapCard &card) {
        if (card.kind == IdeaMapCardKind::bookNode && card.bookNodeId) {
            // Copies: opening redraws the window, which gives this screen
            // new inputs (or takes it down) while the callback runs.
            if (const auto openNode = m_inputs.openNode)
                openNode(*card.bookNodeId);
        } else if (card.kind == IdeaMapCardKind::planningItem && card.planningItemId && m_controller) {
            for (const PlanningItem &item : m_controller->planningItems()) {
                if (item.id == *card.planningItemId && m_inputs.openPlanningItem) {
                    // Item and callback are copied first because opening may replace the inputs or
                    // destroy the controller whose list is being walked. For the same reason the
                    // loop must end right after the call.
                    const PlanningItem chosen = item;
                    const auto openPlanningItem = m_inputs.openPlanningItem;
                    openPlanningItem(chosen);
                    break;
                }
            }
        }
    };

    auto *column = new QVBoxLayout(ready);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    IdeaMapToolbar::Actions toolbarActions;
    toolbarActions.run = [this](QCoro::Task<> task) { run(std::move(task)); };
    // Capturing these references is valid beyond build: they refer to the objects held by
    // m_structure and m_exchange, not to local variables. The next build deletes the toolbar
    // before those objects.
    toolbarActions.addProjectItem = [&structure] { structure.chooseReference(); };
    toolbarActions.addStructureBranch = [&structure] { structure.addStructureBranch(); };
    if (structureWritable)
        toolbarActions.createStructureItems = [&structure] { structure.convertSelectionToStructure(); };
    // Without file panels these three actions stay empty. Import is a coroutine and therefore goes
    // through run; the exports are plain calls.
    if (m_inputs.filePanels) {
        toolbarActions.exportPng = [&exchange] { exchange.exportMap(IdeaMapExportAction::png); };
        toolbarActions.exportData = [&exchange] { exchange.exportMap(IdeaMapExportAction::json); };
        toolbarActions.importMap = [this, &exchange] { run(exchange.importMap()); };
    }
    m_toolbar = new IdeaMapToolbar(controller, std::move(toolbarActions));
    column->addWidget(m_toolbar);
    column->addWidget(line(Qt::Horizontal));
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    column->addLayout(row, 1);

    auto *area = new QWidget;
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    m_projectItemsPanel = new QWidget;
    auto *itemsRow = new QHBoxLayout(m_projectItemsPanel);
    itemsRow->setContentsMargins(0, 0, 0, 0);
    itemsRow->setSpacing(0);
    IdeaMapProjectItemsPanel::Actions itemsActions;
    // An item added from the panel has no drop position, so it goes to the centre of the visible
    // part of the board. Dropped references bring their own point through referenceDropped.
    itemsActions.add = [this, &structure](const IdeaMapReference &reference) {
        if (m_controller)
            structure.addReferenceAt(reference, m_controller->board().visibleCenter());
    };
    itemsActions.close = [this] { setProjectItemsVisible(false); };
    m_projectItems = new IdeaMapProjectItemsPanel(std::move(itemsActions));
    itemsRow->addWidget(m_projectItems);
    itemsRow->addWidget(line(Qt::Vertical));
    row->addWidget(m_projectItemsPanel);

    m_canvas = new IdeaMapCanvas(board);
    grid->addWidget(m_canvas, 0, 0);
    // This button and the inspector's share grid cell 0,0 with the canvas. They are created after
    // it, so they lie on top, at the left and right upper corners.
    m_showProjectItems = new IconButton(QStringLiteral("keyboard_double_arrow_right"),
                                        QStringLiteral("Show project items"), [this] { setProjectItemsVisible(true); });
    m_showProjectItems->setObjectName(QStringLiteral("ideaMapShowProjectItems"));
    m_showProjectItems->setVariant(IconButtonVariant::filledTonal);
    grid->addWidget(m_showProjectItems, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    m_showInspector = new IconButton(QStringLiteral("keyboard_double_arrow_left"), QStringLiteral("Show card inspector"),
                                     [this] { setInspectorVisible(true); });
    m_showInspector->setObjectName(QStringLiteral("ideaMapShowInspector"));
    m_showInspector->setVariant(IconButtonVariant::filledTonal);
    grid->addWidget(m_showInspector, 0, 0, Qt::AlignTop | Qt::AlignRight);
    row->addWidget(area, 1);

    m_inspectorPanel = new QWidget;
    auto *panelRow = new QHBoxLayout(m_inspectorPanel);
    panelRow->setContentsMargins(0, 0, 0, 0);
    panelRow->setSpacing(0);
    panelRow->addWidget(line(Qt::Vertical));
    IdeaMapInspector::Actions inspectorActions;
    inspectorActions.hide = [this] { setInspectorVisible(false); };
    inspectorActions.keepFocus = [this] {
        if (m_canvas)
            m_canvas->setFocus(Qt::OtherFocusReason);
    };
    inspectorActions.openNode = [this](qint64 nodeId) {
        if (const auto openNode = m_inputs.openNode)
            openNode(nodeId);
    };
    inspectorActions.openReference = openReference;
    if (structureWritable) {
        inspectorActions.createStructureItems = [&structure] { structure.convertSelectionToStructure(); };
        inspectorActions.createChapter = [&structure](const IdeaMapCard &card) { structure.createChapterFromCard(card); };
        inspectorActions.createStructureFromGroup = [&structure](const IdeaMapGroup &group) {
            structure.createStructureFromGroup(group);
        };
    }
    m_inspector = new IdeaMapInspector(controller, std::move(inspectorActions));
    panelRow->addWidget(m_inspector);
    row->addWidget(m_inspectorPanel);
    // The visibility flags survive a rebuild and are applied to the new widgets here. This has to
    // come after the toolbar, inspector and project items exist, because showing a panel also
    // refreshes it.
    setInspectorVisible(m_inspectorVisible);
    setProjectItemsVisible(m_projectItemsVisible);

    // Connections from the controller and the board end when those objects are destroyed, so a
    // rebuild needs no disconnecting. The page is chosen before the panels are refreshed.
    connect(&controller, &IdeaMapWorkspaceController::changed, this, [this] {
        showState();
        redraw();
    });
    // Board changes come often and take the lighter boardChanged path; a change of the view alone
    // refreshes just the toolbar.
    connect(&board, &IdeaMapBoardController::changed, this, &IdeaMapWorkspace::boardChanged);
    connect(&board, &IdeaMapBoardController::viewChanged, m_toolbar, &IdeaMapToolbar::refresh);
    connect(&board, &IdeaMapBoardController::openReferenceRequested, this, openReference);
    connect(&board, &IdeaMapBoardController::copyRequested, &exchange, &IdeaMapExchangeCommands::copySelection);
    connect(&board, &IdeaMapBoardController::pasteRequested, &exchange, &IdeaMapExchangeCommands::pasteCards);
    connect(&board, &IdeaMapBoardController::duplicateRequested, &exchange,
            &IdeaMapExchangeCommands::duplicateSelection);
    if (structureWritable)
        connect(&board, &IdeaMapBoardController::createChapterRequested, &structure,
                &IdeaMapStructureCommands::createChapterFromCard);
    connect(&board, &IdeaMapBoardController::referenceDropped, &structure,
            [&structure](const IdeaMapReference &reference, const QPointF &topLeft) {
                structure.addReferenceAt(reference, topLeft);
            });
    connect(&structure, &IdeaMapStructureCommands::cardFocused, this, [this] { m_toolbar->searchField()->clear(); });
    connect(&controller, &IdeaMapWorkspaceController::messageRequested, this, [this](const UiText &text) {
        if (const auto showMessage = m_inputs.showMessage)
            showMessage(text);
    });
    // Besides clearing the search, this waits for the layout, since the card may be focused while
    // the ready page is only just being shown.
    connect(&controller, &IdeaMapWorkspaceController::cardFocused, this, [this](qint64 cardId) {
        m_toolbar->searchField()->clear();
        focusAfterLayout(cardId);
    });
    // The signals report later changes only, so the page for the controller's present state is set
    // once by hand.
    showState();
}

void IdeaMapWorkspace::showState()
{
    if (!m_controller)
        return;
    switch (m_controller->state()) {
    case IdeaMapWorkspaceController::State::loading:
        m_pages->setCurrentIndex(loadingPage);
        break;
    case IdeaMapWorkspaceController::State::failed:
        m_pages->setCurrentIndex(failedPage);
        break;
    case IdeaMapWorkspaceController::State::ready:
        // Focus moves to the canvas only on the switch to the ready page. Later change signals
        // find the page already current and leave the focus where it is, for example in the search
        // field.
        if (m_pages->currentIndex() != readyPage) {
            m_pages->setCurrentIndex(readyPage);
            m_canvas->setFocus();
        }
        break;
    }
}

// Hidden panels are skipped here and in boardChanged, and brought up to date when they are shown
// again. The null checks cover calls made while build has not yet created everything.
void IdeaMapWorkspace::redraw()
{
    if (m_toolbar)
        m_toolbar->refresh();
    if (m_inspector && m_inspectorVisible)
        m_inspector->refresh();
    if (m_projectItems && m_projectItemsVisible && m_structure && m_controller)
        m_projectItems->setContent(m_controller->nodes(), m_controller->planningItems(), m_structure->onMapSet());
}

void IdeaMapWorkspace::boardChanged()
{
    // Runs at every step of a drag: the nodes and planning items stay as they
    // were, so the project items only learn which of them the board shows.
    if (m_toolbar)
        m_toolbar->refresh();
    if (m_inspector && m_inspectorVisible)
        m_inspector->refresh();
    if (m_projectItems && m_projectItemsVisible && m_structure)
        m_projectItems->setOnMap(m_structure->onMapSet());
}

void IdeaMapWorkspace::setProjectItemsVisible(bool visible)
{
    m_projectItemsVisible = visible;
    if (m_projectItemsPanel)
        m_projectItemsPanel->setVisible(visible);
    if (m_showProjectItems)
        m_showProjectItems->setVisible(!visible);
    // The panel missed the updates made while it was hidden, so its lists are filled again now.
    if (visible)
        redraw();
}

void IdeaMapWorkspace::setInspectorVisible(bool visible)
{
    m_inspectorVisible = visible;
    if (m_inspectorPanel)
        m_inspectorPanel->setVisible(visible);
    if (m_showInspector)
        m_showInspector->setVisible(!visible);
    if (visible && m_inspector)
        m_inspector->refresh();
}

// Does nothing until the board is ready, so the edit actions have no effect during loading or
// after a failed load. It covers synchronous actions; what a coroutine throws later is caught in
// run.
void IdeaMapWorkspace::onBoard(const std::function<void(IdeaMapBoardController &)> &action)
{
    if (!m_controller || m_controller->state() != IdeaMapWorkspaceController::State::ready)
        return;
    try {
        action(m_controller->board());
    } catch (...) {
        if (const auto showMessage = m_inputs.showMessage)
            showMessage(UiText(uiKey("Idea map could not be saved: ")) + currentErrorText());
    }
}

void IdeaMapWorkspace::undo()
{
    onBoard([](IdeaMapBoardController &board) { board.undo(); });
}

void IdeaMapWorkspace::redo()
{
    onBoard([](IdeaMapBoardController &board) { board.redo(); });
}

// Emits the board's own signal, which build connects to the exchange commands, so the menu action
// and a request from the board take the same path. paste and duplicate do likewise.
void IdeaMapWorkspace::copy()
{
    onBoard([](IdeaMapBoardController &board) { emit board.copyRequested(); });
}

void IdeaMapWorkspace::paste()
{
    onBoard([](IdeaMapBoardController &board) { emit board.pasteRequested(); });
}

void IdeaMapWorkspace::duplicate()
{
    onBoard([](IdeaMapBoardController &board) { emit board.duplicateRequested(); });
}

void IdeaMapWorkspace::deleteSelection()
{
    onBoard([](IdeaMapBoardController &board) { board.deleteSelectedCards(); });
}

void IdeaMapWorkspace::keyPressEvent(QKeyEvent *event)
{
    // Stays false for auto-repeat, for a board that is not ready and for an action that threw. The
    // event then goes to QWidget, which ignores it and so lets the parent have it.
    bool handled = false;
    if (!event->isAutoRepeat())
        onBoard([&](IdeaMapBoardController &board) { handled = board.handleKey(event->key(), event->modifiers()); });
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void IdeaMapWorkspace::focusAfterLayout(qint64 cardId)
{
    // The viewport's size is known only once the ready page is laid out.
    QTimer::singleShot(0, this, [this, cardId] {
        if (m_controller && m_controller->board().document().card(cardId))
            m_controller->board().focusCard(cardId);
    });
}

} // namespace zembra
