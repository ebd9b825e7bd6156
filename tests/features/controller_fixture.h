// Shared setup of the window controllers' tests: the workspace's real
// services over a library folder of the test's own, books made and opened
// into the project session as the window would, and the base of the fake
// windows that record what a controller tells the user.
#pragma once

#include "feature_fixture.h"

#include "data/util/error_text.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_save_service.h"
#include "features/editor/editor_text_model.h"
#include "features/structure/structure_tree_model.h"
#include "features/workspace/workspace_services.h"
#include "l10n/ui_text.h"
#include "session/project_session_controller.h"
#include "session/workspace_window_context.h"
#include "ui_kit/workspace_prompts.h"
#include "support/event_wait.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

namespace zembra::test {

// The tree of the given nodes in reading order, children in brackets:
// "A(A1(A1a) A2) B(B1) C".
inline QString treeOutline(std::vector<BookNode> nodes)
{
    StructureTreeModel model;
    model.setNodes(std::move(nodes));
    std::function<QString(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        QStringList parts;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            QString part = model.node(index)->title;
            if (model.rowCount(index) > 0)
                part += QLatin1Char('(') + walk(index) + QLatin1Char(')');
            parts << part;
        }
        return parts.join(QLatin1Char(' '));
    };
    return walk({});
}

// What a comment on the section "Text of One" quotes for each selection.
struct CommentQuoteCase
{
    const char *name;
    TextSelection selection;
    std::optional<QString> quote;
};
inline const CommentQuoteCase commentQuoteCases[] = {
    {"caret only", TextSelection::collapsed(4), std::nullopt},
    {"no selection", TextSelection{}, std::nullopt},
    {"past the end", TextSelection{8, 400}, QStringLiteral("One")},
    {"backwards", TextSelection{7, 0}, QStringLiteral("Text of")},
};

// A window that records what its modes and controllers ask of it.
class RecordingWindowContext : public WorkspaceWindowContext
{
public:
    std::shared_ptr<ProjectFileRepository> project() const override { return book; }
    std::vector<BookNode> nodes() const override { return bookNodes; }
    std::optional<BookNode> selectedNode() const override { return selected; }
    void openNode(qint64 nodeId) override { calls << QStringLiteral("open node %1").arg(nodeId); }
    void openPlanningItem(const PlanningItem &item) override { calls << QStringLiteral("open item %1").arg(item.id); }
    void showPlanningItemOnIdeaMap(const PlanningItem &item) override { calls << QStringLiteral("map item %1").arg(item.id); }
    void switchMode(const QString &modeId, const WorkspaceModeRequest &) override { calls << QStringLiteral("mode ") + modeId; }
    void refreshNodes() override { calls << QStringLiteral("refresh nodes"); }
    void refreshPlanning() override { calls << QStringLiteral("refresh planning"); }
    void showMessage(const QString &text) override { calls << QStringLiteral("message ") + text; }

    std::shared_ptr<ProjectDatabase> book;
    std::vector<BookNode> bookNodes;
    std::optional<BookNode> selected;
    QStringList calls;
};

// Answers the window's questions from a queue; an empty queue dismisses.
class ScriptedPrompts : public WorkspacePrompts
{
public:
    QCoro::Task<std::optional<int>> choose(UiText title, UiText question, std::vector<PromptAction>) override
    {
        asked << title.english();
        questions << question.english();
        // What happens behind the question while the user reads it.
        if (whileOpen)
            whileOpen();
        if (answers.empty())
            co_return std::nullopt;
        const std::optional<int> answer = answers.front();
        answers.pop_front();
        co_return answer;
    }

    std::deque<std::optional<int>> answers;
    std::function<void()> whileOpen;
    QStringList asked;
    QStringList questions;
};

// Runs a command as the window does, without waiting for it; its error, if
// any, goes to the given function.
inline void runDetached(QCoro::Task<> task, std::function<void(const QString &)> failed)
{
    [](QCoro::Task<> work, std::function<void(const QString &)> report) -> QCoro::Task<> {
        QString message;
        try {
            co_await std::move(work);
            co_return;
        } catch (...) {
            message = currentErrorText();
        }
        if (report)
            report(message);
    }(std::move(task), std::move(failed));
}

// The messages a controller shows, as written in the code.
class RecordedMessages
{
public:
    void showMessage(const UiText &text) { messages << text.english(); }
    QStringList messages;
};

class ControllerTest : public ::testing::Test
{
protected:
    ControllerTest()
        : services(options())
    {
    }

    ProjectSessionController &session() { return services.projectSession(); }
    EditorController &editor() { return services.editorController(); }
    EditorTextModel &body() { return services.editorController().contentController(); }

    // A book with a chapter holding text per title, in reading order.
    QString makeBook(const QString &name, QStringList titles = {QStringLiteral("One"), QStringLiteral("Two"),
                                                                  QStringLiteral("Three")})
    {
        return makeChapterBook(files, clock, name, titles);
    }

    // Opens the book into the session and selects its first item, its text
    // loaded into the editor.
    void openBook(const QString &name)
    {
        session().open(files.open(name, clock), files.pathOf(name));
        if (!session().nodes().empty())
            select(session().nodes().front().id);
    }

    // Selects the item as the tree does, its current text in the editor.
    void select(qint64 nodeId)
    {
        session().selectNode(nodeId);
        const std::optional<BookNode> node = session().selectedNode();
        const std::optional<NodeVersion> version = session().currentVersion();
        editor().load(node ? node->title : QString(), version ? version->content : QString());
    }

    qint64 nodeId(const QString &title)
    {
        for (const BookNode &node : session().nodes()) {
            if (node.title == title)
                return node.id;
        }
        ADD_FAILURE() << "no node " << title.toStdString();
        return 0;
    }

    // Another opening of the book's file, to read what was stored.
    std::shared_ptr<ProjectDatabase> reopen(const QString &name) { return files.open(name, clock); }

    // The window's save of the section: the editor's text into the book.
    EditorSaveStatus saveSection() { return services.editorSaveService().save().status; }

    FakeClock clock;
    ProjectFiles files;
    QTemporaryDir libraryDir;
    ManualAutosaveTimer *autosave = nullptr;
    WorkspaceServices services;

private:
    WorkspaceServices::Options options()
    {
        WorkspaceServices::Options made;
        made.libraryFolder = QDir(libraryDir.path()).filePath(QStringLiteral("library"));
        made.makeAutosaveTimer = [this]() {
            auto timer = std::make_unique<ManualAutosaveTimer>();
            autosave = timer.get();
            return timer;
        };
        return made;
    }
};

} // namespace zembra::test
