#include "host_fixture.h"

#include "features/update/app_update_service.h"
#include "ui_kit/zembra_brand.h"

#include <QMessageBox>
#include <QTimer>

namespace zembra {
namespace {

using test::HostTest;

// The version and build as the build files declare them, handed to this test
// on its own; the program reads them through its one header.
const QString declaredVersion = QStringLiteral(ZEMBRA_DECLARED_VERSION);
constexpr qint64 declaredBuild = ZEMBRA_DECLARED_BUILD;

QAction *findAction(const QList<QAction *> &items, const QString &text)
{
    for (QAction *item : items) {
        if (item->text() == text)
            return item;
        if (item->menu()) {
            if (QAction *found = findAction(item->menu()->actions(), text))
                return found;
        }
    }
    return nullptr;
}

// About, the app bar's brand and the update check name the declared version.
TEST_F(HostTest, AboutBrandAndUpdateCheckNameTheDeclaredVersion)
{
    const QString line = declaredVersion + QStringLiteral(" (") + QString::number(declaredBuild) + u')';

    delegate->launch({});
    QAction *about = findAction(menuBar()->actions(), QStringLiteral("About Zembra"));
    ASSERT_NE(about, nullptr);
    QString shown;
    QTimer::singleShot(0, [&shown]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->accept();
    });
    about->trigger();
    EXPECT_EQ(shown.toStdString(), (QStringLiteral("Zembra ") + line).toStdString());

    EXPECT_EQ(ZembraBrand::versionText.toStdString(), (QStringLiteral("v") + declaredVersion).toStdString());
    EXPECT_EQ(ZembraBrand::versionLine.toStdString(), line.toStdString());

    EXPECT_EQ(AppUpdateService::currentVersion.toStdString(), declaredVersion.toStdString());
    EXPECT_EQ(AppUpdateService::currentBuild, declaredBuild);
    EXPECT_EQ(AppUpdateService::compareVersions(declaredVersion), 0);
}

} // namespace
} // namespace zembra
