// The question for a book another program may still have open names whose
// claim it is, as far as the claim file says: the computer and the user.
#include "features/workspace/book_claim_texts.h"
#include "l10n/app_localizations.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// The refusal is the same for each claim, so the cases below differ only in the place and the two
// names.
ProjectClaimDetails claimOf(ProjectClaimPlace place, const QString &computer, const QString &user)
{
    ProjectClaimDetails claim;
    claim.refusal = ProjectClaimRefusal::unproven;
    claim.place = place;
    claim.computer = computer;
    claim.user = user;
    return claim;
}

// The question's first sentence (its text up to the first line break).
QString firstSentence(const ProjectClaimDetails &claim)
{
    // The text is translated during this call, so the language set just before it decides the
    // result. A text without a line break would come back whole.
    return bookClaimQuestionText(claim).translated().section(u'\n', 0, 0);
}

TEST(BookClaimTexts, TheQuestionNamesTheComputerAndTheUserOfTheClaim)
{
    // The localizations belong to a shared instance, and each pass of the loop ends in Russian.
    // The guard puts English back however the test ends, so that later tests in the same process
    // don't start in Russian.
    const auto restore =
        qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en"))); });
    struct Case
    {
        ProjectClaimPlace place;
        // An empty string here or in the user stands for a claim that lacks that name.
        const char *computer;
        const char *user;
        const char *english;
        const char *russian;
    };
    // Whole sentences are compared, so a missing name must take its words along: without a user,
    // the English ends at "on writers-laptop." with no comma left over. The thisSession row does
    // carry a user, anna, but expects a sentence that leaves her out.
    const Case cases[] = {
        {ProjectClaimPlace::otherComputer, "writers-laptop", "anna",
         "This book may still be open in Zembra on writers-laptop, by the user anna.",
         "Эта книга, возможно, ещё открыта в Zembra на компьютере writers-laptop у пользователя anna."},
        {ProjectClaimPlace::otherComputer, "", "anna",
         "This book may still be open in Zembra on another computer, by the user anna.",
         "Эта книга, возможно, ещё открыта в Zembra на другом компьютере у пользователя anna."},
        {ProjectClaimPlace::otherComputer, "writers-laptop", "",
         "This book may still be open in Zembra on writers-laptop.",
         "Эта книга, возможно, ещё открыта в Zembra на компьютере writers-laptop."},
        {ProjectClaimPlace::otherComputer, "", "", "This book may still be open in Zembra on another computer.",
         "Эта книга, возможно, ещё открыта в Zembra на другом компьютере."},
        // On a file system without locks, a claim of this computer's own.
        {ProjectClaimPlace::otherUser, "", "anna",
         "This book may still be open in Zembra by another user of this computer (anna).",
         "Эта книга, возможно, ещё открыта в Zembra другим пользователем этого компьютера (anna)."},
        {ProjectClaimPlace::thisSession, "", "anna", "This book may still be open in another Zembra on this computer.",
         "Эта книга, возможно, ещё открыта в другой программе Zembra на этом компьютере."},
    };
    for (const Case &c : cases) {
        const ProjectClaimDetails claim =
            claimOf(c.place, QString::fromUtf8(c.computer), QString::fromUtf8(c.user));
        // EXPECT_EQ lets the loop go on after a mismatch, so the English sentence marks which case
        // failed, also for the Russian check.
        SCOPED_TRACE(c.english);
        LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("en")));
        EXPECT_EQ(firstSentence(claim), QString::fromUtf8(c.english));
        // The same claim is asked about again, so only the language differs between the two
        // checks.
        LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
        EXPECT_EQ(firstSentence(claim), QString::fromUtf8(c.russian));
    }
}

} // namespace
