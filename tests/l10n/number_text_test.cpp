// Decimals in the form of the interface language: a point in English, a
// comma in Russian.
#include "l10n/number_text.h"
#include "localization_scope_guard.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Formats fixed numbers under English, then under Russian, and compares the texts; the formatting
// calls take no language argument, so the switch has to come before them.
class NumberText : public LocalizationTest
{
};

TEST_F(NumberText, decimalsAndSharesTakeTheLanguagesSeparator)
{
    // A value that rounds to zero loses its minus: -0.01 at one decimal gives 0.0, while -2.26
    // gives -2.3.
    const struct {
        double value;
        int decimals;
        const char *english;
        const char *russian;
    } decimals[] = {
        {0.031, 2, "0.03", "0,03"}, {6.14, 1, "6.1", "6,1"}, {12.0, 1, "12.0", "12,0"},
        {88.6, 0, "89", "89"},      {-0.01, 1, "0.0", "0,0"}, {-2.26, 1, "-2.3", "-2,3"},
    };
    for (const auto &d : decimals) {
        useEnglish();
        EXPECT_EQ(decimalText(d.value, d.decimals), QString::fromUtf8(d.english)) << d.value;
        useRussian();
        EXPECT_EQ(decimalText(d.value, d.decimals), QString::fromUtf8(d.russian)) << d.value;
    }
    useEnglish();
    EXPECT_EQ(percentText(9.0, 1), QStringLiteral("9.0%"));
    useRussian();
    // Russian sets a no-break space before the percent sign, which English does not have.
    EXPECT_EQ(percentText(9.0, 1), QStringLiteral("9,0\u00A0%"));
}

} // namespace
