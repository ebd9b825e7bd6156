#pragma once

#include "session/workspace_mode_controller.h"
#include "session/workspace_window_context.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace zembra {

// The usual shape of a mode that shows one screen of the open book: a frame
// the window keeps, and inside it the screen (or an empty state while no
// book is open). The screen is made when the mode is shown, kept current as
// the book changes, made again for another book, and dropped when the user
// leaves the mode, so that a mode shown again reads the book afresh.
class BookModeController : public QObject, public WorkspaceModeController
{
public:
    struct Look
    {
        QString id;
        QString titleKey;
        QString icon;
        // The empty state without a book; a mode without one shows its
        // screen with no book too.
        QString emptyIcon;
        QString emptyMessage;
        // The margin around the screen, in logical pixels.
        int margin = 0;
    };

    BookModeController(WorkspaceWindowContext &context, Look look);

    QString id() const override { return _look.id; }
    QString titleKey() const override { return _look.titleKey; }
    QString icon() const override { return _look.icon; }
    QWidget *createWidget(QWidget *parent) override;
    void activate(const WorkspaceModeRequest &request) override;
    void deactivate() override;

    bool isActive() const { return _active; }
    // The screen shown now: the mode's screen or its empty state; none while
    // the mode is not shown.
    QWidget *content() const { return _content; }

protected:
    WorkspaceWindowContext &context() const { return _context; }
    // A jump to this mode; called before the screen is made or refreshed.
    virtual void takeRequest(const WorkspaceModeRequest &) {}
    // The requests of the previous book are void.
    virtual void forgetRequests() {}
    // The screen for the open book.
    virtual QWidget *makeScreen(QWidget *parent) = 0;
    // Brings the screen up to date with the book and the mode's state.
    virtual void refreshScreen(QWidget *) {}
    // True when the shown screen takes another book through refreshScreen
    // (keeping what the user set on it) instead of being made again.
    virtual bool screenFollowsBook() const { return false; }
    // Refreshes the screen now, when one is shown.
    void refreshShown();

private:
    void rebuild();
    void follow();

    WorkspaceWindowContext &_context;
    Look _look;
    QPointer<QWidget> _frame;
    QVBoxLayout *_layout = nullptr;
    QPointer<QWidget> _content;
    bool _showsScreen = false;
    std::shared_ptr<ProjectFileRepository> _builtFor;
    bool _active = false;
};

} // namespace zembra
