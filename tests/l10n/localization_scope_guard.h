#pragma once

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// Tests that switch the interface language put English back afterwards, so
// no test depends on the order the tests run in.
class LocalizationTest : public testing::Test
{
protected:
    void TearDown() override
    {
        zembra::LocalizationScope::instance().setLocalizations(zembra::AppLocalizations());
    }

    static void useRussian()
    {
        zembra::LocalizationScope::instance().setLocalizations(
            zembra::AppLocalizations(QStringLiteral("ru")));
    }
    static void useEnglish()
    {
        zembra::LocalizationScope::instance().setLocalizations(zembra::AppLocalizations());
    }
};
