// The name, note and connection dialogs: what they answer for what is typed.
#include "features/idea_map/idea_connection_dialog.h"
#include "features/idea_map/idea_map_name_dialog.h"
#include "features/idea_map/idea_note_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

template<typename T>
T *child(QWidget &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace

TEST(IdeaMapDialogsTest, TheNameDialogSubmitsOnEnterAndTrims)
{
    IdeaMapNameDialog dialog(QStringLiteral("New group"), QStringLiteral("Act"));
    dialog.show();
    auto *field = child<QLineEdit>(dialog, "ideaMapNameField");
    EXPECT_EQ(field->text(), QStringLiteral("Act"));
    field->setText(QStringLiteral(" \u00A0 "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.value(), QString());

    IdeaMapNameDialog escaped(QStringLiteral("Rename group"), QStringLiteral("Act"));
    escaped.show();
    QTest::keyClick(child<QLineEdit>(escaped, "ideaMapNameField"), Qt::Key_Escape);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
}

TEST(IdeaMapDialogsTest, TheNoteDialogTrimsAndEnterInTheTitleDoesNotSubmit)
{
    IdeaMapCard card;
    card.title = QStringLiteral("Storm");
    card.body = QStringLiteral("line");
    IdeaNoteDialog dialog(card);
    dialog.show();
    auto *title = child<QLineEdit>(dialog, "ideaNoteTitle");
    auto *body = child<QPlainTextEdit>(dialog, "ideaNoteBody");
    EXPECT_EQ(title->text(), QStringLiteral("Storm"));
    EXPECT_EQ(body->toPlainText(), QStringLiteral("line"));
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    title->setText(QStringLiteral("  Calm  "));
    body->setPlainText(QStringLiteral("\n\nthe sea\n\n"));
    child<QPushButton>(dialog, "ideaNoteSave")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.draft(), (IdeaNoteDraft{QStringLiteral("Calm"), QStringLiteral("the sea")}));
}

TEST(IdeaMapDialogsTest, TheConnectionDialogOffersDeleteOnlyForAnExistingConnection)
{
    IdeaConnectionDialog fresh(std::nullopt);
    fresh.show();
    EXPECT_TRUE(child<QCheckBox>(fresh, "ideaConnectionDirected")->isChecked());
    EXPECT_EQ(fresh.findChild<QPushButton *>(QStringLiteral("ideaConnectionDelete")), nullptr);
    child<QLineEdit>(fresh, "ideaConnectionLabel")->setText(QStringLiteral("  causes "));
    child<QPushButton>(fresh, "ideaConnectionSave")->click();
    EXPECT_EQ(fresh.draft(), (IdeaConnectionDraft{QStringLiteral("causes"), true, false}));

    IdeaMapConnection link;
    link.directed = false;
    link.label = QStringLiteral("twin");
    IdeaConnectionDialog existing(link);
    existing.show();
    EXPECT_FALSE(child<QCheckBox>(existing, "ideaConnectionDirected")->isChecked());
    child<QLineEdit>(existing, "ideaConnectionLabel")->setText(QStringLiteral(" twin "));
    child<QPushButton>(existing, "ideaConnectionDelete")->click();
    EXPECT_EQ(existing.result(), QDialog::Accepted);
    EXPECT_EQ(existing.draft(), (IdeaConnectionDraft{QStringLiteral(" twin "), false, true}));
}
