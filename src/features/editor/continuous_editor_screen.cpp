/*
 * Shows the text sections below a root node as one long scrolling page, each with its own
 * EditorController and its own block of widgets. load() reads the nodes and their current versions
 * and creates controllers and blocks; a block builds its costly editor only when scrolling,
 * resizing or showing brings it near the view. Edits come back through onSectionChanged(), which
 * recounts the section and redraws its block and the bar. The save buttons, the autosave callback
 * and closing all go through saveSection(), and the page closes itself only after saveAll()
 * succeeds. The active section, set by focus, is the one the shared toolbar formats.
 */
#include "features/editor/continuous_editor_screen.h"

#include "data/store/repositories/project_draft_repository.h"
#include "data/store/repositories/project_images_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "data/text/manuscript_scope.h"
#include "data/util/error_text.h"
#include "l10n/error_words.h"
#include "data/util/errors.h"
#include "features/editor/companion_draft.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_pane_inputs.h"
#include "features/editor/editor_save_service.h"
#include "features/editor/editor_text_zoom_control.h"
#include "ui_kit/editor_widget_style.h"
#include "features/editor/formatting_toolbar.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"
#include "l10n/tooltip.h"
#include "session/project_repositories.h"
#include "theme/app_theme.h"
#include "ui_kit/workspace_empty_state.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zembra {

namespace {

// Reading minutes of a word count by the editor's rule.
qint64 readingMinutes(qint64 words)
{
    // Rounds up to whole minutes at 220 words each: 1 to 220 words give 1, 221 give 2, and an
    // empty text gives 0.
    return words > 0 ? (words + 219) / 220 : 0;
}

QString minutesText(qint64 minutes)
{
    return formatGroupedInteger(qint64(minutes)) + QStringLiteral(" min");
}

} // namespace

// ---- the page ----------------------------------------------------------------

ContinuousEditorScreen::ContinuousEditorScreen(ContinuousEditorScreenInputs inputs, QWidget *parent)
    : QDialog(parent)
    , _inputs(std::move(inputs))
    , _textScale(_inputs.textScale)
{
    setObjectName(QStringLiteral("ContinuousEditorScreen"));
    followLanguage(this, [this]() { setWindowTitle(uiText(QStringLiteral("Continuous editor"))); });
    setAttribute(Qt::WA_StyledBackground, true);
    setThemeBackground(this, ColorRole::surface);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ContinuousAppBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    _close = new IconButton(QStringLiteral("close"), QStringLiteral("Close continuous editor"),
                            [this]() { requestClose(); }, bar);
    _close->setObjectName(QStringLiteral("ContinuousCloseButton"));
    barRow->addWidget(_close);
    auto *title = new LocalizedText(UiText("Continuous editor"), bar);
    applyTextStyle(title, AppTextStyle::titleLarge);
    barRow->addWidget(title, 1);
    _totals = new QLabel(bar);
    _totals->setObjectName(QStringLiteral("continuous-total-metrics"));
    applyTextStyle(_totals, AppTextStyle::labelLarge);
    setThemeForeground(_totals, ColorRole::onSurfaceVariant);
    barRow->addWidget(_totals);
    _saveAll = new IconButton(QStringLiteral("save"), QStringLiteral("Save all sections"), [this]() { saveAll(); }, bar);
    _saveAll->setObjectName(QStringLiteral("ContinuousSaveAllButton"));
    barRow->addWidget(_saveAll);
    outer->addWidget(bar);

    _body = new QStackedWidget(this);
    outer->addWidget(_body, 1);

    auto *page = new QWidget(_body);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    _toolbarRow = new QWidget(page);
    _toolbarRow->setObjectName(QStringLiteral("ContinuousToolbarRow"));
    _toolbarRow->setAttribute(Qt::WA_StyledBackground, true);
    _toolbarRow->setFixedHeight(toolbarHeight + 8);
    setThemeBackground(_toolbarRow, ColorRole::surfaceContainerLow);
    auto *toolbarLayout = new QHBoxLayout(_toolbarRow);
    toolbarLayout->setContentsMargins(8, 4, 8, 4);
    _toolbar = new FormattingToolbar(_toolbarRow);
    _toolbar->setObjectName(QStringLiteral("ContinuousFormattingToolbar"));
    _toolbar->setCompanion(true);
    toolbarLayout->addWidget(_toolbar, 1);
    _activeTitle = new QLabel(_toolbarRow);
    _activeTitle->setObjectName(QStringLiteral("ContinuousActiveTitle"));
    _activeTitle->setMaximumWidth(maxActiveTitleWidth);
    toolbarLayout->addWidget(_activeTitle);
    _zoom = new EditorTextZoomControl(_toolbarRow);
    toolbarLayout->addWidget(_zoom);
    pageColumn->addWidget(_toolbarRow);

    _scroll = new QScrollArea(page);
    _scroll->setObjectName(QStringLiteral("ContinuousScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the width of the view, so the texts wrap to it and no horizontal bar is
    // needed.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _column = new QWidget(_scroll);
    _column->setObjectName(QStringLiteral("ContinuousColumn"));
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(0, 0, 0, trailingSpace);
    _columnLayout->setSpacing(0);
    _scroll->setWidget(_column);
    pageColumn->addWidget(_scroll, 1);
    // The page must stay the first widget of the stack: showBody() returns to it by index 0.
    _body->addWidget(page);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() { buildVisibleSections(); });

    // The page is not visible yet, so this load creates the section blocks but builds none of
    // them; showEvent() does that.
    load();
    // The counts are texts of the interface language and the section boxes
    // draw theme colours: a switch redraws them over the same editors, so
    // no text, caret or undo step is lost.
    auto redrawAll = [this]() {
        redrawBar();
        for (auto &section : _sections) {
            if (section->block)
                section->block->redraw(section->node.id == _activeNodeId, _textScale, _inputs.lineHeight,
                                       _inputs.paragraphSpacing);
        }
    };
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, redrawAll);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, redrawAll);
}

