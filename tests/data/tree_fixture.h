#pragma once

#include "data/store/project_database.h"
#include "data/store/sql_helpers.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <memory>

namespace zembra::testing {

// A project on a real temporary file with a clock the test moves by hand and
// a counting random source, so times and UUIDs are exact.
class ProjectFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("book.zembra"));
        db = makeDatabase(path);
    }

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

    qint64 scalar(const char *query) { return *sql::queryInt(raw(), query); }

    template<typename... Args>
    qint64 scalar(const char *query, const Args &...args)
    {
        return *sql::queryInt(raw(), query, args...);
    }

    QTemporaryDir dir;
    QString path;
    qint64 now = 1'700'000'000'000;
    int uuidCounter = 0;
    std::unique_ptr<ProjectDatabase> db;
};

} // namespace zembra::testing
