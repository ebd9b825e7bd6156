// A book of the planning tests' own on a temporary file, a window context
// that records what the screens ask of the window, prompts answered from
// queues, and a store that fails its writes on request.
#pragma once

#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "feature_fixture.h"
#include "features/planning/planning_prompts.h"
#include "session/workspace_window_context.h"

#include <QDialog>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace zembra::test {

// Stands in for the window in planning tests. The test sets the book and the selection through
// public fields, and the screens read them back through the overridden getters. Messages, ids sent
// to the idea map and planning refreshes are recorded; the overrides with empty bodies leave no
// trace, so a test cannot assert on those calls.
class FakePlanningContext : public WorkspaceWindowContext
{
public:
    std::shared_ptr<ProjectFileRepository> project() const override { return book; }
    // Reads the book anew on each call, so nodes a test adds later are seen. Without a book the
    // list is empty instead of a null pointer being followed.
    std::vector<BookNode> nodes() const override { return book ? book->listNodes() : std::vector<BookNode>{}; }
    std::optional<BookNode> selectedNode() const override { return selected; }
    void openNode(qint64) override {}
    void openPlanningItem(const PlanningItem &) override {}
    void showPlanningItemOnIdeaMap(const PlanningItem &item) override { mapped.push_back(item.id); }
    void switchMode(const QString &, const WorkspaceModeRequest &) override {}
    void refreshNodes() override {}
    // Counts the request and reloads nothing; a test that needs fresh data on a screen has to
    // bring that about itself.
    void refreshPlanning() override { ++planningRefreshes; }
    void showMessage(const QString &text) override { messages << text; }

    // Null until a test or fixture assigns it; project() then hands out the same object with
    // shared ownership.
    std::shared_ptr<ProjectDatabase> book;
    std::optional<BookNode> selected;
    std::vector<qint64> mapped;
    int planningRefreshes = 0;
    QStringList messages;
};

// Answers every question from its queue (an empty queue cancels) and keeps
// what it was asked.
class FakePlanningPrompts : public PlanningPrompts
{
public:
    // The answer depends only on the queue: the item type and the item being edited are ignored.
    // The title is translated at the moment of asking, so draftTitles holds text in the language
    // in force then, and it is kept even when the answer is a cancel.
    std::optional<PlanningDraft> askPlanningDraft(QWidget *, const UiText &title, PlanningItemType,
                                                  const std::optional<PlanningItem> &) override
    {
        draftTitles << title.translated();
        return next(drafts);
    }
    // An empty queue means no, so a test that expects a deletion must queue true first.
    bool confirmDeletion(QWidget *, const PlanningItem &) override { return next(confirmations).value_or(false); }
    std::optional<RelationshipDraft> askRelationship(QWidget *, const std::vector<PlanningItem> &candidates) override
    {
        // Stores a copy, so the list can still be checked after the caller's vector is gone.
        offeredCandidates.push_back(candidates);
        return next(relationships);
    }
    std::optional<PlanningCellDraft> askCellNote(QWidget *, const PlanningCellQuestion &question) override
    {
        cellQuestions.push_back(question);
        return next(cells);
    }
    std::optional<PlotThreadDraft> askPlotThread(QWidget *) override { return next(threads); }
    // Starts no event loop and does not show the dialog. The hook gets the live dialog and can
    // drive it; without a hook the call returns at once. The count goes up first, so the hook
    // already sees its own run included.
    void run(QDialog &dialog) override
    {
        ++dialogsRun;
        if (duringRun)
            duringRun(dialog);
    }

    // Entries are optional themselves, so a cancel can stand in the middle of a series: {nullopt,
    // draft} cancels the first question and answers the second.
    std::deque<std::optional<PlanningDraft>> drafts;
    std::deque<bool> confirmations;
    std::deque<std::optional<RelationshipDraft>> relationships;
    std::deque<std::optional<PlanningCellDraft>> cells;
    std::deque<std::optional<PlotThreadDraft>> threads;
    std::function<void(QDialog &)> duringRun;