ContinuousEditorScreen::~ContinuousEditorScreen()
{
    // Leaving without the close step saves nothing; the window saved first.
    disposeSections();
}

// Takes the sections apart in an order that leaves no dangling use. The signals to the page are
// cut first, so disposing of a controller cannot call onSectionChanged() any more. The block is
// deleted by hand before its section, because it holds a reference to the section and listens to
// its controller; left to its parent widget, it would outlive both.
void ContinuousEditorScreen::disposeSections()
{
    for (auto &section : _sections) {
        disconnect(section->editor.get(), nullptr, this, nullptr);
        section->editor->dispose();
        delete section->block;
    }
    _sections.clear();
}

// Replaces all sections with what the project holds now, and unsaved text goes with the old ones,
// so callers save first. The new list is read aside; if anything throws, it is thrown away and the
// page shows the error instead of a partial manuscript. It also serves as the retry action of the
// error state.
void ContinuousEditorScreen::load()
{
    _loadError.reset();
    std::vector<std::unique_ptr<ContinuousSection>> sections;
    try {
        const auto versions = projectRepository<ProjectVersionRepository>(_inputs.database);
        if (!versions)
            throw StateError(QStringLiteral("No project is open."));
        for (const ManuscriptScopeNode &chosen : ManuscriptScope::select(_inputs.nodes, _inputs.rootNodeId, true)) {
            auto section = std::make_unique<ContinuousSection>();
            section->node = chosen.node;
            section->depth = chosen.depth;
            section->version = versions->getCurrentVersion(chosen.node.id);
            sections.push_back(std::move(section));
        }
    } catch (...) {
        _loadError = currentErrorWords().translated();
    }
    disposeSections();
    if (!_loadError) {
        _sections = std::move(sections);
        for (auto &owned : _sections) {
            // The section lives on the heap and the vector only owns the pointer, so the address
            // captured by the callbacks below stays valid until disposeSections().
            ContinuousSection *section = owned.get();
            // The lock is asked for through a callback because section->version is replaced after
            // each save. The autosave coroutine does its work before it returns, as saving here is
            // synchronous.
            section->editor = std::make_unique<EditorController>(
                [] { return true; }, [section] { return section->locked(); },
                [this, section]() -> QCoro::Task<> {
                    saveSection(*section);
                    co_return;
                },
                autosaveDelay, _inputs.makeAutosaveTimer ? _inputs.makeAutosaveTimer() : nullptr);
            section->editor->load(section->node.title, section->version ? section->version->content : QString());
            // The changed signal is connected only after the text is loaded, so the first counts
            // are taken here by hand.
            section->metrics = EditorSaveService::calculateMetrics(section->editor->contentController().text());
            connect(section->editor.get(), &EditorController::changed, this,
                    [this, section]() { onSectionChanged(*section); });
            // The block's constructor estimates its height from the controller's text, so the
            // controller must exist and be loaded by now.
            section->block = new ContinuousSectionBlock(*this, *section, _column);
            _columnLayout->addWidget(section->block);
        }
    }
    // The first section starts as the active one, also after a reload, whichever was active
    // before.
    _activeNodeId = _sections.empty() ? std::nullopt : std::optional<qint64>(_sections.front()->node.id);
    showBody();
    redrawBar();
    for (auto &section : _sections)
        section->block->redraw(section->node.id == _activeNodeId, _textScale, _inputs.lineHeight,
                               _inputs.paragraphSpacing);
    buildVisibleSections();
}

