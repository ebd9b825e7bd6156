#include "ui_kit/book_mode_controller.h"

#include "l10n/user_action.h"
#include "ui_kit/workspace_empty_state.h"

#include <QVBoxLayout>

namespace zembra {

namespace {

// A screen the mode drops goes on a later turn of the event loop: the event
// that dropped it (a row's click that opens a section, a menu entry that
// switches the mode, a dialog of the screen) may still be running inside it.
// Until then it is hidden and out of the layout.
void retire(QPointer<QWidget> &screen, QVBoxLayout *layout, const std::shared_ptr<ProjectFileRepository> &book)
{
    QWidget *const old = screen.data();
    screen.clear();
    if (!old)
        return;
    // Until then it may still read and write the book it was made for (its
    // dialog saves when it closes): that book stays open as long as it does.
    if (book)
        QObject::connect(old, &QObject::destroyed, [book]() {});
    old->hide();
    if (layout)
        layout->removeWidget(old);
    deleteAfterUserActions(old);
}

} // namespace

BookModeController::BookModeController(WorkspaceWindowContext &context, Look look)
    : _context(context)
    , _look(std::move(look))
{
    connect(&_context, &WorkspaceWindowContext::projectChanged, this, &BookModeController::follow);
    connect(&_context, &WorkspaceWindowContext::projectReplaced, this, [this]() { forgetRequests(); });
}

QWidget *BookModeController::createWidget(QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(_look.id + QStringLiteral("Mode"));
    _layout = new QVBoxLayout(frame);
    _layout->setContentsMargins(_look.margin, _look.margin, _look.margin, _look.margin);
    _frame = frame;
    if (_active)
        rebuild();
    return frame;
}

void BookModeController::activate(const WorkspaceModeRequest &request)
{
    const bool wasActive = _active;
    _active = true;
    takeRequest(request);
    if (wasActive)
        refreshShown();
    else
        rebuild();
}

void BookModeController::deactivate()
{
    _active = false;
    retire(_content, _layout, _builtFor);
    _builtFor.reset();
}

void BookModeController::follow()
{
    if (!_active || !_frame)
        return;
    if (_content && _context.project() == _builtFor) {
        refreshShown();
    } else if (_content && _showsScreen && _context.project() && screenFollowsBook()) {
        _builtFor = _context.project();
        refreshShown();
    } else {
        rebuild();
    }
}

void BookModeController::refreshShown()
{
    if (_content && _showsScreen)
        refreshScreen(_content);
}

void BookModeController::rebuild()
{
    if (!_frame)
        return;
    // Made again for another book. The book may be opened from inside the
    // old screen (its row, its dialog, a job's result that opens a dialog
    // over it): the old screen goes as a screen the mode drops does, hidden
    // and out of the layout now, deleted once that event and every dialog
    // and menu running then are over.
    retire(_content, _layout, _builtFor);
    _builtFor = _context.project();
    _showsScreen = _builtFor || _look.emptyMessage.isEmpty();
    _content = _showsScreen ? makeScreen(_frame) : new WorkspaceEmptyState(_look.emptyIcon, _look.emptyMessage, _frame);
    if (_content) {
        _layout->addWidget(_content);
        _content->show();
    }
}

} // namespace zembra
