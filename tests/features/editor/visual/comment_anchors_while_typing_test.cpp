// A comment stays on the very word it was made on while the author types and
// deletes other words around it in the editor, however alike the texts
// before and after a save look: the save takes the editor's own record of
// where each change was. Edits that take or change a letter of the word
// still take the comment's anchor away.
#include "visual_editor_rig.h"

#include "data/store/project_database.h"
#include "features/editor/editor_save_service.h"
#include "features/editor/rich/zembra_rich_document_codec.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"
#include "support/typed_text.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>
#include <random>

using namespace zembra;

namespace {

const QString kCat = QStringLiteral("cat");

// The main editor and its save service as the window wires them, with the
// visual editor bound to the session's text.
class CommentAnchorsWhileTyping : public ::testing::Test
{
protected:
    test::FakeClock clock;
    test::ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"), clock);
    ProjectSessionController session;
    WorkspaceNavigationCommands navigation{session};
    std::unique_ptr<EditorController> editor;
    std::unique_ptr<EditorSaveService> service;
    std::unique_ptr<ManuscriptVisualEditor> view;
    qint64 node = 0;
    qint64 version = 0;
    qint64 comment = 0;

    void SetUp() override
    {
        editor = std::make_unique<EditorController>(
            [this] { return session.selectedNodeId() && session.currentVersionId(); },
            [this] { return session.currentVersion() && session.currentVersion()->locked; },
            []() -> QCoro::Task<> { co_return; }, EditorController::kDefaultAutosaveDelay,
            std::make_unique<test::ManualAutosaveTimer>());
        service = std::make_unique<EditorSaveService>(session, *editor);
        node = test::addNode(*db, QStringLiteral("Scene"), BookNodeType::chapter, {}, QStringLiteral("x"));
        session.open(db, db->path());
        session.selectNode(node);
        version = *session.currentVersionId();
        view = std::make_unique<ManuscriptVisualEditor>();
        view->resize(700, 500);
        ManuscriptVisualEditorInputs inputs;
        inputs.controller = &editor->contentController();
        inputs.enabled = true;
        view->setInputs(inputs);
        view->show();
    }

    // The section holds `text` as the editor writes it, with one comment on
    // the `occurrence`-th "cat"; answers where that word is in the editor.
    int start(const QString &text, int occurrence)
    {
        const QString stored = ZembraRichDocumentCodec::toMarkdown(ZembraRichDocumentCodec::fromMarkdown(text));
        db->updateVersionContent(stored, version);
        for (const VersionComment &old : db->listVersionComments(version))
            db->deleteVersionComment(old.id);
        qsizetype at = -1;
        for (int n = 0; n <= occurrence; ++n)
            at = stored.indexOf(kCat, at + 1);
        EXPECT_GE(at, 0);
        comment = db->createVersionComment(version, QStringLiteral("note"), kCat, at, at + 3);
        session.refreshProject();
        editor->load(QStringLiteral("Scene"), stored);
        return occurrence < 0 ? -1 : nth(view->plainText(), occurrence);
    }

    static int nth(const QString &text, int occurrence)
    {
        qsizetype at = -1;
        for (int n = 0; n <= occurrence; ++n)
            at = text.indexOf(kCat, at + 1);
        return int(at);
    }
    static int occurrencesBefore(const QString &text, int position)
    {
        int count = 0;
        for (qsizetype at = text.indexOf(kCat); at >= 0 && at < position; at = text.indexOf(kCat, at + 1))
            ++count;
        return count;
    }

    std::optional<qint64> storedAnchor()
    {
        for (const VersionComment &stored : db->listVersionComments(version)) {
            if (stored.id == comment) {
                EXPECT_EQ(stored.anchorText, kCat);
                return stored.anchorStart;
            }
        }
        ADD_FAILURE() << "the comment is gone";
        return std::nullopt;
    }

