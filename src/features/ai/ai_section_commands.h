#pragma once

#include "jobs/background_jobs.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace zembra {

class AiPrompts;
class AiRevisionWorkflow;
class EditorController;
class EditorVersionCommands;
class ProjectSessionController;
class RichClipboard;

// What the section's AI commands need of the window around them.
class AiSectionWindow
{
public:
    virtual ~AiSectionWindow() = default;

    // Saves the editor without a message of its own.
    virtual QCoro::Task<> saveSilently() = 0;
    // The body's text and its selection (base and extent, UTF-16 offsets).
    virtual QString bodyText() const = 0;
    virtual std::pair<int, int> bodySelection() const = 0;
    virtual double textScale() const = 0;
    virtual void applyEditorText(const QString &content, const QString &title) = 0;
    // Reloads the node list and the saved editor text from the project.
    virtual QCoro::Task<> refreshWorkspaceNodes() = 0;
    // The inspector opened on its versions tab.
    virtual void showVersions() = 0;
    virtual bool shown() const = 0;
    virtual void showMessage(const UiText &text) = 0;
};

// The selected section's AI commands: export it for an outside assistant,
// import that assistant's answer as new versions, and revise it with the
// built-in revision. After every wait they check that the window, the
// project, the section (and for the revision its version) are still the ones
// the command began with.
class AiSectionCommands : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        ProjectSessionController &session;
        EditorController &editor;
        EditorVersionCommands &versions;
        AiRevisionWorkflow &workflow;
        AiPrompts &prompts;
        // None: exports and imports do nothing.
        RichClipboard *clipboard = nullptr;
    };

    AiSectionCommands(Services services, AiSectionWindow &window, QObject *parent = nullptr);

    // Whether the commands are offered: a text section with a current version.
    bool available() const;

    QCoro::Task<> exportCurrentSection();
    QCoro::Task<> importCurrentSection();
    QCoro::Task<> reviseCurrentSection();

private:
    // The selected node when it is a section; otherwise shows the message.
    bool checkSection();
    // Saves first when needed; false (with the message) when changes remain.
    QCoro::Task<bool> saveFirst(UiText refusal);

    Services _services;
    AiSectionWindow &_window;
    // Reads a long answer off the interface thread.
    BackgroundJobs _jobs;
};

} // namespace zembra
