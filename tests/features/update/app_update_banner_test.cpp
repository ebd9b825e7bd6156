/*
 * Checks that the update banner shows the version it is given, passes clicks to its callbacks and
 * follows a change of language. Inputs go in as one bundle of release and two callbacks, at
 * construction and again through setInputs(). The language belongs to a shared scope, so the test
 * has to put it back.
 */
#include "features/update/app_update_banner.h"

#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

TEST(AppUpdateBanner, ShowsTheVersionAndRunsDownloadAndDismissInEitherLanguage)
{
    int updates = 0;
    int dismissals = 0;
    AppUpdateBanner banner({{QStringLiteral("0.14.0"), 30}, [&] { ++updates; }, [&] { ++dismissals; }});
    EXPECT_EQ(banner.objectName(), QStringLiteral("app-update-banner"));
    // The child found by its object name must be the very widget the accessor returns.
    EXPECT_EQ(banner.findChild<LocalizedButton *>(QStringLiteral("open-app-update")), banner.downloadButton());
    EXPECT_EQ(banner.findChild<IconButton *>(QStringLiteral("dismiss-app-update")), banner.dismissButton());
    EXPECT_EQ(banner.textLabel()->text(), QStringLiteral("New version available: 0.14.0"));
    EXPECT_EQ(banner.downloadButton()->text(), QStringLiteral("Download update"));

    QTest::mouseClick(banner.downloadButton(), Qt::LeftButton);
    QTest::mouseClick(banner.dismissButton(), Qt::LeftButton);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(dismissals, 1);

    // New inputs replace the text and both callbacks; the callbacks are empty here, as nothing is
    // clicked any more.
    banner.setInputs({{QStringLiteral("0.15.0"), 31}, {}, {}});
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    EXPECT_EQ(banner.textLabel()->text(), QStringLiteral("Доступна новая версия: 0.15.0"));
    EXPECT_EQ(banner.downloadButton()->text(), QStringLiteral("Скачать обновление"));
    EXPECT_EQ(banner.dismissButton()->toolTip(), QStringLiteral("Скрыть уведомление об обновлении"));
    // The scope outlives this test, so the default language is restored for the tests that run
    // after it.
    LocalizationScope::instance().setLocalizations(AppLocalizations());
}
