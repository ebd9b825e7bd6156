#pragma once

#include "data/records/collection_records.h"

#include <QString>
#include <optional>
#include <set>
#include <vector>

class QWidget;

namespace zembra {

// What the collection editor gives back: the name trimmed and never empty,
// the query trimmed, and the two filters (none for "any").
struct CollectionDraft
{
    QString title;
    QString queryText;
    std::optional<BookNodeStatus> nodeStatus;
    std::optional<BookNodeType> nodeType;

    bool operator==(const CollectionDraft &) const = default;
};

// What the membership list gives back: the ticked collections and whether
// the author asked for a new collection on the way.
struct CollectionMembershipDraft
{
    std::set<qint64> selectedIds;
    bool createNew = false;

    bool operator==(const CollectionMembershipDraft &) const = default;
};

// The modal questions of the collection screens. Screens ask through this
// interface, so tests answer from a script instead of running nested event
// loops; DialogCollectionsPrompts shows the real dialogs. Every question
// answers nothing when the author cancels.
class CollectionsPrompts
{
public:
    virtual ~CollectionsPrompts() = default;

    // The editor of a new collection of the kind (no collection) or of a
    // stored one.
    virtual std::optional<CollectionDraft> editCollection(QWidget *parent, ProjectCollectionKind kind,
                                                          const std::optional<ProjectCollection> &collection) = 0;
    // "Choose chapters": the ids of the chosen nodes.
    virtual std::optional<std::set<qint64>> chooseMembers(QWidget *parent, const std::vector<BookNode> &nodes,
                                                          const std::set<qint64> &initial) = 0;
    // "Delete collection": true only when Delete was pressed.
    virtual bool confirmDelete(QWidget *parent) = 0;
    // "Add to collection" for one section: the manual collections and the
    // ones that hold the section now.
    virtual std::optional<CollectionMembershipDraft> chooseMemberships(QWidget *parent, const QString &sectionTitle,
                                                                       const std::vector<ProjectCollection> &manual,
                                                                       const std::set<qint64> &initial) = 0;
    // The name of a new manual collection, trimmed and never empty.
    virtual std::optional<QString> newCollectionName(QWidget *parent) = 0;
};

class WorkspaceSaveRegistry;

// A dialog of typed input that is open when the program ends answers what it
// holds, as its Save button would, through the window's save registry.
class DialogCollectionsPrompts : public CollectionsPrompts
{
public:
    explicit DialogCollectionsPrompts(WorkspaceSaveRegistry *saves = nullptr)
        : _saves(saves)
    {
    }

    std::optional<CollectionDraft> editCollection(QWidget *parent, ProjectCollectionKind kind,
                                                  const std::optional<ProjectCollection> &collection) override;
    std::optional<std::set<qint64>> chooseMembers(QWidget *parent, const std::vector<BookNode> &nodes,
                                                  const std::set<qint64> &initial) override;
    bool confirmDelete(QWidget *parent) override;
    std::optional<CollectionMembershipDraft> chooseMemberships(QWidget *parent, const QString &sectionTitle,
                                                               const std::vector<ProjectCollection> &manual,
                                                               const std::set<qint64> &initial) override;
    std::optional<QString> newCollectionName(QWidget *parent) override;

private:
    WorkspaceSaveRegistry *_saves;
};

} // namespace zembra
