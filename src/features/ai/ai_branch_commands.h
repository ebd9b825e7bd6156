#pragma once

#include "data/ai/ai_settings.h"
#include "data/records/records.h"
#include "features/structure/structure_actions.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zembra {

class AiPrompts;
class ProjectFileRepository;
class ProjectSessionController;
class StructureController;
class StructureBranch;

// What the branch commands need of the window around them.
class AiBranchWindow
{
public:
    virtual ~AiBranchWindow() = default;

    virtual QCoro::Task<bool> confirmLeaveUnsaved() = 0;
    // Usable AI settings, or none (with its own message).
    virtual QCoro::Task<std::optional<AiSettings>> resolveAiSettings() = 0;
    virtual QCoro::Task<> selectNode(qint64 nodeId, bool markSaved) = 0;
    // The selected section's text takes the keys once the editor shows it.
    virtual void focusSectionText() = 0;
    virtual bool shown() const = 0;
    virtual void showMessage(const UiText &text) = 0;
};

// The top-level items made from a whole branch: a copy of the selected
// branch, its AI translation, and an AI article. Each lands collapsed and
// selected; a result that arrives for another project is dropped.
class AiBranchCommands : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        ProjectSessionController &session;
        StructureController &structure;
        AiPrompts &prompts;
    };

    AiBranchCommands(Services services, AiBranchWindow &window, QObject *parent = nullptr);

    // The tree's root action (the empty item is not this object's).
    QCoro::Task<> run(RootNodeCreationAction action);
    QCoro::Task<> duplicateSelectedBranch();
    QCoro::Task<> translateSelectedBranch();
    QCoro::Task<> generateArticleBranch();

    static QString translationNote(const QString &language, const QString &model, AiReasoningEffort effort);
    static QString articleNote(const QString &model, AiReasoningEffort effort);

private:
    // Confirms leaving, resolves the settings and reads the language code;
    // none when any step stops the command.
    struct Prepared
    {
        AiSettings settings;
        QString languageCode;
    };
    QCoro::Task<std::optional<Prepared>> prepare(std::shared_ptr<ProjectFileRepository> project);
    QCoro::Task<> finishCreatedBranch(std::shared_ptr<ProjectFileRepository> project, qint64 rootNodeId,
                                      UiText successMessage);
    // The selected item with an open book; otherwise shows the message.
    std::optional<BookNode> selectedBranchRoot();
    bool sameProject(const std::shared_ptr<ProjectFileRepository> &project) const;

    Services _services;
    AiBranchWindow &_window;
};

} // namespace zembra