// Drafts still unsaved are lost here. CompanionCommands therefore calls saveAll() first, while
// _inputs.database is still the project the drafts came from.
void ContinuousEditorScreen::reload(std::shared_ptr<ProjectFileRepository> database, std::vector<BookNode> nodes)
{
    _inputs.database = std::move(database);
    _inputs.nodes = std::move(nodes);
    load();
}

void ContinuousEditorScreen::showBody()
{
    if (_placeholder) {
        _body->removeWidget(_placeholder);
        // The error state's own retry can lead here, so the widget must outlive the handler that
        // is still running in it.
        _placeholder->deleteLater();
        _placeholder = nullptr;
    }
    // The error is tested first because a failed load leaves the list of sections empty too.
    if (_loadError) {
        _placeholder = new WorkspaceErrorState(QStringLiteral("Continuous editor could not be loaded"),
                                               [this]() { load(); }, _body);
        _placeholder->setObjectName(QStringLiteral("ContinuousLoadError"));
    } else if (_sections.empty()) {
        _placeholder = new WorkspaceEmptyState(QStringLiteral("article"),
                                               QStringLiteral("No text sections in the manuscript"), _body);
        _placeholder->setObjectName(QStringLiteral("ContinuousEmpty"));
    }
    if (_placeholder) {
        _body->addWidget(_placeholder);
        _body->setCurrentWidget(_placeholder);
    } else {
        _body->setCurrentIndex(0);
    }
}

ContinuousSection *ContinuousEditorScreen::sectionOf(qint64 nodeId)
{
    for (auto &section : _sections) {
        if (section->node.id == nodeId)
            return section.get();
    }
    return nullptr;
}

int ContinuousEditorScreen::builtSectionCount() const
{
    return int(std::count_if(_sections.begin(), _sections.end(),
                             [](const auto &section) { return section->block && section->block->isBuilt(); }));
}

