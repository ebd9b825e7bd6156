/*
 * Edits one node of the project in a side pane, with an editing session and saves of its own.
 * load() reads the node and its current version into _node and _version and fills the controller;
 * typing then changes the controller's title and content models, whose signals bring the widgets
 * up to date. redraw() derives what the widgets show from that state, and shows the error state
 * instead of the content unless both records are present. Saves end in performSave(), which opens
 * the session's save, writes the draft and closes the save again as completed, aborted or failed.
 */
#include "features/editor/pinned_chapter_pane.h"

#include "data/store/repositories/project_draft_repository.h"
#include "data/store/repositories/project_images_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/store/repositories/project_version_repository.h"
#include "data/util/error_text.h"
#include "l10n/error_words.h"
#include "data/util/errors.h"
#include "features/editor/companion_draft.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_pane_inputs.h"
#include "features/editor/editor_save_service.h"
#include "ui_kit/editor_widget_style.h"
#include "features/editor/formatting_toolbar.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/plural.h"
#include "session/project_repositories.h"
#include "theme/app_theme.h"
#include "ui_kit/workspace_empty_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

// The order matters: the widgets are built first, because load() ends in redraw(), which touches
// nearly all of them. The controller comes before the widgets, since their handlers pass text to
// it.
PinnedChapterPane::PinnedChapterPane(PinnedChapterPaneInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("PinnedChapterPane"));
    setAttribute(Qt::WA_StyledBackground, true);
    setThemeBackground(this, ColorRole::surface);
    // The first two callbacks look at _node and _version on each call, so the controller follows
    // every reload without being told.
    _editor = std::make_unique<EditorController>(
        [this] { return _node.has_value() && _version.has_value(); }, [this] { return locked(); },
        [this]() {
            // The pane is passed as a parameter, not captured: a coroutine copies its parameters
            // into its frame, while the captures would go with the temporary lambda. The QPointer
            // covers a pane deleted before the body runs.
            return [](QPointer<PinnedChapterPane> pane) -> QCoro::Task<> {
                if (pane)
                    co_await pane->saveIfNeeded();
            }(this);
        },
        autosaveDelay,
        _inputs.actions ? _inputs.actions->makeAutosaveTimer() : nullptr);
    connect(_editor.get(), &EditorController::changed, this, &PinnedChapterPane::redraw);
    connect(&_editor->contentController(), &EditorTextModel::changed, this, &PinnedChapterPane::redraw);
    // Carries a title set in the model over to the field. Equal text is left alone, because
    // setText() would move the cursor to the end and clear the field's undo history while the user
    // types.
    connect(&_editor->titleController(), &EditorTextModel::changed, this, [this]() {
        if (!_pushingTitle && _title->text() != _editor->titleController().text()) {
            _pushingTitle = true;
            _title->setText(_editor->titleController().text());
            _pushingTitle = false;
        }
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _content = new QWidget(this);
    outer->addWidget(_content);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    auto *pin = new QLabel(_content);
    setThemeIcon(pin, QStringLiteral("push_pin"), 20, ColorRole::primary);
    header->addWidget(pin);
    header->addSpacing(6);
    auto *caption = new LocalizedText(UiText("Pinned section"), _content);
    applyTextStyle(caption, AppTextStyle::titleSmall);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    header->addWidget(caption, 1);
    _save = new IconButton(QStringLiteral("save"), QStringLiteral("Save pinned section"), [this]() { saveNow(); },
                           _content);
    _save->setObjectName(QStringLiteral("PinnedSaveButton"));
    header->addWidget(_save);
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close pinned section"), [this]() {
        if (_inputs.actions)
            _inputs.actions->close();
    }, _content);
    close->setObjectName(QStringLiteral("PinnedCloseButton"));
    header->addWidget(close);
    column->addLayout(header);

    _title = new QLineEdit(_content);
    _title->setObjectName(QStringLiteral("pinned-section-title"));
    _title->setFrame(false);
    _title->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    applyTextStyle(_title, AppTextStyle::titleLarge);
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    // textEdited comes from the user's edits alone, not from setText(), so text pushed in from the
    // model does not travel back to it.
    connect(_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!_pushingTitle)
            _editor->titleController().setText(text);
    });
    column->addWidget(_title);

    _toolbar = new FormattingToolbar(_content);
    _toolbar->setObjectName(QStringLiteral("PinnedFormattingToolbar"));
    _toolbar->setCompanion(true);
    column->addWidget(_toolbar);

    _error = new QLabel(_content);
    _error->setObjectName(QStringLiteral("PinnedErrorText"));
    _error->setWordWrap(true);
    // Room for two lines of text; a longer message is cut off and does not squeeze the body.
    _error->setMaximumHeight(2 * _error->fontMetrics().lineSpacing());
    column->addWidget(_error);
    column->addSpacing(8);

    _body = new ManuscriptVisualEditor(_content);
    _body->setObjectName(QStringLiteral("PinnedBodyField"));
    column->addWidget(_body, 1);
    column->addSpacing(8);

    _status = new QLabel(_content);
    _status->setObjectName(QStringLiteral("PinnedStatusLine"));
    applyTextStyle(_status, AppTextStyle::labelMedium);
    setThemeForeground(_status, ColorRole::onSurfaceVariant);
    column->addWidget(_status);

    // The same parameter pattern as for the autosave above. A pane that is already gone answers
    // true, as it has nothing left to save and must not hold up the one who asks.
    if (_inputs.key) {
        QPointer<PinnedChapterPane> self(this);
        _inputs.key->attach(this, [self]() {
            return [](QPointer<PinnedChapterPane> pane) -> QCoro::Task<bool> {
                if (!pane)
                    co_return true;
                const bool saved = co_await pane->saveIfNeeded();
                co_return saved;
            }(self);
        });
    }
    load();
    // The status line's words and counts and the error's colour follow a
    // change of language or theme.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, &PinnedChapterPane::redraw);
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &PinnedChapterPane::redraw);
}

