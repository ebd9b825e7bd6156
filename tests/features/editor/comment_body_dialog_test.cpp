/*
 * Drives the two prompt dialogs without showing them: child widgets are looked up by object name,
 * typed into or clicked, and the answer is then read from result(). An empty result means
 * cancelled, which keeps it apart from any saved text. The object names are part of what is
 * tested, since a renamed child is no longer found.
 */
#include "features/editor/comment_body_dialog.h"
#include "l10n/localized_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

TEST(CommentBodyDialog, TitleQuoteAndAnswerFollowWhatItIsOpenedWith)
{
    const struct {
        const char *name;
        std::optional<QString> quote;
        QString initial;
        const char *title;
        bool showsQuote;
    } cases[] = {
        {"new, anchored", QStringLiteral("the keeper"), QString(), "New comment", true},
        {"new, blank quote", QStringLiteral("  \n "), QString(), "New comment", false},
        {"edit, unanchored", std::nullopt, QStringLiteral("Old body"), "Edit comment", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CommentBodyDialog dialog(c.quote, c.initial);
        EXPECT_EQ(dialog.width(), CommentBodyDialog::dialogWidth);
        EXPECT_EQ(dialog.findChild<LocalizedText *>(QStringLiteral("CommentDialogTitle"))->englishText(),
                  QString::fromLatin1(c.title));
        // findChild also finds hidden children, so a missing or blank quote must leave the label
        // out altogether.
        EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("CommentQuote")) != nullptr, c.showsQuote);
        EXPECT_EQ(dialog.field()->toPlainText(), c.initial);
    }

    CommentBodyDialog saved(std::nullopt, QString());
    // The key events go straight to the field, so the dialog needs no focus or window.
    QTest::keyClicks(saved.field(), QStringLiteral("Tighten this"));
    saved.findChild<QPushButton *>(QStringLiteral("PromptSave"))->click();
    EXPECT_EQ(saved.result(), QStringLiteral("Tighten this"));

    CommentBodyDialog cancelled(std::nullopt, QStringLiteral("Kept"));
    cancelled.findChild<QPushButton *>(QStringLiteral("PromptCancel"))->click();
    // Cancelling gives no answer at all, not the initial "Kept", so a caller can tell it from
    // saving an unchanged text.
    EXPECT_FALSE(cancelled.result());
}

TEST(TextPromptDialog, EnterSavesTheFieldAndCancelAnswersNothing)
{
    TextPromptDialog dialog(QStringLiteral("Rename version"), QStringLiteral("Version label"), QStringLiteral("Draft 1"));
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("PromptField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Draft 1"));
    field->setText(QStringLiteral("Final"));
    // Return in the field has to save by itself; no button is clicked here.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QStringLiteral("Final"));

    TextPromptDialog cancelled(QStringLiteral("Rename version"), QStringLiteral("Version label"), QString());
    cancelled.findChild<QPushButton *>(QStringLiteral("PromptCancel"))->click();
    EXPECT_FALSE(cancelled.result());
}
