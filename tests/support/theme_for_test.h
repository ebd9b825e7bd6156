// A palette and brightness for one test: the theme in force before comes back
// when the object goes, also when the test ends early on a failed assertion,
// so no later test of the program sees the change.
#pragma once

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

} // namespace zembra::test
