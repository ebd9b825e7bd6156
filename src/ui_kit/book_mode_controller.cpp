#include "ui_kit/book_mode_controller.h"

#include "l10n/user_action.h"
#include "ui_kit/workspace_empty_state.h"

#include <QVBoxLayout>

namespace zembra {

namespace {

// A screen the mode drops goes on a later turn of the event loop: the event
// that dropped it (a row's click that opens a section, a menu entry that
// switches the mode) may still be running inside it. Until then it is hidden
// and out of the layout.
void retire(QPointer<QWidget> &screen, QVBoxLayout *layout)
{
    QWidget *const old = screen.data();
    screen.clear();
    if (!old)
        return;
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
    retire(_content, _layout);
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
    // Made again for another book (opened from the library or the menus,
    // never from inside a mode's screen): the old screen goes at once with
    // the book it was built on.
    delete _content;
    _builtFor = _context.project();
    _showsScreen = _builtFor || _look.emptyMessage.isEmpty();
    _content = _showsScreen ? makeScreen(_frame) : new WorkspaceEmptyState(_look.emptyIcon, _look.emptyMessage, _frame);
    if (_content) {
        _layout->addWidget(_content);
        _content->show();
    }
}

} // namespace zembra
