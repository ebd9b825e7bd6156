// Screens, their controllers and the window hold the project under the
// repository interface of their area; only the composition root sees the
// whole ProjectDatabase. This test keeps it that way for src/features and
// src/app.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace {

// The files of the composition root, relative to the source root.
const QStringList compositionRoot{QStringLiteral("src/features/workspace/workspace_services.h"),
                                  QStringLiteral("src/features/workspace/workspace_services.cpp")};

// Each line of the text that includes the whole database or names its class.
QStringList wholeDatabaseUses(const QString &text)
{
    static const QRegularExpression use(
        QStringLiteral(R"(#\s*include\s*["<]data/store/project_database\.h[">]|\bProjectDatabase\b)"));
    QStringList found;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (use.match(lines[i]).hasMatch())
            found << QStringLiteral("%1: %2").arg(i + 1).arg(lines[i].trimmed());
    }
    return found;
}

TEST(ScreensNarrowInterfaces, TheRuleFindsIncludesAndNamesOfTheWholeDatabase)
{
    const struct {
        const char *source;
        bool found;
    } cases[] = {
        {"#include \"data/store/project_database.h\"", true},
        {"#  include <data/store/project_database.h>", true},
        {"std::shared_ptr<ProjectDatabase> database;", true},
        {"class ProjectDatabase;", true},
        {"#include \"data/store/repositories/project_planning_repository.h\"", false},
        {"std::shared_ptr<ProjectPlanningRepository> database;", false},
        {"ReadOnlyProjectDatabaseTag tag;", false},
    };
    for (const auto &test : cases)
        EXPECT_EQ(!wholeDatabaseUses(QString::fromUtf8(test.source)).isEmpty(), test.found) << test.source;
}

TEST(ScreensNarrowInterfaces, OnlyTheCompositionRootNamesTheWholeDatabase)
{
    const QString root = QStringLiteral(ZEMBRA_SOURCE_ROOT);
    QStringList offenders;
    int files = 0;
    for (const QString &folder : {QStringLiteral("src/features"), QStringLiteral("src/app")}) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            const QString relative = file.fileName().mid(root.size() + 1);
            if (compositionRoot.contains(relative))
                continue;
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
            ++files;
            for (const QString &use : wholeDatabaseUses(QString::fromUtf8(file.readAll())))
                offenders << relative + u':' + use;
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offenders.isEmpty())
        << "take the repository interface of the area (data/store/repositories) instead:\n"
        << offenders.join(u'\n').toStdString();
}

} // namespace
