// The name, note and connection dialogs: what they answer for what is typed.
#include "features/idea_map/idea_connection_dialog.h"
#include "features/idea_map/idea_map_name_dialog.h"
#include "features/idea_map/idea_note_dialog.h"
#include "features/idea_map/idea_note_text_edit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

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

namespace {

// A long note: `paragraphs` paragraphs of `words` words each, the breaks and
// spaces as given; one paragraph when `paragraphs` is 1.
QString longNote(int paragraphs, int words, const QString &space, const QString &lineBreak)
{
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            text += lineBreak;
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                text += space;
            text += QStringLiteral("слово%1").arg((p * 7 + w) % 1000);
        }
    }
    return text;
}

qsizetype longestBlock(const QTextDocument &document)
{
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length() - 1);
    return longest;
}

} // namespace

// A note of megabytes, in paragraphs or as one paragraph, with breaks and
// spaces of every kind, is shown and saved whole: the field holds it in
// blocks a plain text field lays out at once, and Save answers every
// character (only the white space around it trimmed).
TEST(IdeaMapDialogsTest, TheNoteDialogShowsAndSavesTheWholeTextOfALongNote)
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"paragraphs", longNote(20'000, 12, QStringLiteral(" "), QStringLiteral("\n"))},
        {"one paragraph", longNote(1, 250'000, QStringLiteral(" "), QString())},
        {"one paragraph, no-break spaces", longNote(1, 100'000, QStringLiteral("\u00A0"), QString())},
        // A surrogate pair where the first cut would fall (the text starts
        // two characters into its paragraph).
        {"one word", QString(IdeaNoteTextEdit::maxBlockLength - 3, u'ж') + QStringLiteral("😀")
                         + QString(1'500'000, u'ж')},
        {"breaks of every kind", longNote(3000, 40, QStringLiteral(" "), QStringLiteral("\r\n")) + QStringLiteral("\r")
                                     + longNote(10, 5, QStringLiteral(" "), QStringLiteral("\u2029"))},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        IdeaMapCard card;
        card.title = QStringLiteral("Long");
        card.body = QStringLiteral("\n \u3000") + text + QStringLiteral("\n\n");
        IdeaNoteDialog dialog(card);
        dialog.show();
        auto *body = child<IdeaNoteTextEdit>(dialog, "ideaNoteBody");
        EXPECT_LE(longestBlock(*body->document()), IdeaNoteTextEdit::maxBlockLength);
        EXPECT_TRUE(body->noteText() == card.body);
        child<QPushButton>(dialog, "ideaNoteSave")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const IdeaNoteDraft draft = dialog.draft();
        EXPECT_EQ(draft.title, QStringLiteral("Long"));
        EXPECT_EQ(draft.body.size(), text.size());
        EXPECT_TRUE(draft.body == text);
    }
}

// A note longer than the field takes in at once shows its beginning at
// once and takes in the rest on later turns of the event loop, without an
// undo step; the caret stays where the user put it meanwhile, and a key, a
// paste or Save before the end first takes in the rest, so it acts on the
// whole text.
TEST(IdeaMapDialogsTest, ALongNoteIsTakenInOnLaterTurnsAndAnEditWaitsForAllOfIt)
{
    IdeaMapCard card;
    card.title = QStringLiteral("Long");
    card.body = longNote(3000, 60, QStringLiteral(" "), QStringLiteral("\r\n")) + QStringLiteral("\n")
                + longNote(1, 150'000, QStringLiteral(" "), QString());
    ASSERT_GT(card.body.size(), 2 * IdeaNoteTextEdit::laterSlice);
    const auto wholeTextIn = [](IdeaNoteTextEdit &body) {
        while (body.isLoading())
            QCoreApplication::processEvents();
    };

    {
        SCOPED_TRACE("left alone");
        IdeaNoteDialog dialog(card);
        dialog.show();
        auto *body = child<IdeaNoteTextEdit>(dialog, "ideaNoteBody");
        ASSERT_TRUE(body->isLoading());
        EXPECT_LT(body->document()->characterCount(), card.body.size() / 4);
        EXPECT_EQ(body->document()->firstBlock().text(), card.body.left(card.body.indexOf(u'\r')));
        // The caret at the end of what is in stays there as more comes.
        QTextCursor atEnd = body->textCursor();
        atEnd.movePosition(QTextCursor::End);
        body->setTextCursor(atEnd);
        const int caret = atEnd.position();
        QTest::keyClick(body, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_TRUE(body->isLoading()) << "a caret move needs no more of the text";
        wholeTextIn(*body);
        EXPECT_EQ(body->textCursor().position(), caret - 1);
        EXPECT_EQ(body->textCursor().anchor(), caret);
        EXPECT_LE(longestBlock(*body->document()), IdeaNoteTextEdit::maxBlockLength);
        EXPECT_FALSE(body->document()->isUndoAvailable());
        EXPECT_TRUE(body->noteText() == card.body);
    }

    struct Field : IdeaNoteTextEdit
    {
        using IdeaNoteTextEdit::insertFromMimeData;
    };
    const struct
    {
        const char *name;
        std::function<void(Field &)> edit;
        QString expected;
    } edits[] = {
        {"a key", [](Field &field) { QTest::keyClick(&field, Qt::Key_X); }, u'x' + card.body},
        {"a paste",
         [](Field &field) {
             QMimeData pasted;
             pasted.setText(QStringLiteral("pasted "));
             field.insertFromMimeData(&pasted);
         },
         QStringLiteral("pasted ") + card.body},
        {"Save", [](Field &) {}, card.body},
    };
    for (const auto &[name, edit, expected] : edits) {
        SCOPED_TRACE(name);
        Field field;
        field.setNoteText(card.body);
        field.show();
        ASSERT_TRUE(field.isLoading());
        edit(field);
        EXPECT_TRUE(field.noteText() == expected);
        EXPECT_FALSE(field.isLoading());
        // The edit is the one step to undo.
        field.undo();
        EXPECT_TRUE(field.noteText() == card.body);
        EXPECT_FALSE(field.document()->isUndoAvailable());
    }
}

// Editing where a long paragraph was cut: Enter breaks the line there and
// nowhere else, Backspace and Delete take the character across the cut,
// a paste keeps its lines, and undo goes back to the loaded text.
TEST(IdeaMapDialogsTest, EditsAcrossTheCutsOfALongParagraphKeepTheText)
{
    const QString text = longNote(1, 3000, QStringLiteral(" "), QString()); // about 24,000 characters
    struct Field : IdeaNoteTextEdit
    {
        using IdeaNoteTextEdit::insertFromMimeData;
    } field;
    field.setNoteText(text);
    field.show();
    ASSERT_GT(field.document()->blockCount(), 2);
    const QTextBlock second = field.document()->begin().next();
    const int cut = second.position() - 1; // where the text continues in the second block

    const auto at = [&field](int position) {
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(position);
        field.setTextCursor(cursor);
    };
    const auto textAt = [&](int position) { return text.mid(position); };

    // Enter at the start of the second block: a line break before its text.
    at(cut + 1);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_TRUE(field.noteText() == text.left(cut) + u'\n' + textAt(cut));
    field.undo();
    EXPECT_TRUE(field.noteText() == text);

    // Backspace at the start of the second block deletes the character before the cut.
    at(cut + 1);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_TRUE(field.noteText() == text.left(cut - 1) + textAt(cut));
    field.undo();
    EXPECT_TRUE(field.noteText() == text);

    // Delete at the end of the first block deletes the character after the cut.
    at(cut);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_TRUE(field.noteText() == text.left(cut) + textAt(cut + 1));
    field.undo();
    EXPECT_TRUE(field.noteText() == text);

    // A pasted text with its own line breaks, in the middle of the second block.
    at(cut + 10);
    QMimeData pasted;
    pasted.setText(QStringLiteral("a\r\nb\nc"));
    field.insertFromMimeData(&pasted);
    EXPECT_TRUE(field.noteText() == text.left(cut + 9) + QStringLiteral("a\nb\nc") + textAt(cut + 9));
    field.undo();
    EXPECT_TRUE(field.noteText() == text);
    // Nothing before the loaded text to undo.
    field.undo();
    EXPECT_TRUE(field.noteText() == text);
}

namespace {

struct MenuField : IdeaNoteTextEdit
{
    using IdeaNoteTextEdit::createEditMenu;
};

// Chooses the entry of the field's context menu with that name.
void triggerMenuEntry(IdeaNoteTextEdit &field, const char *name)
{
    const std::unique_ptr<QMenu> menu(static_cast<MenuField &>(field).createEditMenu(QPoint(1, 1)));
    QAction *entry = menu->findChild<QAction *>(QString::fromLatin1(name));
    ASSERT_TRUE(entry && entry->isEnabled()) << name;
    entry->trigger();
}

} // namespace

// An edit that joins lines keeps the breaks of every other line: the joined
// line ends as the last line it reaches did; Enter ends a line in a line
// feed and the rest ends as the whole line did. Undo brings back the text.
TEST(IdeaMapDialogsTest, EditsAcrossLinesKeepTheBreaksOfTheOtherLines)
{
    // In the field: "one\ntwo\nthree\nfour\nfive\n\nsix", each break one
    // position.
    const QString text = QStringLiteral("one\r\ntwo\nthree\rfour\u2029five\r\n\nsix");
    const auto select = [](IdeaNoteTextEdit &field, int from, int to) {
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        field.setTextCursor(cursor);
    };
    const struct
    {
        const char *name;
        std::function<void(IdeaNoteTextEdit &)> edit;
        QString expected;
    } cases[] = {
        {"whole lines deleted",
         [&](IdeaNoteTextEdit &field) {
             select(field, 4, 14);
             QTest::keyClick(&field, Qt::Key_Delete);
         },
         QStringLiteral("one\r\nfour\u2029five\r\n\nsix")},
        {"middle to middle cut",
         [&](IdeaNoteTextEdit &field) {
             select(field, 5, 16);
             field.cut();
         },
         QStringLiteral("one\r\ntur\u2029five\r\n\nsix")},
        {"selection deleted by the Edit menu",
         [&](IdeaNoteTextEdit &field) {
             select(field, 13, 19);
             field.deleteSelection();
         },
         QStringLiteral("one\r\ntwo\nthreefive\r\n\nsix")},
        {"Backspace at a line's start",
         [&](IdeaNoteTextEdit &field) {
             select(field, 8, 8);
             QTest::keyClick(&field, Qt::Key_Backspace);
         },
         QStringLiteral("one\r\ntwothree\rfour\u2029five\r\n\nsix")},
        {"Delete at a line's end",
         [&](IdeaNoteTextEdit &field) {
             select(field, 3, 3);
             QTest::keyClick(&field, Qt::Key_Delete);
         },
         QStringLiteral("onetwo\nthree\rfour\u2029five\r\n\nsix")},
        {"Enter",
         [&](IdeaNoteTextEdit &field) {
             select(field, 10, 10);
             QTest::keyClick(&field, Qt::Key_Return);
         },
         QStringLiteral("one\r\ntwo\nth\nree\rfour\u2029five\r\n\nsix")},
        {"Delete of the context menu",
         [&](IdeaNoteTextEdit &field) {
             select(field, 4, 14);
             triggerMenuEntry(field, "edit-delete");
         },
         QStringLiteral("one\r\nfour\u2029five\r\n\nsix")},
        {"Cut of the context menu",
         [&](IdeaNoteTextEdit &field) {
             select(field, 4, 14);
             triggerMenuEntry(field, "edit-cut");
         },
         QStringLiteral("one\r\nfour\u2029five\r\n\nsix")},
        {"Backspace after an empty line",
         [&](IdeaNoteTextEdit &field) {
             select(field, 25, 25);
             QTest::keyClick(&field, Qt::Key_Backspace);
         },
         QStringLiteral("one\r\ntwo\nthree\rfour\u2029five\r\nsix")},
        {"Enter over lines",
         [&](IdeaNoteTextEdit &field) {
             select(field, 8, 19);
             QTest::keyClick(&field, Qt::Key_Return);
         },
         QStringLiteral("one\r\ntwo\n\nfive\r\n\nsix")},
    };
    for (const auto &[name, edit, expected] : cases) {
        SCOPED_TRACE(name);
        MenuField field;
        field.setNoteText(text);
        field.show();
        edit(field);
        EXPECT_EQ(field.noteText().toStdString(), expected.toStdString());
        field.undo();
        EXPECT_EQ(field.noteText().toStdString(), text.toStdString());
    }
}
