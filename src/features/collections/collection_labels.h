#pragma once

#include "data/records/collection_records.h"
#include "l10n/ui_text.h"

#include <QString>
#include <set>
#include <vector>

namespace zembra {

// The look and the texts the collection screens share: the kind's icon,
// the summary line of a collection and the order rules of its members. No
// widget here.
namespace collection_look {

// The kind's icon: a bookmark for a manual collection, a search for a saved one.
QString kindIcon(ProjectCollectionKind kind);

// The line under a collection's title: "Manual collection | 3" for a manual
// one, the query in double quotes and the labels of its filters joined by
// " | " for a saved search, or "All text sections" without any of them.
UiText summary(const ProjectCollection &collection, int loadedEntries);

// A stored preview on one line, without the program's alignment and colour
// markers: every run of white space becomes one space, and the ends are
// trimmed.
QString previewLine(const QString &storedPreview);

} // namespace collection_look

// The members after the member dialog: the current ones still chosen, in
// their order, then the newly chosen nodes in the order of the node list.
std::vector<qint64> chosenMemberOrder(const std::vector<qint64> &currentMembers, const std::vector<BookNode> &nodes,
                                      const std::set<qint64> &chosen);

// Where a dragged entry lands: the drop gap counts the places between the
// rows (0 above the first, count below the last); the answer is the entry's
// position once it is taken out of the list.
int positionAfterDrop(int oldPosition, int dropGap);

} // namespace zembra
