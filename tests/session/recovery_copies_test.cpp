// The recovery copies' folder at a start: what an end killed while it wrote
// a copy left there (the temporary file the finished copy is renamed from,
// and its journal) is removed; finished copies, their journals and the note
// of copies to name stay; nothing is removed while a program writes a copy.
#include "session/recovery_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace zembra;

namespace {

void writeFile(const QString &path, const QByteArray &content = QByteArray("SQLite format 3"))
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

TEST(RecoveryCopiesTest, WhatAnEndCutShortLeftIsRemovedAtStartAndNothingElse)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString folder = recovery_copies::folder(data.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDir in(folder);
    const QString finished = in.filePath(QStringLiteral("Novel (recovered 2026-03-01 09-30-00).zembra"));
    const QStringList kept = {
        finished,
        // A finished copy's journal: the copy needs it to be whole.
        finished + QStringLiteral("-journal"),
        in.filePath(QStringLiteral(".to-announce")),
        // Not a temporary name of ours.
        in.filePath(QStringLiteral("Novel.zembra-new")),
    };
    const QStringList unfinished = {
        in.filePath(QStringLiteral(".Novel (recovered 2026-03-01 09-30-00)-0123456789abcdef.zembra-new")),
        in.filePath(QStringLiteral(".Novel (recovered 2026-03-01 09-30-00)-0123456789abcdef.zembra-new-journal")),
        in.filePath(QStringLiteral(".Other-fedcba9876543210.zembra-new")),
    };
    for (const QString &path : kept + unfinished)
        writeFile(path);
    // A link with a temporary name is not followed to what it names.
    QTemporaryDir outside;
    const QString elsewhere = QDir(outside.path()).filePath(QStringLiteral("Elsewhere.zembra-new"));
    writeFile(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, in.filePath(QStringLiteral(".Linked-0000000000000000.zembra-new"))));

    // While a program writes a copy, its files are left alone.
    std::optional<recovery_copies::CopyInProgress> writing(std::in_place, data.path());
    EXPECT_TRUE(recovery_copies::removeUnfinished(data.path()).isEmpty());
    for (const QString &path : unfinished)
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);

    writing.reset();
    QStringList removed = recovery_copies::removeUnfinished(data.path());
    removed.sort();
    QStringList expected = unfinished;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString &path : unfinished)
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_TRUE(QFileInfo::exists(elsewhere));

    // A start without the folder finds nothing to do.
    QTemporaryDir empty;
    EXPECT_TRUE(recovery_copies::removeUnfinished(empty.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(recovery_copies::folder(empty.path())));
}

} // namespace