// Builds the blocks that lie in or near the view; the others keep their estimated height. A block
// that has been built stays built until its section is disposed of.
void ContinuousEditorScreen::buildVisibleSections()
{
    // Until the page is on screen nothing has its place yet.
    if (_sections.empty() || !isVisible())
        return;
    // Building a section changes its height and moves those below it, so the
    // view is looked at again until nothing new comes into reach.
    for (int round = 0; round < 8; ++round) {
        // Forces pending layout now, so that geometry() below gives current positions and not
        // those from before the last block was built.
        _columnLayout->activate();
        // Half a view is added above and below. With a view of 800 pixels scrolled to 1000, blocks
        // touching 600 to 2200 are built. The minimum of 400 keeps the range useful while the view
        // is still very small.
        const int viewport = std::max(_scroll->viewport()->height(), 400);
        const int top = _scroll->verticalScrollBar()->value() - viewport / 2;
        const int bottom = _scroll->verticalScrollBar()->value() + viewport + viewport / 2;
        bool built = false;
        for (auto &section : _sections) {
            ContinuousSectionBlock *block = section->block;
            if (!block || block->isBuilt())
                continue;
            const QRect area = block->geometry();
            if (area.bottom() < top)
                continue;
            // The blocks are stacked in list order, so the ones after this lie lower still.
            if (area.top() > bottom)
                break;
            block->build();
            // build() only creates the widgets; the redraw gives the editor its text, scale and
            // lock state.
            block->redraw(section->node.id == _activeNodeId, _textScale, _inputs.lineHeight,
                          _inputs.paragraphSpacing);
            built = true;
        }
        // A round that built nothing moved nothing, so another would find the same. The limit of
        // eight rounds ends the search even if heights keep shifting.
        if (!built)
            return;
    }
}

EditorTextMetrics ContinuousEditorScreen::totals() const
{
    EditorTextMetrics total;
    for (const auto &section : _sections) {
        total.words += section->metrics.words;
        total.characters += section->metrics.characters;
    }
    // The minutes come from the summed words and are rounded once: two sections of 110 words make
    // 1 minute, where adding up rounded minutes would make 2.
    total.readingMinutes = readingMinutes(total.words);
    return total;
}

// Redraws everything above the sections from the current state: totals, buttons, toolbar, active
// title and zoom. Whoever changes the active section, the scale, the counts or _closing must call
// it afterwards, and a change of width needs it too, since the width decides which texts are
// shown.
void ContinuousEditorScreen::redrawBar()
{
    const EditorTextMetrics total = totals();
    if (width() >= narrowWidth) {
        _totals->setText(countedText(qint64(_sections.size()), QStringLiteral("{count} section"),
                                     QStringLiteral("{count} sections"))
                         + QStringLiteral(" | ") + countedText(total.words, QStringLiteral("{count} word"), QStringLiteral("{count} words")) + QStringLiteral(" | ")
                         + uiText(minutesText(total.readingMinutes)));
        _totals->setToolTip(QString());
    } else {
        _totals->setText(QStringLiteral("◷ ") + uiText(minutesText(total.readingMinutes)));
        _totals->setToolTip(uiText(QStringLiteral("Reading time")));
    }
    _close->setEnabled(!_closing);
    _saveAll->setEnabled(!_closing);
    _toolbarRow->setVisible(!_sections.empty());

    // No active section, as on an empty page, leaves the toolbar without editing.
    ContinuousSection *active = _activeNodeId ? sectionOf(*_activeNodeId) : nullptr;
    EditorPaneInputs toolbar;
    toolbar.canEdit = active != nullptr;
    toolbar.currentVersionLocked = active && active->locked();
    toolbar.actions = &_formatOnly;
    _toolbar->refresh(toolbar);
    _activeTitle->setVisible(active && width() >= titleInToolbarWidth);
    if (active) {
        // The title comes from the controller, so the bar follows it while it is typed and not yet
        // saved.
        const QString title = active->editor->titleController().text();
        _activeTitle->setText(_activeTitle->fontMetrics().elidedText(title, Qt::ElideRight, maxActiveTitleWidth));
    }
    _zoom->refresh(_textScale, [this](double value) { setTextScale(value); });
}

