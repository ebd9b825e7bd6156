/*
 * Gives each test a fresh project file plus inserts that go straight to the tables, around the
 * project's own methods. SetUp has to build the project before any helper runs, since they all
 * reach the tables through db(). The clock reaches only what the project itself does; inserted
 * rows carry the fixed time 1.
 */
#pragma once

#include "data/store/project_database.h"
#include "data/store/sql_helpers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zembra::testing {

// A project in a temporary folder whose rows are written with plain SQL, so
// that tests control every column (equal positions, trashed nodes, locks).
class ProjectTextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here leaves project null; GoogleTest then skips the test body, so no helper
        // dereferences it.
        ASSERT_TRUE(dir.isValid());
        project = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("book.zembra")));
        // The lambda reads clock at each call, so a test moves the project's time by assigning to
        // the member.
        project->setClock([this] { return clock; });
    }

    SQLite::Database &db() { return project->database(); }

    struct NodeSpec
    {
        std::optional<qint64> parent = std::nullopt;
        QString type = QStringLiteral("chapter");
        QString title = QStringLiteral("Chapter");
        qint64 position = 0;
        bool includeInExport = true;
        bool includeTitleInExport = true;
        bool startOnNewPage = false;
        std::optional<qint64> trashedAt = std::nullopt;
    };

    // Positions are stored as given: two default specs both land on 0.
    qint64 addNode(const NodeSpec &spec)
    {
        // Static, so the numbering runs on across tests in one process; don't expect a particular
        // UUID.
        static int serial = 0;
        return sql::insert(db(),
                           "INSERT INTO book_nodes (node_uuid, parent_id, node_type, title, position, "
                           "include_in_export, include_title_in_export, start_on_new_page, status, created_at, "
                           "updated_at, trashed_at, trash_root_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'drafting', 1, "
                           "1, ?, NULL)",
                           QStringLiteral("uuid-%1").arg(++serial), spec.parent, spec.type, spec.title,
                           spec.position, spec.includeInExport, spec.includeTitleInExport, spec.startOnNewPage,
                           spec.trashedAt);
    }

    // Leaves the node's other versions as they are, including their current flag.
    qint64 addVersion(qint64 nodeId, const QString &content, bool current = true, bool locked = false,
                      const QString &label = QStringLiteral("Draft"))
    {
        return sql::insert(db(),
                           "INSERT INTO node_versions (node_id, label, content, source, word_count, "
                           "character_count, is_current, locked, created_at, updated_at) "
                           "VALUES (?, ?, ?, 'manual', 0, 0, ?, ?, 1, 1)",
                           nodeId, label, content, current, locked);
    }

    void setMetadataTitle(const QString &title)
    {
        sql::execute(db(),
                     "INSERT INTO project_metadata (id, project_uuid, title, status, created_at, updated_at) "
                     "VALUES (1, 'p', ?, 'draft', 1, 1)",
                     title);
    }

    QTemporaryDir dir;
    // Declared after dir so that it is destroyed first, closing the database before the folder is
    // removed.
    std::unique_ptr<ProjectDatabase> project;
    qint64 clock = 1'700'000'000'000;
};

} // namespace zembra::testing
