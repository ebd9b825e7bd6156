// findChild, findChildren and qobject_cast match an object against the target
// class's meta-object. A class of ours without Q_OBJECT has its base's
// meta-object, so they hand back any object of the base class cast to the
// derived one (undefined behaviour the sanitizers report, and wrong objects in
// the tests that look for widgets). This test keeps every class used as such a
// target declared with Q_OBJECT.
#include "code_text.h"
#include "source_tree.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace {

struct Sources
{
    // Class name -> whether its body declares Q_OBJECT, for every class
    // defined (not only declared) in the tree.
    QHash<QString, bool> classes;
    // Class name -> one place that uses it as a cast or search target.
    QHash<QString, QString> targets;
};

void readSource(const QString &text, const QString &place, Sources &sources)
{
    static const QRegularExpression definition(
        QStringLiteral(R"(\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?([A-Za-z_]\w*)\s*(?:final\s*)?:[^;{]*\{)"));
    for (auto it = definition.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString body = zembra::test::bracesFrom(text, match.capturedEnd() - 1);
        bool &declared = sources.classes[match.captured(1)];
        declared = declared || body.contains(QStringLiteral("Q_OBJECT"));
    }
    static const QRegularExpression target(
        QStringLiteral(R"(\b(?:findChild|findChildren|qobject_cast)\s*<\s*(?:const\s+)?(?:\w+::)*(\w+)\s*\*)"));
    for (auto it = target.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (!sources.targets.contains(match.captured(1)))
            sources.targets.insert(match.captured(1), place + u':' + QString::number(text.left(match.capturedStart()).count(u'\n') + 1));
    }
}

QStringList targetsWithoutMetaObject(const Sources &sources)
{
    QStringList missing;
    for (auto it = sources.targets.cbegin(); it != sources.targets.cend(); ++it) {
        const auto found = sources.classes.constFind(it.key());
        if (found != sources.classes.cend() && !found.value())
            missing << it.key() + QStringLiteral(" (used at ") + it.value() + u')';
    }
    missing.sort();
    return missing;
}

TEST(QObjectCastTargets, FindsAClassWithoutItsMetaObject)
{
    Sources sources;
    readSource(QStringLiteral("class Plain : public QWidget\n{\npublic:\n    int x;\n};\n"
                              "class Meta final : public QWidget\n{\n    Q_OBJECT\n};\n"
                              "auto *a = w->findChild<Plain *>();\n"
                              "auto b = w->findChildren<ns::Meta *>();\n"
                              "auto *c = qobject_cast<const QLabel *>(o);\n"),
               QStringLiteral("sample.cpp"), sources);
    EXPECT_EQ(targetsWithoutMetaObject(sources), QStringList{QStringLiteral("Plain (used at sample.cpp:10)")});
}

TEST(QObjectCastTargets, EveryTargetInTheTreeHasItsMetaObject)
{
    Sources sources;
    zembra::test::forEachSourceFile([&sources](const QString &path, const QString &text) {
        // The scanner's own samples live in this folder's string literals.
        if (!path.startsWith(QStringLiteral("tests/source/")))
            readSource(text, path, sources);
    });
    EXPECT_GT(sources.targets.size(), 20);
    const QStringList missing = targetsWithoutMetaObject(sources);
    EXPECT_TRUE(missing.isEmpty()) << "classes searched for or cast to without Q_OBJECT:\n"
                                   << missing.join(u'\n').toStdString();
}

} // namespace
