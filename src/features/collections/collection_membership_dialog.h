#pragma once

#include "ui_kit/collection_dialog_frame.h"
#include "features/collections/collections_prompts.h"

namespace zembra {

class CollectionCheckList;

// "Add to collection": the manual collections with a tick each for one
// section. Each row says what Apply will do to it ("Already in collection",
// "Will be added", "Will be removed"). "New collection" closes it asking for
// a new collection as well; Apply closes it with the ticks alone.
class CollectionMembershipDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 440;
    static constexpr int maxListHeight = 360;

    CollectionMembershipDialog(const QString &sectionTitle, const std::vector<ProjectCollection> &manual,
                               const std::set<qint64> &initial, QWidget *parent = nullptr);

    // The row's subtitle for a collection in or out of the initial set,
    // ticked or not; empty for none.
    static QString subtitleFor(bool initiallyIn, bool ticked);

    const std::optional<CollectionMembershipDraft> &draft() const { return _draft; }
    const std::set<qint64> &selectedIds() const { return _selectedIds; }
    // None when there is no manual collection.
    CollectionCheckList *list() const { return _list; }

private:
    void _close(bool createNew);

    std::set<qint64> _initial;
    std::set<qint64> _selectedIds;
    CollectionCheckList *_list = nullptr;
    std::optional<CollectionMembershipDraft> _draft;
};

} // namespace zembra