void ContinuousEditorScreen::setActive(ContinuousSection &section)
{
    // Focus may come back to the same section again and again; nothing needs redrawing then.
    if (_activeNodeId == section.node.id)
        return;
    const std::optional<qint64> previous = _activeNodeId;
    // The new id is set before the redraws because redrawBar() reads it to find the section for
    // the toolbar. Only the two blocks whose state changed are redrawn.
    _activeNodeId = section.node.id;
    if (previous) {
        if (ContinuousSection *old = sectionOf(*previous); old && old->block)
            old->block->redraw(false, _textScale, _inputs.lineHeight, _inputs.paragraphSpacing);
    }
    if (section.block)
        section.block->redraw(true, _textScale, _inputs.lineHeight, _inputs.paragraphSpacing);
    redrawBar();
}

void ContinuousEditorScreen::applyFormat(TextFormatAction action)
{
    // Does nothing without an active section, on a locked version, or while the section has no
    // editor field.
    ContinuousSection *active = _activeNodeId ? sectionOf(*_activeNodeId) : nullptr;
    if (!active || active->locked() || !active->block || !active->block->editorField())
        return;
    active->block->editorField()->apply(action);
}

void ContinuousEditorScreen::setTextScale(double value)
{
    const auto &steps = EditorTextZoomControl::steps;
    // Only the steps offered by the zoom control are accepted. They are compared with a tolerance,
    // since doubles that should be equal may differ in their last digits, as 0.1 + 0.2 and 0.3 do.
    const bool known = std::any_of(steps.begin(), steps.end(), [value](double s) { return std::abs(s - value) < 1e-9; });
    if (!known || std::abs(value - _textScale) < 1e-9)
        return;
    // The scale is stored before the redraws that use it, and the window hears of it last, when
    // the page already shows it.
    _textScale = value;
    for (auto &section : _sections) {
        if (section->block)
            section->block->redraw(section->node.id == _activeNodeId, _textScale, _inputs.lineHeight,
                                   _inputs.paragraphSpacing);
    }
    redrawBar();
    if (_inputs.onTextScaleChanged)
        _inputs.onTextScaleChanged(value);
}

void ContinuousEditorScreen::onSectionChanged(ContinuousSection &section)
{
    // The counts come first because both redraws below show them: the block its own, the bar the
    // sum of all.
    section.metrics = EditorSaveService::calculateMetrics(section.editor->contentController().text());
    if (section.block)
        section.block->redraw(section.node.id == _activeNodeId, _textScale, _inputs.lineHeight,
                              _inputs.paragraphSpacing);
    redrawBar();
}

void ContinuousEditorScreen::refitColumn()
{
    // A text mostly takes its height while the page lays itself out (its
    // editor has just got its width), and the layout in progress ends taking
    // itself as done: the column's length is asked for anew on the next
    // turn, or the scroll area keeps the room of a narrower text and spreads
    // it over the sections.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Invalidating drops the sizes the layout has cached. The request is sent straight to
            // the scroll area, which then works out its widget's size and its scroll bars at once.
            _columnLayout->invalidate();
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(_scroll, &request);
        },
        Qt::QueuedConnection);
}

// Answers true when the section has nothing to save, so true means that no unsaved text is left
// and not that something was written.
bool ContinuousEditorScreen::saveSection(ContinuousSection &section)
{
    // The project answers at once, so a section never saves twice at once:
    // a request during a save finds its session saving and is refused.
    if (section.editor->isSaved())
        return true;
    return performSectionSave(section);
}

