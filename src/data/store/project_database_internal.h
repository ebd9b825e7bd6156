#pragma once

// Helpers shared by the area files of ProjectDatabase. Not for callers: they
// run inside the store's own transactions or apply its reading rules.

#include "data/records/idea_map_records.h"
#include "data/records/records.h"

#include <QString>
#include <optional>

namespace SQLite { class Database; }

namespace zembra::detail {

// Trimmed text, or none when absent or blank.
std::optional<QString> nonEmptyIdentifier(const std::optional<QString> &text);
std::optional<QString> nullableText(const std::optional<QString> &text);

// Export flags a new node of the type gets unless the caller says otherwise.
bool defaultIncludeTitleInExport(BookNodeType type);
bool defaultStartOnNewPage(BookNodeType type);

// Sets updated_at of a node; runs inside the caller's transaction.
void touchNode(SQLite::Database &db, qint64 nodeId, qint64 now);

// Moves the anchors of a version's comments to the nearest occurrence of
// their text in the new content, looked for where the change of the content
// moved the anchored passage; runs inside the caller's transaction, before
// the version's content is rewritten.
void reanchorVersionComments(SQLite::Database &db, const QString &content, qint64 versionId);
// Where an anchor that started at `start` and ended at `end` in `before`
// stands in `after`: moved by the change when the change lies wholly before
// it, kept when it lies wholly after it or around it.
qint64 movedAnchorStart(const QString &before, const QString &after, qint64 start, qint64 end);
// The occurrence of anchor (taken without overlap from the start) nearest to
// target; the earlier one on a tie.
std::optional<qint64> closestOccurrence(const QString &content, const QString &anchor, qint64 target);

// Inside the caller's transaction: fails unless the id names a manual collection.
void requireManualCollection(SQLite::Database &db, qint64 collectionId);

// A note card comes without a reference, a node or planning-item card with one.
void validateIdeaMapCardReference(IdeaMapCardKind kind, std::optional<qint64> referenceId);

} // namespace zembra::detail
