#include "ui_kit/book_mode_controller.h"

#include "ui_kit/workspace_empty_state.h"

#include <QVBoxLayout>

namespace zembra {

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
    delete _content;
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
