#pragma once

// Helpers shared by the area files of ProjectDatabase. Not for callers: they
// run inside the store's own transactions or apply its reading rules.

#include "data/records/idea_map_records.h"
#include "data/records/records.h"
#include "data/text/text_edits.h"

#include <QString>
#include <optional>
#include <vector>

namespace SQLite { class Database; }
struct sqlite3;

namespace zembra::detail {

// A transaction is open on the connection, or a statement is part-way
// through its rows.
bool connectionInUse(sqlite3 *handle);

// Trimmed text, or none when absent or blank.
std::optional<QString> nonEmptyIdentifier(const std::optional<QString> &text);
std::optional<QString> nullableText(const std::optional<QString> &text);

// Export flags a new node of the type gets unless the caller says otherwise.
bool defaultIncludeTitleInExport(BookNodeType type);
bool defaultStartOnNewPage(BookNodeType type);

// Sets updated_at of a node; runs inside the caller's transaction.
void touchNode(SQLite::Database &db, qint64 nodeId, qint64 now);

// Moves the anchors of a version's comments with their passages into the
// new content, through `edits` when the caller knows them (and they lead from
// the stored content to the new one), else through a comparison of the
// stored and the new content; a comment whose passage was
// deleted or changed loses its anchor and keeps its text, and one without an
// anchor stays without. Runs inside the caller's transaction, before the
// version's content is rewritten.
void reanchorVersionComments(SQLite::Database &db, const QString &content, qint64 versionId,
                             const std::vector<TextEdit> *edits = nullptr);
// The start in `after` of the passage [start, end) of `before` that reads
// `anchor`: moved by the edits, none when they touch it. Without edits (the
// comparison cost too much), or when the stored offsets do not hold the
// anchor's text, the nearest occurrence to where the change moved it.
std::optional<qint64> reanchoredStart(const QString &before, const QString &after,
                                      const std::optional<std::vector<TextEdit>> &edits, const QString &anchor,
                                      qint64 start, qint64 end);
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