    QStringList draftTitles;
    std::vector<std::vector<PlanningItem>> offeredCandidates;
    std::vector<PlanningCellQuestion> cellQuestions;
    int dialogsRun = 0;

private:
    // Gives nullopt both for an empty queue and for a queued cancel, so callers treat the two
    // alike. The answer is copied before pop_front() destroys the element.
    template<typename T>
    static std::optional<T> next(std::deque<std::optional<T>> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
    // Needed beside the template because std::deque<bool> does not match a deque of optionals. The
    // optional result lets the caller choose what an empty queue means.
    static std::optional<bool> next(std::deque<bool> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        const bool answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Passes every planning operation to the book; the writes fail while asked.
class FlakyPlanningStore : public ProjectPlanningRepository
{
public:
    // The store shares ownership of the book. The pointer must not be null, since the calls passed
    // on follow it unchecked.
    explicit FlakyPlanningStore(std::shared_ptr<ProjectDatabase> inner) : _inner(std::move(inner)) {}

    std::vector<PlanningItem> listPlanningItems(std::optional<PlanningItemType> type) override
    {
        // Counted before the call, so a read that throws still counts. Lists for a single node do
        // not add to it.
        ++itemListReads;
        return _inner->listPlanningItems(type);
    }
    std::vector<PlanningItem> listPlanningItemsForNode(qint64 nodeId) override
    {
        return _inner->listPlanningItemsForNode(nodeId);
    }
    std::vector<BookNode> listNodesForPlanningItem(qint64 itemId) override
    {
        return _inner->listNodesForPlanningItem(itemId);
    }
    std::set<qint64> listPlanningItemIdsForNode(qint64 nodeId) override
    {
        return _inner->listPlanningItemIdsForNode(nodeId);
    }
    std::map<qint64, std::set<qint64>> listPlanningItemIdsByNode(const std::set<PlanningItemType> &types) override
    {
        return _inner->listPlanningItemIdsByNode(types);
    }
    void setPlanningItemLinked(qint64 nodeId, qint64 itemId, bool linked) override
    {
        // Checked before the book is touched, so a refused write leaves the data as it was. The
        // other writes keep the same order.
        fail();
        _inner->setPlanningItemLinked(nodeId, itemId, linked);
    }
    qint64 createPlanningItem(PlanningItemType type, const QString &name, const std::optional<QString> &summary,
                              const std::optional<QString> &details, const StringMap &attributes) override
    {
        fail();
        return _inner->createPlanningItem(type, name, summary, details, attributes);
    }
    void updatePlanningItem(qint64 id, PlanningItemType type, const QString &name,
                            const std::optional<QString> &summary, const std::optional<QString> &details,
                            const StringMap &attributes) override
    {
        fail();
        _inner->updatePlanningItem(id, type, name, summary, details, attributes);
    }
    void deletePlanningItem(qint64 id) override
    {
        fail();
        _inner->deletePlanningItem(id);
    }
    std::vector<CharacterRelationship> listCharacterRelationships(qint64 characterId) override
    {
        return _inner->listCharacterRelationships(characterId);
    }
    qint64 createCharacterRelationship(qint64 first, qint64 second, const QString &label,
                                       const std::optional<QString> &details) override
    {
        fail();
        return _inner->createCharacterRelationship(first, second, label, details);
    }
    void deleteCharacterRelationship(qint64 id) override
    {
        fail();
        _inner->deleteCharacterRelationship(id);
    }
    std::vector<CharacterArcPoint> listCharacterArcPoints() override
    {
        // Only the arc points and the plot grid cells obey failReads; items, links and
        // relationships stay readable while it is set.
        if (failReads)
            throw StateError(QStringLiteral("The project could not be read."));
        return _inner->listCharacterArcPoints();
    }
    void setCharacterArcPoint(qint64 characterId, qint64 nodeId, const QString &note) override
    {
        fail();
        _inner->setCharacterArcPoint(characterId, nodeId, note);
    }
    void deleteCharacterArcPoint(qint64 characterId, qint64 nodeId) override
    {
        fail();
        _inner->deleteCharacterArcPoint(characterId, nodeId);
    }
    std::vector<PlotGridCell> listPlotGridCells() override
    {
        if (failReads)
            throw StateError(QStringLiteral("The project could not be read."));
        return _inner->listPlotGridCells();
    }
    void setPlotGridCell(qint64 nodeId, qint64 itemId, const QString &note) override
    {
        fail();
        _inner->setPlotGridCell(nodeId, itemId, note);
    }
    void deletePlotGridCell(qint64 nodeId, qint64 itemId) override
    {
        fail();
        _inner->deletePlotGridCell(nodeId, itemId);
    }

    // Looked at on each call, so a test can let some writes through, turn failure on, and turn it
    // off again to try a retry.
    bool failWrites = false;
    bool failReads = false;
    int itemListReads = 0;

private:
    // Does nothing while failWrites is off; otherwise the exception leaves the calling write
    // before it reaches the book.
    void fail() const
    {
        if (failWrites)
            throw StateError(QStringLiteral("The disk is full."));
    }

    std::shared_ptr<ProjectDatabase> _inner;
};

class PlanningTest : public ::testing::Test
{
protected:
    // Runs before each test. The fixture's book and the context's book are one object, so what a
    // test writes through book is what the screens read through the context.
    void SetUp() override
    {
        context.book = files.create(QStringLiteral("Planning"), clock);
        book = context.book;
    }

    // Returns the new item's id; summary and details are left null, not empty.
    qint64 character(const QString &name, StringMap attributes = {})
    {
        return book->createPlanningItem(PlanningItemType::character, name, std::nullopt, std::nullopt, attributes);
    }

    // Searches a fresh list and returns a copy, so call it again after a change to see the new
    // values.
    PlanningItem item(qint64 id)
    {
        for (const PlanningItem &each : book->listPlanningItems())
            if (each.id == id)
                return each;
        // ADD_FAILURE marks the test failed but lets it go on with a default item. FAIL would not
        // compile here, as it returns without a value.
        ADD_FAILURE() << "no item " << id;
        return {};
    }

    BookNode node(qint64 id)
    {
        for (const BookNode &each : book->listNodes())
            if (each.id == id)
                return each;
        ADD_FAILURE() << "no node " << id;
        return {};
    }

    // Members are destroyed in reverse order, so the fixture's own pointers to the book are
    // released before the clock and the files.
    ProjectFiles files;
    FakeClock clock;
    FakePlanningContext context;
    FakePlanningPrompts prompts;
    std::shared_ptr<ProjectDatabase> book;
};

} // namespace zembra::test
