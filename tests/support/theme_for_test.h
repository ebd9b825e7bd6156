// A palette and brightness for one test: the theme in force before comes back
// when the object goes, also when the test ends early on a failed assertion,
// so no later test of the program sees the change.
#pragma once

#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

namespace zembra::test {

class ThemeForTest
{
public:
    ThemeForTest() : _before(ThemeScope::instance().theme()) {}
    explicit ThemeForTest(const AppTheme &theme) : ThemeForTest() { set(theme); }
    ~ThemeForTest() { ThemeScope::instance().setTheme(_before); }
    ThemeForTest(const ThemeForTest &) = delete;
    ThemeForTest &operator=(const ThemeForTest &) = delete;

    void set(const AppTheme &theme) { ThemeScope::instance().setTheme(theme); }
    void set(AppThemePalette palette, Brightness brightness) { set(AppTheme::build(palette, brightness)); }

private:
    AppTheme _before;
};

// The same, and the interface language back in English when it goes.
class ThemeAndLanguageForTest : public ThemeForTest
{
public:
    using ThemeForTest::ThemeForTest;
    ~ThemeAndLanguageForTest() { LocalizationScope::instance().setLocalizations(AppLocalizations()); }
    ThemeAndLanguageForTest(const ThemeAndLanguageForTest &) = delete;
    ThemeAndLanguageForTest &operator=(const ThemeAndLanguageForTest &) = delete;
};

} // namespace zembra::test
