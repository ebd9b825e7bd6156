// A section made with the structure pane's "Add child item" in the real
// window, as the author makes one: the chapter clicked in the tree, the
// button clicked, a title typed and the type chosen in the dialog, Enter
// pressed. The words typed right after land in the new section's text, where
// the keyboard is, as after any other way of making a section. On an X
// server: offscreen no widget takes the focus.
#include "real_window_test.h"

#include "features/editor/editor_controller.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "session/project_session_controller.h"
#include "support/event_wait.h"
#include "support/typed_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zembra;

namespace {

class NewSectionInTheWindow : public test::RealWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        book = dir.filePath(QStringLiteral("book.zembra"));
        {
            ProjectDatabase db(book);
            test::writeOneChapterBook(db, QStringLiteral("en"), QStringLiteral("The first chapter's words."));
        }
        launchWindow({book});
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                home = window->findChild<ZembraHome *>();
                tree = window->findChild<StructureTreeView *>(QStringLiteral("StructureTree"));
                return home && tree && tree->isVisible() && editor() && editor()->isVisible()
                       && editor()->plainText().contains(QStringLiteral("first chapter"));
            },
            60000));
        session = &home->state().services().projectSession();
        chapter = *session->selectedNodeId();
    }

    ManuscriptVisualEditor *editor() const
    {
        return window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
    }

    // Keys as the keyboard sends them: to the widget with the focus, and to
    // nothing when no widget has it.
    static void typeWhereTheFocusIs(const QString &text)
    {
        for (const QChar c : text) {
            if (QWidget *focus = QApplication::focusWidget())
                test::typeText(focus, QString(c));
        }
    }

    // Makes a child of the chapter through the dialog, typing its title and
    // choosing its type as the author does; answers the new node's id.
    std::optional<qint64> addChildThroughTheDialog(const QString &title, BookNodeType type)
    {
        const std::vector<BookNode> before = session->nodes();
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != QStringLiteral("NodeDraftDialog") || !dialog->isVisible()
                || QApplication::activeWindow() != dialog)
                return;
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("NodeDraftTitle"));
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("NodeDraftType"));
            if (!field || !types || QApplication::focusWidget() != field)
                return;
            answer.stop();
            types->setCurrentIndex(types->findData(int(type)));
            field->setFocus(Qt::MouseFocusReason);
            field->selectAll();
            typeWhereTheFocusIs(title);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        answer.start();
        auto *add = window->findChild<QAbstractButton *>(QStringLiteral("structure-add-child"));
        if (!add)
            return std::nullopt;
        QTest::mouseClick(add, Qt::LeftButton);
        const bool made = test::waitUntil([&] { return session->nodes().size() == before.size() + 1; });
        answer.stop();
        if (!made)
            return std::nullopt;
        for (const BookNode &node : session->nodes()) {
            if (node.title == title)
                return node.id;
        }
        return std::nullopt;
    }

    QString book;
    ZembraHome *home = nullptr;
    StructureTreeView *tree = nullptr;
    ProjectSessionController *session = nullptr;
    qint64 chapter = 0;
};

} // namespace

TEST_F(NewSectionInTheWindow, WordsTypedRightAfterAddingAChildSceneLandInItsText)
{
    // The chapter clicked in the tree: the tree has the keyboard.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->rowRect(chapter).center());
    ASSERT_TRUE(test::waitUntil([&] { return tree->hasFocus() || tree->isAncestorOf(QApplication::focusWidget()); }));

    const std::optional<qint64> scene = addChildThroughTheDialog(QStringLiteral("Harbour at dawn"), BookNodeType::scene);
    ASSERT_TRUE(scene.has_value());
    EditorController &editing = home->state().services().editorController();
    ASSERT_TRUE(test::waitUntil([&] {
        return session->selectedNodeId() == scene && editing.titleController().text() == QStringLiteral("Harbour at dawn")
               && editor() && editor()->isVisible() && !editor()->isReadOnly();
    }));
    // The window is active again once the dialog has gone, as a window
    // manager makes it (the test's X server has none).
    window->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == window; }));
    // The author goes on at once, without a click.
    test::settle();
    typeWhereTheFocusIs(QStringLiteral("Gulls over the pier"));
    QWidget *focus = QApplication::focusWidget();
    EXPECT_EQ(focus, editor()) << "the keyboard is in " << (focus ? focus->metaObject()->className() : "no widget");
    EXPECT_EQ(editing.contentController().text().toStdString(), "Gulls over the pier");
}
