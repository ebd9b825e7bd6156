#pragma once

// A project on a real temporary file with a clock the test moves by hand and
// a counting random source, so that times and UUIDs are exact; and writers
// that put book nodes and versions straight into the tables, so that the
// stores can be tested on rows whose every column the test controls (equal
// positions, trashed nodes, locks, old update times).
#include "data/store/project_database.h"
#include "data/store/sql_helpers.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace zembra::testing {

// The columns of one book_nodes row; left out, a column holds what a plain
// drafting chapter at the top level of the book, written at time 1, holds.
struct NodeRow
{
    std::optional<qint64> parent = std::nullopt;
    QString type = QStringLiteral("chapter");
    QString title = QStringLiteral("Chapter");
    std::optional<QString> summary = std::nullopt;
    qint64 position = 0;
    QString status = QStringLiteral("drafting");
    bool includeInExport = true;
    bool includeTitleInExport = true;
    bool startOnNewPage = false;
    qint64 updatedAt = 1; // the creation time too
    std::optional<qint64> trashedAt = std::nullopt;
};

// The columns of one node_versions row besides its node and content; the
// character count is always 0.
struct VersionRow
{
    QString label = QStringLiteral("Draft");
    qint64 wordCount = 0;
    bool current = true;
    bool locked = false;
    qint64 updatedAt = 1; // the creation time too
};

class ProjectFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("book.zembra"));
        db = makeDatabase(path);
    }

    // A project on file that shares this fixture's clock and random source.
    std::unique_ptr<ProjectDatabase> makeDatabase(const QString &file)
    {
        auto database = std::make_unique<ProjectDatabase>(file);
        database->setClock([this] { return now; });
        database->setRandomBytes([this](std::array<quint8, 16> &bytes) {
            ++uuidCounter;
            bytes.fill(0);
            bytes[15] = quint8(uuidCounter);
            bytes[14] = quint8(uuidCounter >> 8);
        });
        return database;
    }

    SQLite::Database &raw() { return db->database(); }

    // The integer that a query answers; a query without an answer throws.
    template<typename... Args>
    qint64 scalar(const char *query, const Args &...args)
    {
        return sql::queryInt(raw(), query, args...).value();
    }

    qint64 count(const std::string &table) { return scalar(("SELECT count(*) FROM " + table).c_str()); }

    qint64 addNode(const NodeRow &row = {})
    {
        // The variant digit 9 keeps these apart from the UUIDs that the
        // counting random source gives, whose variant digit is always 8.
        const QString uuid = QStringLiteral("00000000-0000-4000-9000-%1").arg(++m_nodeSerial, 12, 10, QLatin1Char('0'));
        return sql::insert(raw(),
                           "INSERT INTO book_nodes (node_uuid, parent_id, node_type, title, summary, position, status, "
                           "include_in_export, include_title_in_export, start_on_new_page, created_at, updated_at, "
                           "trashed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           uuid, row.parent, row.type, row.title, row.summary, row.position, row.status,
                           row.includeInExport, row.includeTitleInExport, row.startOnNewPage, row.updatedAt,
                           row.updatedAt, row.trashedAt);
    }

    qint64 addVersion(qint64 nodeId, const QString &content, const VersionRow &row = {})
    {
        return sql::insert(raw(),
                           "INSERT INTO node_versions (node_id, label, content, source, word_count, "
                           "character_count, is_current, locked, created_at, updated_at) "
                           "VALUES (?, ?, ?, 'manual', ?, 0, ?, ?, ?, ?)",
                           nodeId, row.label, content, row.wordCount, row.current, row.locked, row.updatedAt,
                           row.updatedAt);
    }

    // Moves the node alone into the trash at the current time, or out of it.
    void setTrashed(qint64 nodeId, bool trashed)
    {
        sql::execute(raw(), "UPDATE book_nodes SET trashed_at = ? WHERE id = ?",
                     trashed ? std::optional<qint64>(now) : std::nullopt, nodeId);
    }

    // Deletes a node for good, as the tree's permanent delete does.
    void deleteNodeRow(qint64 nodeId) { sql::execute(raw(), "DELETE FROM book_nodes WHERE id = ?", nodeId); }

    void setMetadataTitle(const QString &title)
    {
        sql::execute(raw(),
                     "INSERT INTO project_metadata (id, project_uuid, title, status, created_at, updated_at) "
                     "VALUES (1, 'p', ?, 'draft', 1, 1)",
                     title);
    }

    QTemporaryDir dir;
    QString path;
    qint64 now = 1'700'000'000'000;
    int uuidCounter = 0;
    std::unique_ptr<ProjectDatabase> db;

private:
    int m_nodeSerial = 0;
};

} // namespace zembra::testing