// Takes the wider of the layout's own minimum and the toolbar plus the side margins: a toolbar of
// 300 needs 300 + 12 + 12 = 324. The toolbar counts even while _content is hidden behind the error
// state, when the layout leaves it out.
QSize PinnedChapterPane::minimumSizeHint() const
{
    const QSize least = QWidget::minimumSizeHint();
    const QMargins margins = _content->layout()->contentsMargins();
    return {std::max(least.width(), _toolbar->wholeWidth() + margins.left() + margins.right()), least.height()};
}

// The controller's signals are cut before dispose(), so nothing it emits on the way out can call
// redraw() on a pane being destroyed.
PinnedChapterPane::~PinnedChapterPane()
{
    // The window saved the pane before it let it go; nothing is saved here.
    disconnect(_editor.get(), nullptr, this, nullptr);
    _editor->dispose();
}

void PinnedChapterPane::setInputs(PinnedChapterPaneInputs inputs)
{
    // Compared before the move below overwrites the old inputs. Going from node 7 to node 8 loads
    // again, while a line height going from 1.45 to 1.6 only redraws. load() replaces the text in
    // the controller and does not save the old one first.
    const bool reload = inputs.nodeId != _inputs.nodeId || !sameProject(inputs.database, _inputs.database)
        || inputs.reloadSerial != _inputs.reloadSerial;
    _inputs = std::move(inputs);
    if (reload)
        load();
    else
        redraw();
}

// Starts from an empty state, so that a failure on the way leaves no record of the former node.
// Also serves as the retry of the error state.
void PinnedChapterPane::load()
{
    _node.reset();
    _version.reset();
    _errorMessage.clear();
    try {
        const auto structure = projectRepository<ProjectStructureRepository>(_inputs.database);
        const auto versions = projectRepository<ProjectVersionRepository>(_inputs.database);
        if (!structure || !versions)
            throw StateError(QStringLiteral("No project is open."));
        std::optional<BookNode> node;
        for (const BookNode &candidate : structure->listNodes()) {
            if (candidate.id == _inputs.nodeId)
                node = candidate;
        }
        if (!node)
            throw StateError(QStringLiteral("The pinned section no longer exists."));
        std::optional<NodeVersion> version = versions->getCurrentVersion(node->id);
        // A node without a current version is given one called "Draft 1", which is then read back
        // to get the stored record. If there is still none, _version stays empty and redraw()
        // shows the general load error.
        if (!version) {
            versions->createVersion(QString(), QStringLiteral("Draft 1"), node->id);
            version = versions->getCurrentVersion(node->id);
        }
        // Both are set before the controller loads, because its signals run redraw() and its
        // callbacks read these two.
        _node = node;
        _version = version;
        if (version)
            _editor->load(node->title, version->content);
    } catch (...) {
        // Cleared once more, since the exception may come after they were set; a half-loaded node
        // must show as an error, not as an editor.
        _node.reset();
        _version.reset();
        _errorMessage = currentErrorWords().translated();
    }
    redraw();
}

// Awaits nothing, so the save is over by the time the caller holds the task.
QCoro::Task<bool> PinnedChapterPane::saveIfNeeded()
{
    co_return saveNow();
}

bool PinnedChapterPane::saveNow()
{
    // The project answers at once, so a save never overlaps another: a
    // request while one runs finds the session saving and is refused by it.
    if (_editor->isSaved())
        return true;
    return performSave();
}