bool ContinuousEditorScreen::performSectionSave(ContinuousSection &section)
{
    // A locked version may not be written, so the edits are dropped. The answer is still false,
    // because they were not kept; a caller that asks again afterwards, as the flush in
    // CompanionCommands does, finds nothing left to save.
    if (section.locked()) {
        section.editor->discardChanges();
        return false;
    }
    // The same snapshot is written and then passed to completeSave(), so the controller learns
    // exactly which text reached the project.
    const EditorDraft draft = section.editor->draft();
    if (!section.editor->beginSave())
        return false;
    try {
        const auto drafts = projectRepository<ProjectDraftRepository>(_inputs.database);
        const auto versions = projectRepository<ProjectVersionRepository>(_inputs.database);
        if (!drafts || !versions)
            throw StateError(QStringLiteral("No project is open."));
        writeCompanionDraft(*drafts, section.node.id, section.version, draft);
        // The version is read again because the write may have created the first one, and because
        // its stored counts are the base for the next save. With 100 words stored, a save at 120
        // adds 20 and a later one at 130 adds 10; against the old version it would add 30.
        section.version = versions->getCurrentVersion(section.node.id);
        section.node.title = draft.title;
        section.saveError.reset();
        // Stays set for the life of the page, even if a later save fails, and becomes the dialog's
        // result.
        _changed = true;
        section.editor->completeSave(draft);
        return true;
    } catch (...) {
        // Another program reading the book holds the save back: the section
        // saves again shortly and says so only once that lasts.
        if (section.editor->failOrHoldBackSave(isCurrentErrorDatabaseBusy()))
            section.saveError = currentErrorWords().translated();
        // Setting saveError draws nothing by itself; this shows the message and updates the save
        // button.
        onSectionChanged(section);
        return false;
    }
}

bool ContinuousEditorScreen::saveAll()
{
    bool ok = true;
    for (auto &section : _sections) {
        // saveSection() stands before ok in the condition, so one failure does not keep the
        // sections after it from being saved.
        if (!section->editor->isSaved())
            ok = saveSection(*section) && ok;
    }
    return ok;
}

void ContinuousEditorScreen::requestClose()
{
    if (_closing)
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Keeps a second request from starting while this one runs, and the redraw disables both
    // buttons of the bar.
    _closing = true;
    redrawBar();
    const bool ok = saveAll();
    if (ok) {
        // Set before done(), because reject() and closeEvent() let the dialog go only once this is
        // true.
        _canPop = true;
        // The result is 1 if anything was written while the page was open. CompanionCommands then
        // refreshes the session and the main editor; on 0 it leaves them as they are.
        done(_changed ? 1 : 0);
        return;
    }
    // The page stays open with its unsaved text, and its buttons work again for another try.
    _closing = false;
    redrawBar();
    if (_inputs.showMessage)
        _inputs.showMessage(uiText(QStringLiteral("Continuous editor changes could not be saved")));
}

// Escape arrives here in a QDialog, so it takes the same saving path as the close button.
void ContinuousEditorScreen::reject()
{
    if (_canPop)
        QDialog::reject();
    else
        requestClose();
}

void ContinuousEditorScreen::closeEvent(QCloseEvent *event)
{
    // The sections are saved before the page goes; once they are, the close
    // goes on, so that a close asked for by the application's quit (a
    // termination signal, the Quit item) lets the quit close the other
    // windows and end the program. A failed save keeps the page, and the
    // program, open.
    if (!_canPop)
        requestClose();
    // Tested again because requestClose() may just have saved everything and set it.
    if (_canPop)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void ContinuousEditorScreen::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A new width can cross the limits for the short totals and the active title, and a taller
    // view brings more sections into reach.
    redrawBar();
    buildVisibleSections();
}

void ContinuousEditorScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    buildVisibleSections();
    // The scroll area places the column once it is shown.
    QMetaObject::invokeMethod(this, &ContinuousEditorScreen::buildVisibleSections, Qt::QueuedConnection);
}

// ---- one section -------------------------------------------------------------

ContinuousSectionBlock::ContinuousSectionBlock(ContinuousEditorScreen &screen, ContinuousSection &section,
                                               QWidget *parent)
    : QWidget(parent)
    , _screen(screen)
    , _section(section)
{
    setObjectName(QStringLiteral("continuous-section-%1").arg(section.node.id));
    setAttribute(Qt::WA_StyledBackground, true);
    estimateHeight();
}

