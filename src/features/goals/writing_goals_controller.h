#pragma once

#include "data/store/repositories/project_file_repository.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <memory>

namespace zembra {

class CommandRegistry;
class WritingGoalsPrompts;

// What the writing goals command needs of the window around it.
class GoalsWindow
{
public:
    virtual ~GoalsWindow() = default;

    // The open book; none without one.
    virtual std::shared_ptr<ProjectFileRepository> project() const = 0;
    // Saves the section in the editor, with or without a word to the user.
    virtual QCoro::Task<> saveSection(bool showFeedback) = 0;
    // Runs a command without waiting for it, its error shown.
    virtual void runCommand(QCoro::Task<> task) = 0;
};

// The window's "Writing goals" command: it saves the section quietly and
// shows the book's goals dashboard until the author closes it.
class WritingGoalsController : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *command = "showWritingGoals";

    WritingGoalsController(WritingGoalsPrompts &prompts, GoalsWindow &window, QObject *parent = nullptr);

    void registerCommands(CommandRegistry &commands);
    // Enables the command while a book is open; the window calls it when
    // the book changes.
    void updateCommands();
    QCoro::Task<> showWritingGoals();

private:
    WritingGoalsPrompts &_prompts;
    GoalsWindow &_window;
    CommandRegistry *_commands = nullptr;
};

} // namespace zembra
