// A comment made in the real window on a word the section holds four times,
// then text typed on both sides of it before one autosave: the comment, and
// its highlight, stay on the word it was made on, and the caret stays where
// the author types; a letter of the word typed right before it leaves the
// comment on it too. On an X server, as the author works: the word chosen
// with a double click, the comment written in its dialog.
#include "real_window_test.h"

#include "app/app_entry.h"
#include "data/library/database_location.h"
#include "features/editor/comment_body_dialog.h"
#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"
#include "support/event_wait.h"
#include "support/typed_text.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// "причал" in a paragraph, in two list items and in a table cell.
const QString kSection = QStringLiteral(
    "Первый причал виден из окна.\n\n"
    "- новый причал за рекой\n"
    "- старый причал у моста\n\n"
    "| Место | Время |\n"
    "| --- | --- |\n"
    "| причал | утро |\n\n"
    "Конец главы.");
const QString kItem = QStringLiteral("старый причал");
constexpr int kWordInItem = 7;
const QString kWord = QStringLiteral("причал");
// Longer than the way back to the word in the line above.
const QString kTypedEarlier = QStringLiteral(" и лодки рыбаков у старых сетей");
const QString kTypedLater = QStringLiteral(" первой");

struct Stored
{
    QString content;
    std::optional<qint64> anchorStart;
};

// The chapter's text and its one comment's anchor, through a read-only
// connection of the test's own.
Stored stored(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(5000);
    Stored result;
    SQLite::Statement text(db, "SELECT content FROM node_versions WHERE is_current = 1");
    if (text.executeStep())
        result.content = QString::fromStdString(text.getColumn(0).getString());
    SQLite::Statement comment(db, "SELECT anchor_start FROM version_comments");
    if (comment.executeStep() && !comment.getColumn(0).isNull())
        result.anchorStart = comment.getColumn(0).getInt64();
    return result;
}

class CommentInTheWindow : public test::RealWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath(QStringLiteral("book.zembra"));
        {
            ProjectDatabase db(book);
            test::writeOneChapterBook(db, QStringLiteral("ru"), kSection);
        }
        launchWindow({book});
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                home = window->findChild<ZembraHome *>();
                editor = window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
                return home && editor && editor->isVisible() && !editor->isReadOnly()
                       && editor->plainText().contains(kItem);
            },
            60000));
    }

    // The caret at the end of the block that holds `text`, or after `text`
    // within it.
    void caretAfter(const QString &text, bool endOfBlock)
    {
        const int at = int(editor->plainText().indexOf(text));
        ASSERT_GE(at, 0) << text.toStdString();
        QTextCursor cursor(editor->document());
        cursor.setPosition(endOfBlock ? editor->document()->findBlock(at).position()
                                            + editor->document()->findBlock(at).length() - 1
                                      : at + int(text.size()));
        editor->setTextCursor(cursor);
    }

    // Where the highlight of the one comment starts in the editor.
    std::optional<int> highlightStart() const
    {
        const auto highlights = editor->extraSelections();
        if (highlights.size() != 1)
            return std::nullopt;
        return highlights.front().cursor.selectionStart();
    }

    QString book;
    ZembraHome *home = nullptr;
    ManuscriptVisualEditor *editor = nullptr;
};

} // namespace

TEST_F(CommentInTheWindow, ACommentStaysOnItsListItemThroughTypingOnBothSidesBeforeOneAutosave)
{
    // The word of the second list item, chosen with a double click.
    editor->setFocus(Qt::MouseFocusReason);
    const int word = int(editor->plainText().indexOf(kItem)) + kWordInItem;
    QTextCursor inWord(editor->document());
    inWord.setPosition(word + 2);
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(inWord).center());
    ASSERT_EQ(editor->textCursor().selectionStart(), word);
    ASSERT_EQ(editor->textCursor().selectedText(), kWord);

    // "Comment on selection", answered in its dialog.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<CommentBodyDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        test::typeText(dialog->field(), QStringLiteral("Уточнить название"));
        dialog->save();
    });
    answer.start();
    WorkspaceWindowState &state = home->state();
    ASSERT_TRUE(state.commands().run(QString::fromLatin1(command_ids::addVersionComment)));
    ASSERT_TRUE(test::waitUntil([&] { return stored(book).anchorStart.has_value(); }));
    answer.stop();
    const Stored made = stored(book);
    ASSERT_EQ(made.anchorStart, made.content.indexOf(kItem) + kWordInItem);
    ASSERT_TRUE(test::waitUntil([&] { return highlightStart() == word; }));

    // Save, then, before the next autosave, type at the end of the line
    // above and in the last line.
    state.commands().run(QString::fromLatin1(command_ids::save));
    EditorController &saving = state.services().editorController();
    ASSERT_TRUE(test::waitUntil([&] { return saving.isSaved() && !saving.isSaving(); }));
    editor->setFocus(Qt::MouseFocusReason);
    caretAfter(QStringLiteral("новый причал за рекой"), true);
    test::typeText(editor, kTypedEarlier);
    caretAfter(QStringLiteral("Конец"), false);
    test::typeText(editor, kTypedLater);
    ASSERT_FALSE(saving.isSaved()); // both in one save

    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QString content = stored(book).content;
            return content.contains(kTypedEarlier) && content.contains(kTypedLater);
        }));
    const Stored after = stored(book);
    EXPECT_EQ(after.anchorStart, after.content.indexOf(kItem) + kWordInItem) << after.content.toStdString();
    // The highlight once the editor holds the comment as saved.
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<VersionComment> &shownComments = editor->inputs().comments;
        return shownComments.size() == 1 && shownComments.front().anchorStart == after.anchorStart;
    }));
    EXPECT_EQ(highlightStart(), int(editor->plainText().indexOf(kItem)) + kWordInItem);
    // The author goes on writing where they were.
    EXPECT_EQ(editor->textCursor().position(), int(editor->plainText().indexOf(kTypedLater) + kTypedLater.size()));

    // The word's own first letter typed right before it: the comment stays
    // on the word, now one letter further on.
    const int before = int(editor->plainText().indexOf(kItem)) + kWordInItem;
    QTextCursor atWord(editor->document());
    atWord.setPosition(before);
    editor->setTextCursor(atWord);
    test::typeText(editor, kWord.left(1));
    const QString typedItem = kItem.left(kWordInItem) + kWord.left(1) + kWord;
    ASSERT_TRUE(test::waitUntil([&] { return stored(book).content.contains(typedItem); }));
    const Stored typedBefore = stored(book);
    EXPECT_EQ(typedBefore.anchorStart, typedBefore.content.indexOf(typedItem) + kWordInItem + 1)
        << typedBefore.content.toStdString();
}