void ContinuousSectionBlock::estimateHeight()
{
    // Until it is built a section holds about the room its text will take,
    // so that the scroll bar tells the length of the page.
    const qsizetype characters = _section.editor->contentController().text().size();
    // 1800 characters count as 1800 / 90 + 1 = 21 lines, or 504 pixels of text, plus 90 for the
    // header and margins. The smallest editor height applies if it is larger.
    const int lines = int(characters / 90) + 1;
    setFixedHeight(std::max(minEditorHeight, lines * 24) + 90);
}

// Creates the widgets of the section, once: the guard matters because a widget can hold only one
// layout. A redraw() must follow, as the editor has no text and the labels are empty until then.
void ContinuousSectionBlock::build()
{
    if (_built)
        return;
    _built = true;
    // Lifts the fixed height that estimateHeight() set, so that the layout can size the block by
    // its real content.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(sideMargin, 0, sideMargin, 0);
    outer->addStretch(1);
    _inner = new QWidget(this);
    _inner->setMaximumWidth(maxWidth);
    // With a stretch of 100 against 1 on each side, the content takes nearly all the width until
    // it reaches maxWidth; beyond that the sides share the rest and centre it.
    outer->addWidget(_inner, 100);
    outer->addStretch(1);
    auto *column = new QVBoxLayout(_inner);
    column->setContentsMargins(0, 0, 0, 28);
    column->setSpacing(0);
    auto *divider = new QFrame(_inner);
    divider->setFixedHeight(1);
    setThemeBackground(divider, ColorRole::outlineVariant);
    divider->setAttribute(Qt::WA_StyledBackground, true);
    column->addWidget(divider);
    column->addSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    _icon = new QLabel(_inner);
    setThemeIcon(_icon, _section.depth > 0 ? QStringLiteral("subdirectory_arrow_right") : QStringLiteral("description"),
                 20, ColorRole::primary);
    header->addWidget(_icon);
    const qint64 id = _section.node.id;
    _title = new QLineEdit(_inner);
    _title->setObjectName(QStringLiteral("continuous-title-%1").arg(id));
    _title->setFrame(false);
    _title->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    applyTextStyle(_title, AppTextStyle::titleLarge);
    QFont bold = _title->font();
    bold.setBold(true);
    _title->setFont(bold);
    _title->setText(_section.editor->titleController().text());
    _title->installEventFilter(this);
    // textEdited reports the user's typing only, not setText(), so a title pushed in from the
    // controller is not written back to it.
    connect(_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!_pushingTitle)
            _section.editor->titleController().setText(text);
    });
    header->addWidget(_title, 1);
    _words = new QLabel(_inner);
    applyTextStyle(_words, AppTextStyle::labelMedium);
    header->addWidget(_words);
    _minutes = new QLabel(_inner);
    _minutes->setObjectName(QStringLiteral("continuous-reading-time-%1").arg(id));
    Tooltip::attach(_minutes, QStringLiteral("Reading time"));
    applyTextStyle(_minutes, AppTextStyle::labelMedium);
    header->addWidget(_minutes);
    _lock = new QLabel(_inner);
    Tooltip::attach(_lock, QStringLiteral("Locked version"));
    setThemeIcon(_lock, QStringLiteral("lock"), 18, ColorRole::error);
    header->addWidget(_lock);
    // The answer of the save is not needed here: a failure is kept in the section's saveError and
    // shown by redraw().
    _save = new IconButton(QStringLiteral("save"), QStringLiteral("Save section"),
                           [this]() { _screen.saveSection(_section); }, _inner);
    _save->setObjectName(QStringLiteral("ContinuousSectionSave"));
    header->addWidget(_save);
    column->addLayout(header);

    _error = new QLabel(_inner);
    _error->setWordWrap(true);
    column->addWidget(_error);

    _editor = new ManuscriptVisualEditor(_inner);
    _editor->setObjectName(QStringLiteral("ContinuousEditor"));
    _editor->setMinimumHeight(minEditorHeight);
    column->addWidget(_editor);
    // The editor grows with its text inside the page: its whole text is its
    // least height, which the page's scrolling column honours.
    connect(_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this]() { fitEditor(); });
    // Losing focus changes nothing, so the section stays active while the user works in the
    // toolbar.
    connect(_editor, &ManuscriptVisualEditor::textFocusChanged, this, [this](bool focused) {
        if (focused)
            _screen.setActive(_section);
    });
    connect(&_section.editor->titleController(), &EditorTextModel::changed, this, [this]() {
        // The user's own typing comes back through this signal with the same text. Setting it
        // again would move the caret to the end and clear the field's undo history.
        if (_title->text() != _section.editor->titleController().text()) {
            _pushingTitle = true;
            _title->setText(_section.editor->titleController().text());
            _pushingTitle = false;
        }
    });
}