    void select(int from, int to)
    {
        QTextCursor cursor(view->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }

    void save()
    {
        const EditorSaveResult result = service->save();
        ASSERT_EQ(result.status, EditorSaveStatus::saved) << result.error.value_or(UiText()).english().toStdString();
    }
};

} // namespace

// Random edits in the editor, several per save: words typed over a
// selection or at the caret, a selection deleted, a few characters taken
// with Backspace, a paragraph split with Enter, mostly close to the word.
// The test follows the word in the document itself. While no edit touched
// it, the stored anchor is on it (the occurrence of "cat" with as many
// before it in the stored text as in the document); once one did, the
// comment has none. The words typed hold none of the letters of "cat".
TEST_F(CommentAnchorsWhileTyping, RandomEditsAroundTheWordKeepItsAnchorAndEditsOfItTakeIt)
{
    std::mt19937 random(20261217);
    const auto below = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    const QStringList vocabulary = {
        QStringLiteral("dog"), QStringLiteral("sun"),  QStringLiteral("wind"), QStringLiteral("ox"),
        QStringLiteral("elm"), QStringLiteral("pier"), QStringLiteral("rope"), QStringLiteral("fog"),
        QStringLiteral("hill"), QStringLiteral("rye"), QStringLiteral("mole"), QStringLiteral("fern"),
        QStringLiteral("пирс"), QStringLiteral("мыло"),
    };
    const QStringList separators = {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(", "),
                                    QStringLiteral(". "), QStringLiteral("\n\n")};
    // Typed words are typed on one line; Enter splits paragraphs.
    const auto words = [&](int count, bool typed) {
        QString text;
        for (int i = 0; i < count; ++i) {
            QString separator = separators[below(int(separators.size()))];
            if (typed && separator.contains(u'\n'))
                separator = QStringLiteral(" ");
            text += vocabulary[below(int(vocabulary.size()))] + separator;
        }
        return text;
    };

    int keptThroughEdits = 0;
    int lostWhenTouched = 0;
    int fillerSaves = 0;
    for (int sequence = 0; sequence < 100 && !HasFailure(); ++sequence) {
        // One after the other: the operands of + may be evaluated in any
        // order, and each compiler would draw another book from the seed.
        const QString before = words(2 + below(6), false);
        const QString between = words(2 + below(10), false);
        const QString after = words(2 + below(8), false);
        const QString text = before + kCat + u' ' + between + kCat + u' ' + after;
        std::optional<int> marker = start(text, 1);
        ASSERT_GE(*marker, 0);
        for (int round = 0; round < 8 && marker; ++round) {
            SCOPED_TRACE(::testing::Message() << "sequence " << sequence << " save " << round);
            bool touched = false;
            QString log;
            for (int n = 1 + below(4); n > 0; --n) {
                const int size = view->document()->characterCount() - 1;
                const bool aimed = below(16) == 0; // at the word itself
                int a = aimed ? *marker - 2 + below(5) : (below(3) == 0 ? below(size + 1) : *marker - 10 + below(23));
                a = std::clamp(a, 0, size);
                int b = std::min(size, a + (below(3) == 0 ? 0 : 1 + below(9)));
                if (!aimed && b > *marker && a < *marker + 3) {
                    // Kept off the word: before it or after it.
                    if (below(2) == 0) {
                        b = *marker;
                        a = std::min(a, b);
                    } else {
                        a = std::max(a, *marker + 3);
                        b = std::max(a, b);
                    }
                }
                const int kind = below(4);
                QString typed;
                if (kind == 0 && b > a) {
                    select(a, b);
                    QTest::keyClick(view.get(), Qt::Key_Backspace);
                } else if (kind == 1 && a > 0) {
                    // Backspace at the caret, one character at a time.
                    const int count = std::min(a, 1 + below(4));
                    b = a;
                    a -= count;
                    if (!aimed && b > *marker && a < *marker + 3)
                        continue;
                    select(b, b);
                    for (int k = 0; k < count; ++k)
                        QTest::keyClick(view.get(), Qt::Key_Backspace);
                } else if (kind == 2) {
                    select(a, b);
                    QTest::keyClick(view.get(), Qt::Key_Return);
                    typed = QString(QChar::ParagraphSeparator);
                } else {
                    select(a, b);
                    typed = words(1 + below(3), true);
                    test::typeText(view.get(), typed);
                }
                log += QStringLiteral("[%1, %2) -> \"%3\"; ").arg(a).arg(b).arg(typed);
                if (b <= *marker) {
                    *marker += int(typed.size()) - (b - a);
                } else if (a < *marker + 3) {
                    touched = true;
                }
                if (touched)
                    break;
            }
            const QString plain = view->plainText();
            if (!touched) {
                ASSERT_EQ(plain.mid(*marker, 3), kCat) << log.toStdString();
            }
            save();
            const QString stored = db->getVersion(version)->content;
            const std::optional<qint64> anchor = storedAnchor();
            if (touched) {
                EXPECT_EQ(anchor, std::nullopt) << log.toStdString() << "\n" << stored.toStdString();
                ++lostWhenTouched;
                marker.reset();
                continue;
            }
            ++fillerSaves;
            const int expected = nth(stored, occurrencesBefore(plain, *marker));
            EXPECT_EQ(anchor, std::optional<qint64>(expected))
                << log.toStdString() << "\nstored: " << stored.toStdString();
            if (anchor != expected)
                break;
            ++keptThroughEdits;
        }
    }
    // Both outcomes are met many times.
    EXPECT_GT(fillerSaves, 400);
    EXPECT_GT(lostWhenTouched, 40);
    std::printf("%d saves of edits around the word, %d of edits of it\n", fillerSaves, lostWhenTouched);
    EXPECT_EQ(keptThroughEdits, fillerSaves);
}

// Undo and redo, a paste and a word typed right against the word on either
// side, with the same letters as its own: the anchor stays on it.
TEST_F(CommentAnchorsWhileTyping, UndoPasteAndAlikeLettersBesideTheWordKeepItsAnchor)
{
    const int first = start(QStringLiteral("A cat sat. The cat slept by the cat door."), 1);
    ASSERT_EQ(view->plainText().mid(first, 3), kCat);
    const auto anchoredAt = [&](int position) {
        save();
        const QString stored = db->getVersion(version)->content;
        const auto anchor = storedAnchor();
        EXPECT_EQ(anchor, std::optional<qint64>(nth(stored, occurrencesBefore(view->plainText(), position))))
            << stored.toStdString();
    };

    // "c" typed right before it, "t" right after it.
    select(first, first);
    test::typeText(view.get(), QStringLiteral("c"));
    select(first + 4, first + 4);
    test::typeText(view.get(), QStringLiteral("t"));
    anchoredAt(first + 1);

    // Taken back and done again, then the two letters taken by Backspace and Delete.
    view->undo();
    view->undo();
    anchoredAt(first);
    view->redo();
    anchoredAt(first + 1);
    select(first + 1, first + 1);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    anchoredAt(first);

    // "cat " pasted right before it, and the text after the word pasted
    // again right after it.
    QGuiApplication::clipboard()->setText(QStringLiteral("cat "));
    select(first, first);
    view->paste();
    anchoredAt(first + 4);
    QGuiApplication::clipboard()->setText(QStringLiteral(" slept by the cat"));
    select(first + 7, first + 7);
    view->paste();
    anchoredAt(first + 4);
}
