#include "features/editor/companion_commands.h"

#include "data/util/errors.h"

#include "features/editor/editor_controller.h"
#include "session/workspace_save_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_save_handle.h"
#include "ui_kit/full_window_page.h"

#include <QApplication>

namespace zembra {

CompanionCommands::CompanionCommands(Services services, CompanionWindow &window, ShowContinuousEditor show,
                                     QObject *parent)
    : QObject(parent)
    , _services(services)
    , _window(window)
    , _show(std::move(show))
{
    connect(&_services.session, &ProjectSessionController::projectReplaced, this,
            &CompanionCommands::onProjectReplaced);
}

bool CompanionCommands::canPin(const std::optional<BookNode> &node)
{
    return node && node->nodeType != BookNodeType::folder;
}

bool CompanionCommands::canOpenContinuous(const std::optional<BookNode> &node)
{
    return node && node->nodeType != BookNodeType::folder && node->nodeType != BookNodeType::note;
}

QCoro::Task<bool> CompanionCommands::savePinnedEditor()
{
    const std::optional<bool> saved = co_await _services.pinnedKey.saveIfNeeded();
    co_return saved.value_or(true);
}

QCoro::Task<bool> CompanionCommands::saveCompanions()
{
    QPointer<CompanionCommands> self(this);
    const bool pinned = co_await savePinnedEditor();
    if (!self)
        co_return false;
    const bool sections = !_continuous || _continuous->saveAll();
    co_return pinned && sections;
}

void CompanionCommands::onPinnedEditorSaved()
{
    if (_services.session.hasProject())
        _services.session.refreshNodes();
}

QCoro::Task<> CompanionCommands::closePinnedEditor()
{
    QPointer<CompanionCommands> self(this);
    const bool saved = co_await savePinnedEditor();
    if (!self || _window.closing())
        co_return;
    if (!saved) {
        _window.showMessage(UiText("Pinned section could not be saved"));
        co_return;
    }
    _window.setPinnedNode(std::nullopt);
}

QCoro::Task<> CompanionCommands::togglePinnedCurrentNode()
{
    QPointer<CompanionCommands> self(this);
    const std::optional<BookNode> node = _window.selectedNode();
    if (!canPin(node))
        co_return;
    if (_window.pinnedNodeId() == node->id) {
        co_await closePinnedEditor();
        co_return;
    }
    // The pane reads the node from the project file, so the editor's text
    // goes there first.
    if (!_services.editor.isSaved()) {
        co_await _window.saveSection(false);
        if (!self || !_services.editor.isSaved())
            co_return;
    }
    const bool saved = co_await savePinnedEditor();
    if (!self || _window.closing())
        co_return;
    if (!saved) {
        _window.showMessage(UiText("Pinned section could not be saved"));
        co_return;
    }
    _window.setPinnedNode(node->id);
}

QCoro::Task<> CompanionCommands::showContinuousEditor(qint64 rootNodeId)
{
    QPointer<CompanionCommands> self(this);
    if (!_services.session.hasProject())
        co_return;
    const bool confirmed = co_await _window.confirmLeaveUnsaved();
    if (!confirmed || !self || _window.closing())
        co_return;
    const std::shared_ptr<ProjectFileRepository> project = _services.session.project();
    const CompanionEditorPreferences preferences = _window.editorPreferences();
    ContinuousEditorScreenInputs inputs;
    inputs.database = project;
    inputs.nodes = _services.session.nodes();
    inputs.rootNodeId = rootNodeId;
    inputs.lineHeight = preferences.lineHeight;
    inputs.paragraphSpacing = preferences.paragraphSpacing;
    inputs.textScale = preferences.textScale;
    inputs.onTextScaleChanged = [self](double value) {
        if (self)
            self->_window.setEditorTextScale(value);
    };
    inputs.showMessage = [self](const QString &text) {
        if (self)
            self->_window.showMessage(UiText::verbatim(text));
    };
    const bool changed = co_await showPage(std::move(inputs));
    if (!self || !changed || _window.closing() || !_services.session.isCurrentProject(project))
        co_return;
    _services.session.refreshAfterSave();
    _window.reloadEditorFromSession();
    // The pinned pane may show a section the page wrote.
    ++_reloadSerial;
    emit this->changed();
}

QCoro::Task<bool> CompanionCommands::showPage(ContinuousEditorScreenInputs inputs)
{
    QPointer<CompanionCommands> self(this);
    auto screen = std::make_unique<ContinuousEditorScreen>(std::move(inputs), QApplication::activeWindow());
    ContinuousEditorScreen *page = screen.get();
    _continuous = page;
    // Quitting while the page is open saves its sections too.
    _services.flushes.add(page, [page]() {
        // Sections it could not save count as unsaved words, as the editor's
        // do; a section that dropped what it may not keep (a locked version)
        // has nothing left to save when asked again.
        if (!page->saveAll() && !page->saveAll())
            throw StateError(QStringLiteral("The continuous editor's sections could not be saved"));
    });
    int result = 0;
    if (_show) {
        result = co_await _show(*page);
    } else {
        fillWindow(*page, page->parentWidget());
        result = page->exec();
    }
    co_return result == 1;
}

void CompanionCommands::onProjectReplaced()
{
    // Whatever the companions held was saved before the book was replaced;
    // they now read what the file holds.
    ++_reloadSerial;
    if (_continuous) {
        // A page still open (the book was replaced from outside while it
        // showed) writes its drafts into the file they came from first.
        _continuous->saveAll();
        _continuous->reload(_services.session.project(), _services.session.nodes());
    }
    emit changed();
}

} // namespace zembra