// Returns true only when the draft was written and the records were read back. Nothing loaded or a
// locked version drops the changes and gives false.
bool PinnedChapterPane::performSave()
{
    if (!_node || !_version || locked()) {
        _editor->discardChanges();
        return false;
    }
    // Project, node and text are held in locals, so that the whole save speaks of one node even if
    // _inputs changes during the write.
    const std::shared_ptr<ProjectFileRepository> database = _inputs.database;
    const qint64 nodeId = _inputs.nodeId;
    const auto drafts = projectRepository<ProjectDraftRepository>(database);
    const EditorDraft draft = _editor->draft();
    // The repository is tested first: once beginSave() has succeeded, the session has to be closed
    // by completeSave(), abortSave() or failOrHoldBackSave(), and this early return closes
    // nothing.
    if (!drafts || !_editor->beginSave())
        return false;
    try {
        writeCompanionDraft(*drafts, nodeId, _version, draft);
        // The pane has moved on to another node or project, so the records read back below would
        // overwrite the new node's _node and _version.
        if (!sameProject(_inputs.database, database) || _inputs.nodeId != nodeId) {
            _editor->abortSave();
            return false;
        }
        const auto structure = projectRepository<ProjectStructureRepository>(database);
        const auto versions = projectRepository<ProjectVersionRepository>(database);
        for (const BookNode &candidate : structure->listNodes()) {
            if (candidate.id == nodeId)
                _node = candidate;
        }
        _version = versions->getCurrentVersion(nodeId);
        // Gets the draft that was written, not whatever the models hold by now.
        _editor->completeSave(draft);
        _errorMessage.clear();
        redraw();
        // Told last, when the session, the records and the widgets already show the saved state.
        if (_inputs.actions)
            _inputs.actions->saved();
        return true;
    } catch (...) {
        // Another program reading the book holds the save back: the pane
        // saves again shortly and says so only once that lasts.
        if (_editor->failOrHoldBackSave(isCurrentErrorDatabaseBusy()))
            _errorMessage = uiText(QStringLiteral("Pinned section could not be saved")) + QStringLiteral(": ")
                + currentErrorWords().translated();
        redraw();
        return false;
    }
}

// Formatting from the toolbar arrives here through _formatOnly and is ignored while the version is
// locked or missing.
void PinnedChapterPane::applyFormat(TextFormatAction action)
{
    if (!locked() && _version)
        _body->apply(action);
}

// Safe to repeat, as it works from the present state alone; it runs on each change of the text, so
// costly steps are skipped when nothing differs.
void PinnedChapterPane::redraw()
{
    const bool shown = _node && _version;
    _content->setVisible(shown);
    if (!shown) {
        // An error state already standing is kept. Its button runs load(), which comes back here
        // and either leaves it or removes it below.
        if (!_errorState) {
            _errorState = new WorkspaceErrorState(
                _errorMessage.isEmpty() ? QStringLiteral("Pinned section could not be loaded") : _errorMessage,
                [this]() { load(); }, this);
            _errorState->setObjectName(QStringLiteral("PinnedLoadError"));
            layout()->addWidget(_errorState);
        }
        return;
    }
    // Deleted later, not at once, because this may be running inside the click on its own retry
    // button. The QPointer turns null when it is gone.
    if (_errorState)
        _errorState->deleteLater();

    const bool isLocked = locked();
    // Offered only with unsaved changes and no save under way.
    _save->setEnabled(!_editor->isSaved() && !_editor->isSaving());
    _title->setReadOnly(isLocked);
    if (!_pushingTitle && _title->text() != _editor->titleController().text()) {
        _pushingTitle = true;
        _title->setText(_editor->titleController().text());
        _pushingTitle = false;
    }

    EditorPaneInputs bar;
    bar.canEdit = true;
    bar.currentVersionLocked = isLocked;
    bar.actions = &_formatOnly;
    _toolbar->refresh(bar);

    _error->setVisible(!_errorMessage.isEmpty());
    _error->setText(_errorMessage);
    // Written anew each time, since the colour is baked into the style sheet and would otherwise
    // stay that of the former theme.
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(editor_style::color(ColorRole::error).name()));

    ManuscriptVisualEditorInputs visual;
    visual.controller = &_editor->contentController();
    visual.database = projectRepository<ProjectImagesRepository>(_inputs.database).get();
    visual.enabled = true;
    visual.readOnly = isLocked;
    visual.lineHeight = _inputs.lineHeight;
    visual.paragraphSpacing = _inputs.paragraphSpacing;
    visual.textScale = _inputs.textScale;
    visual.scrollable = true;
    visual.expands = true;
    visual.framed = true;
    // The editor gets new inputs only when one of these differs, for instance a text scale going
    // from 1.0 to 1.25, or when it is not enabled yet. Otherwise each keystroke would set it up
    // again.
    if (_body->inputs().controller != visual.controller || _body->inputs().readOnly != visual.readOnly
        || _body->inputs().textScale != visual.textScale || _body->inputs().lineHeight != visual.lineHeight
        || _body->inputs().paragraphSpacing != visual.paragraphSpacing || !_body->inputs().enabled)
        _body->setInputs(std::move(visual));

    const EditorTextMetrics metrics = EditorSaveService::calculateMetrics(_editor->contentController().text());
    // The first match wins: a locked version reads "Locked" whatever the session says, and a
    // running save hides "Saved" and "Editing". One word of five letters, saved, gives "1 word  ·
    // 5 characters  ·  Saved" in English.
    const char *state = isLocked ? "Locked" : _editor->isSaving() ? "Saving" : _editor->isSaved() ? "Saved" : "Editing";
    _status->setText(countedText(metrics.words, QStringLiteral("{count} word"), QStringLiteral("{count} words")) + QStringLiteral("  ·  ")
                     + countedText(metrics.characters, QStringLiteral("{count} character"),
                                   QStringLiteral("{count} characters"))
                     + QStringLiteral("  ·  ") + uiText(QString::fromLatin1(state)));
}

} // namespace zembra
