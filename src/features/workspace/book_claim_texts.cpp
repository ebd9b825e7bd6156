/*
 * Builds the messages about a book that is, or may still be, open elsewhere, plus the read-only
 * notice and the two answers to the question. The claim texts are chosen by the claim's place and
 * then by which details are filled in, so an empty computer or user name leads to wording without
 * it. Values are put in by name, which keeps each sentence with its placeholder apart from the
 * data.
 */
#include "features/workspace/book_claim_texts.h"

namespace zembra {

namespace {

// The name is given without braces: computer fills {computer} in the template.
UiText withValue(const char *englishTemplate, const char *name, const QString &value)
{
    return UiText::withValues(QString::fromUtf8(englishTemplate), {{QString::fromLatin1(name), value}});
}

} // namespace

UiText bookClaimRefusalText(const ProjectClaimDetails &claim)
{
    switch (claim.place) {
    case ProjectClaimPlace::otherComputer:
        if (claim.computer.isEmpty())
            return UiText("This book is open in Zembra on another computer.");
        return withValue("This book is open in Zembra on another computer ({computer}).", "computer", claim.computer);
    case ProjectClaimPlace::otherUser:
        if (claim.user.isEmpty())
            return UiText("This book is open in Zembra by another user of this computer.");
        return withValue("This book is open in Zembra by another user of this computer ({user}).", "user", claim.user);
    case ProjectClaimPlace::otherSession:
        return UiText("This book is open in Zembra in another session of your account on this computer.");
    case ProjectClaimPlace::thisSession: return UiText("This book is open in another Zembra on this computer.");
    // An unknown place falls to the general text after the switch, as would a value outside the
    // listed ones.
    case ProjectClaimPlace::unknown: break;
    }
    return UiText("This book is open in another Zembra.");
}

UiText bookClaimQuestionTitle()
{
    return UiText("Open the book anyway?");
}

UiText bookClaimQuestionText(const ProjectClaimDetails &claim)
{
    // Whose the claim is, as far as it says: the computer and the user.
    UiText text;
    const bool user = !claim.user.isEmpty();
    const bool computer = !claim.computer.isEmpty();
    // The order matters. Another user without a name falls to the second branch, which takes every
    // place but another computer, so the branches after it deal with another computer only and
    // differ just by the names known.
    if (claim.place == ProjectClaimPlace::otherUser && user)
        text = withValue("This book may still be open in Zembra by another user of this computer ({user}).", "user",
                         claim.user);
    else if (claim.place != ProjectClaimPlace::otherComputer)
        text = UiText("This book may still be open in another Zembra on this computer.");
    else if (computer && user)
        text = UiText::withValues(
            QStringLiteral("This book may still be open in Zembra on {computer}, by the user {user}."),
            {{QStringLiteral("computer"), claim.computer}, {QStringLiteral("user"), claim.user}});
    else if (computer)
        text = withValue("This book may still be open in Zembra on {computer}.", "computer", claim.computer);
    else if (user)
        text = withValue("This book may still be open in Zembra on another computer, by the user {user}.", "user",
                         claim.user);
    else
        text = UiText("This book may still be open in Zembra on another computer.");
    // A claim without a valid time leaves this sentence out; otherwise the time is shown in the
    // local zone of the computer that asks.
    if (claim.since.isValid()) {
        const QString since = claim.since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        text = text + QStringLiteral(" ") + withValue("It was opened there on {since}.", "since", since);
    }
    text = text + QStringLiteral("\n\n")
           + UiText("Zembra cannot tell from here whether it is still open. If it is, words written in one of the "
                    "two places will be lost.");
    // This paragraph comes last and is left out when no file name is known.
    if (!claim.claimFileName.isEmpty())
        text = text + QStringLiteral("\n\n")
               + withValue("The claim is kept beside the book, in the file {file}.", "file", claim.claimFileName);
    return text;
}

UiText readOnlyBookText()
{
    return UiText("This book opened read-only: you may not write to its file, so nothing you change in it can be "
                  "saved.");
}

UiText bookClaimNotOpenedText(const ProjectClaimDetails &claim)
{
    // The user is not named here, even when the claim holds one; only the computer can appear.
    if (claim.place != ProjectClaimPlace::otherComputer)
        return UiText("The book was not opened: it may still be open in another Zembra on this computer.");
    if (claim.computer.isEmpty())
        return UiText("The book was not opened: it may still be open in Zembra on another computer.");
    return withValue("The book was not opened: it may still be open in Zembra on {computer}.", "computer",
                     claim.computer);
}

std::vector<PromptAction> bookClaimQuestionActions()
{
    return {{QStringLiteral("Cancel"), PromptActionKind::text, QString()},
            {QStringLiteral("Open anyway"), PromptActionKind::filled, QString(), true}};
}

} // namespace zembra
