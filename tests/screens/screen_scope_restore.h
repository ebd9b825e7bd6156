// The screens' tests switch the language and the theme: each test puts back
// what it found, and lets the work its screens left behind finish, so that
// the next test starts as the program does.
#pragma once

#include "screen_registry.h"

#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

namespace zembra::test {

template <typename Base>
class RestoresScreenScope : public Base
{
protected:
    void TearDown() override
    {
        LocalizationScope::instance().setLocalizations(AppLocalizations());
        ThemeScope::instance().setTheme(_theme);
        screens::drainFinishedWork();
    }

    AppTheme _theme = ThemeScope::instance().theme();
};

} // namespace zembra::test
