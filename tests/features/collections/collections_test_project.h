// A book of the collection tests' own (a temporary project file), scripted
// answers to the collection dialogs, and a store that fails on request.
#pragma once

#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "feature_fixture.h"
#include "features/collections/add_to_collection_command.h"
#include "features/collections/collections_prompts.h"

#include <deque>
#include <gtest/gtest.h>

namespace zembra::test {

// Answers from queues (an empty queue cancels) and records the questions.
class FakeCollectionsPrompts : public CollectionsPrompts
{
public:
    // Holds copies of the arguments, so a test can still compare the collection as it was when
    // asked after the stored one has been edited.
    struct EditCall
    {
        ProjectCollectionKind kind;
        std::optional<ProjectCollection> collection;
    };

    std::optional<CollectionDraft> editCollection(QWidget *, ProjectCollectionKind kind,
                                                  const std::optional<ProjectCollection> &collection) override
    {
        // Recorded before an answer is taken, so a cancelled dialog still leaves its question
        // behind for the test to count.
        edits.push_back({kind, collection});
        return next(drafts);
    }
    std::optional<std::set<qint64>> chooseMembers(QWidget *, const std::vector<BookNode> &,
                                                  const std::set<qint64> &initial) override
    {
        memberQuestions.push_back(initial);
        return next(members);
    }
    bool confirmDelete(QWidget *) override
    {
        ++deleteQuestions;
        // With nothing queued, next() gives nullopt and value_or turns it into false: a deletion
        // the test did not script is refused.
        return next(deletions).value_or(false);
    }
    std::optional<CollectionMembershipDraft> chooseMemberships(QWidget *, const QString &sectionTitle,
                                                               const std::vector<ProjectCollection> &manual,
                                                               const std::set<qint64> &initial) override
    {
        // These three fields are overwritten on each call, so they describe the latest question,
        // unlike the growing lists in edits and memberQuestions.
        membershipTitle = sectionTitle;
        offeredManual = manual;
        initialMemberships = initial;
        return next(memberships);
    }
    std::optional<QString> newCollectionName(QWidget *) override { return next(names); }

    // A queued nullopt cancels one dialog and leaves later answers in place, which an empty queue
    // cannot express.
    std::deque<std::optional<CollectionDraft>> drafts;
    std::deque<std::optional<std::set<qint64>>> members;
    std::deque<bool> deletions;
    std::deque<std::optional<CollectionMembershipDraft>> memberships;
    std::deque<std::optional<QString>> names;

