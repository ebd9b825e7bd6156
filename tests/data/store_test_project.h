/*
 * Gives each test a fresh project database in its own temporary directory and fills it with plain
 * SQL rather than through the stores. The insert helpers return a row id, so a test adds a node
 * first and passes that id on to give it versions, trash it or delete it. Rows carry the times the
 * test names, while the database reads its clock from a member that the test can move.
 */
#pragma once

// A project on a temporary file with a controllable clock, and helpers that
// write book nodes and versions straight into the tables, so that the stores
// around the manuscript can be tested on exact rows.
#include "data/store/project_database.h"
#include "data/store/sql_helpers.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace zembra::testing {

struct NodeRow
{
    QString title = QStringLiteral("Chapter");
    QString type = QStringLiteral("chapter");
    std::optional<qint64> parentId = std::nullopt;
    qint64 position = 0;
    QString status = QStringLiteral("drafting");
    std::optional<QString> summary = std::nullopt;
    qint64 updatedAt = 1;
    bool trashed = false;
};

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("book.zembra"));
        db = std::make_unique<ProjectDatabase>(path);
        // The lambda reads the member whenever it is called, so a test that assigns a new time
        // moves the database's clock at once.
        db->setClock([this] { return now; });
    }

    SQLite::Database &raw() { return db->database(); }

    qint64 addNode(const NodeRow &row = {})
    {
        // Static, so the numbers run on across the tests of one process: the first node's UUID
        // ends in 000000000001.
        static int counter = 0;
        const QString uuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(++counter, 12, 10, QLatin1Char('0'));
        // A trashed row gets the fixed time 5, not the clock's.
        return sql::insert(raw(),
                           "INSERT INTO book_nodes (node_uuid, parent_id, node_type, title, summary, position, "
                           "status, created_at, updated_at, trashed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           uuid, row.parentId, row.type, row.title, row.summary, row.position, row.status,
                           row.updatedAt, row.updatedAt, row.trashed ? std::optional<qint64>(5) : std::nullopt);
    }

    qint64 addVersion(qint64 nodeId, const QString &content, qint64 wordCount, qint64 updatedAt,
                      bool current = true)
    {
        // Rows already there keep their own flag, so pass false for versions that are not current.
        return sql::insert(raw(),
                           "INSERT INTO node_versions (node_id, label, content, source, word_count, "
                           "character_count, is_current, created_at, updated_at) "
                           "VALUES (?, 'Draft', ?, 'manual', ?, 0, ?, ?, ?)",
                           nodeId, content, wordCount, current, updatedAt, updatedAt);
    }

    void setTrashed(qint64 nodeId, bool trashed)
    {
        sql::execute(raw(), "UPDATE book_nodes SET trashed_at = ? WHERE id = ?",
                     trashed ? std::optional<qint64>(now) : std::nullopt, nodeId);
    }

    // Deletes a node for good, as the tree's permanent delete does.
    void deleteNodeRow(qint64 nodeId) { sql::execute(raw(), "DELETE FROM book_nodes WHERE id = ?", nodeId); }

    qint64 count(const char *sqlText) { return sql::queryInt(raw(), sqlText).value_or(0); }

    // Declared before the database and so destroyed after it: the directory goes last.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ProjectDatabase> db;
    qint64 now = 1'700'000'000'000;
};

} // namespace zembra::testing