bool ContinuousSectionBlock::eventFilter(QObject *watched, QEvent *event)
{
    // Tapping the title makes the section the one the toolbar acts on.
    if (watched == _title && event->type() == QEvent::FocusIn)
        _screen.setActive(_section);
    // The event is only observed and goes on to the title, which still handles its focus as usual.
    return QWidget::eventFilter(watched, event);
}

void ContinuousSectionBlock::redraw(bool active, double textScale, double lineHeight, double paragraphSpacing)
{
    // The background applies to every block; the widgets used further down exist only after
    // build().
    setThemeBackground(this, active ? ColorRole::surfaceContainerLow : ColorRole::surface);
    if (!_built)
        return;
    const bool locked = _section.locked();
    const EditorController &editor = *_section.editor;
    _title->setReadOnly(locked);
    _words->setText(countedText(_section.metrics.words, QStringLiteral("{count} word"), QStringLiteral("{count} words")));
    _minutes->setText(QStringLiteral("◷ ") + uiText(minutesText(_section.metrics.readingMinutes)));
    _lock->setVisible(locked);
    _save->setEnabled(!locked && !editor.isSaved() && !editor.isSaving());
    _error->setVisible(_section.saveError.has_value());
    if (_section.saveError) {
        _error->setText(uiText(QStringLiteral("Section could not be saved")) + QStringLiteral(": ")
                        + *_section.saveError);
        // The colour is read at each redraw, so the message follows a change of theme.
        _error->setStyleSheet(QStringLiteral("color: %1;").arg(editor_style::color(ColorRole::error).name()));
    }
    const ManuscriptVisualEditorInputs &shown = _editor->inputs();
    // Every edit leads to a redraw, so the editor gets new inputs only if one of these values
    // differs. The database is not compared: a reload replaces the blocks, and with them their
    // editors.
    if (shown.controller == &_section.editor->contentController() && shown.readOnly == locked
        && shown.textScale == textScale && shown.lineHeight == lineHeight && shown.paragraphSpacing == paragraphSpacing)
        return;
    ManuscriptVisualEditorInputs visual;
    visual.controller = &_section.editor->contentController();
    visual.database = projectRepository<ProjectImagesRepository>(_screen.database()).get();
    visual.enabled = true;
    visual.readOnly = locked;
    visual.lineHeight = lineHeight;
    visual.paragraphSpacing = paragraphSpacing;
    visual.textScale = textScale;
    // The editor does not scroll by itself; it takes its full height and the page scrolls.
    visual.scrollable = false;
    visual.expands = false;
    visual.framed = false;
    _editor->setInputs(std::move(visual));
    // Scale, line height and spacing all alter the height the text needs.
    fitEditor();
}

void ContinuousSectionBlock::fitEditor()
{
    if (!_editor)
        return;
    const int fitted = std::max(minEditorHeight, _editor->sizeHint().height());
    // Stopping at an unchanged height ends the cycle in which a new height causes a layout, which
    // can report a new document size and lead back here. The height follows the text both ways,
    // down to minEditorHeight.
    if (_editor->minimumHeight() == fitted)
        return;
    _editor->setMinimumHeight(fitted);
    _screen.refitColumn();
}

} // namespace zembra