    std::vector<EditCall> edits;
    std::vector<std::set<qint64>> memberQuestions;
    int deleteQuestions = 0;
    QString membershipTitle;
    std::vector<ProjectCollection> offeredManual;
    std::set<qint64> initialMemberships;

private:
    // Partial ordering prefers this overload for queues of optionals. Without it the general one
    // would return an optional inside an optional, and a scripted cancel would look like an
    // answer.
    template<typename T>
    static std::optional<T> next(std::deque<std::optional<T>> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        // Copied out before pop_front() destroys the element; a reference would dangle.
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
    // Serves the queue of plain values, deletions, where the optional is added here to signal an
    // empty queue.
    template<typename T>
    static std::optional<T> next(std::deque<T> &queue)
    {
        if (queue.empty())
            return std::nullopt;
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Passes every operation to the project; the writes fail when asked.
class FlakyCollections : public ProjectCollectionsRepository
{
public:
    // Keeps a reference and owns nothing, so the wrapped repository must outlive this object.
    explicit FlakyCollections(ProjectCollectionsRepository &inner) : _inner(inner) {}

    std::vector<ProjectCollection> listCollections() override
    {
        // In these overrides the check comes before the call is passed on, so a scripted failure
        // never reaches the inner repository and the stored data stays as it was.
        fail(failReads);
        return _inner.listCollections();
    }
    std::vector<ProjectCollectionEntry> listCollectionEntries(qint64 id) override
    {
        fail(failReads);
        return _inner.listCollectionEntries(id);
    }
    qint64 createCollection(const QString &title, ProjectCollectionKind kind, const QString &query,
                            std::optional<BookNodeStatus> status, std::optional<BookNodeType> nodeType) override
    {
        fail(failWrites);
        return _inner.createCollection(title, kind, query, status, nodeType);
    }
    void updateCollection(qint64 id, const QString &title, const QString &query, std::optional<BookNodeStatus> status,
                          std::optional<BookNodeType> nodeType, bool clearStatus, bool clearNodeType) override
    {
        fail(failWrites);
        _inner.updateCollection(id, title, query, status, nodeType, clearStatus, clearNodeType);
    }
    void deleteCollection(qint64 id) override
    {
        fail(failWrites);
        _inner.deleteCollection(id);
    }
    void reorderCollectionNodes(qint64 id, const std::vector<qint64> &nodeIds) override
    {
        fail(failWrites);
        _inner.reorderCollectionNodes(id, nodeIds);
    }
    void replaceCollectionNodes(qint64 id, const std::vector<qint64> &nodeIds) override
    {
        fail(failWrites);
        _inner.replaceCollectionNodes(id, nodeIds);
    }
    std::set<qint64> listManualCollectionIdsForNode(qint64 nodeId) override
    {
        // Not tied to failReads: the memberships of a node can be read while the other two reads
        // fail.
        return _inner.listManualCollectionIdsForNode(nodeId);
    }
    void updateNodeCollections(qint64 nodeId, const std::set<qint64> &ids) override
    {
        // Counted ahead of the failure check, so an attempt that throws is included.
        ++membershipWrites;
        fail(failWrites);
        _inner.updateNodeCollections(nodeId, ids);
    }

    bool failWrites = false;
    bool failReads = false;
    int membershipWrites = 0;

private:
    static void fail(bool when)
    {
        if (when)
            throw StateError(QStringLiteral("The disk is full."));
    }
    ProjectCollectionsRepository &_inner;
};

class CollectionsTestProject : public ::testing::Test
{
protected:
    void SetUp() override { db = files.create(QStringLiteral("Collections"), clock); }

    qint64 chapter(const QString &title, const QString &text = QStringLiteral("Some words here."),
                   BookNodeType type = BookNodeType::chapter)
    {
        // Moving the clock before the write gives successive items different times, so no two
        // chapters made here share one.
        clock.advance(1000);
        return addNode(*db, title, type, std::nullopt, text);
    }
    // A manual collection holding the nodes in this order.
    qint64 manual(const QString &title, const std::vector<qint64> &members = {})
    {
        // The collection list is ordered by latest update. The step forward makes a collection
        // created later come ahead of an earlier one, which tests use to know what is selected on
        // opening.
        clock.advance(1000);
        const qint64 id = db->createCollection(title);
        if (!members.empty())
            db->replaceCollectionNodes(id, members);
        return id;
    }
    std::vector<qint64> memberIds(qint64 collectionId)
    {
        // Reads straight from the database, past the workspace and any FlakyCollections, so it
        // reports what was really stored even while reads through the wrapper fail.
        std::vector<qint64> ids;
        for (const ProjectCollectionEntry &entry : db->listCollectionEntries(collectionId))
            ids.push_back(entry.node.id);
        return ids;
    }
    CollectionsMessageSink messageSink()
    {
        // Captures the fixture, so the sink must not be called after it is gone. Messages are kept
        // in English for plain string comparison.
        return [this](const UiText &text) { messages.append(text.english()); };
    }

    // Members are destroyed in reverse order, so the fixture lets go of the database before the
    // clock and the files it was created with.
    ProjectFiles files;
    FakeClock clock;
    std::shared_ptr<ProjectDatabase> db;
    FakeCollectionsPrompts prompts;
    QStringList messages;
};

} // namespace zembra::test
