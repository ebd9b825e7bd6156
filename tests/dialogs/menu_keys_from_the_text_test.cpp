// The menu bar's keys pressed while the section's text holds the keyboard, as
// the keyboard sends them to the real window (through the window system, so
// that the shortcuts are matched as for a real key): each one runs its
// command, which asks for its dialog. On an X server: offscreen no widget
// takes the focus.
#include "real_window_test.h"

#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "session/project_session_controller.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zembra;

namespace {

// A key of the menu bar and how the dialog its command asks for is known.
struct MenuKey
{
    const char *name;
    QKeyCombination keys;
    std::function<bool(const QDialog *)> asked;
};

class MenuKeysFromTheText : public test::RealWindowTest, public ::testing::WithParamInterface<MenuKey>
{
public:
    void SetUp() override
    {
        book = QFileInfo(dir.filePath(QStringLiteral("book.zembra"))).absoluteFilePath();
        {
            ProjectDatabase db(book);
            db.initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
            const qint64 chapter = db.createNode(QStringLiteral("Chapter"), BookNodeType::chapter);
            db.createVersion(QStringLiteral("A lantern swung in the rain."), QStringLiteral("Draft 1"), chapter);
            db.close();
        }
        launchWindow({book});
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                auto *home = window->findChild<ZembraHome *>();
                const std::optional<BookNode> node =
                    home ? home->state().services().projectSession().selectedNode() : std::nullopt;
                return node && node->title == QStringLiteral("Chapter") && editor() && editor()->isVisible()
                       && !editor()->isReadOnly();
            },
            60000));
    }

    ManuscriptVisualEditor *editor() const
    {
        return window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
    }

    QString book;
};

TEST_P(MenuKeysFromTheText, TheCommandRunsWhileTheTextHoldsTheKeys)
{
    // The author clicks into the words.
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {}, QPoint(20, 12));
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == editor(); }))
        << "the text never took the keys";
    test::settle();

    // The first dialog to come up is noted and closed again.
    QPointer<QDialog> shown;
    QString shownName;
    bool asked = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (shown || !dialog || !dialog->isVisible())
            return;
        shown = dialog;
        shownName = QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral(" #") + dialog->objectName();
        asked = GetParam().asked(dialog);
        if (asked)
            dialog->reject();
    });
    watch.start();

    const QKeyCombination keys = GetParam().keys;
    QTest::keyClick(window->windowHandle(), keys.key(), keys.keyboardModifiers());
    EXPECT_TRUE(test::waitUntil([&] { return asked; }))
        << (shownName.isEmpty() ? std::string("no dialog came up")
                                : "another dialog came up: " + shownName.toStdString());
    watch.stop();
    if (shown && !asked)
        shown->reject();
    ASSERT_TRUE(test::waitUntil([] { return !QApplication::activeModalWidget(); }));
}

bool isFilePanel(const QDialog *dialog)
{
    return qobject_cast<const QFileDialog *>(dialog) != nullptr;
}

bool isAnyDialog(const QDialog *dialog)
{
    return dialog != nullptr;
}

const MenuKey kKeys[] = {
    {"OpenAsksForTheOpenPanel", Qt::CTRL | Qt::Key_O, isFilePanel},
    {"NewProjectAsksForItsDialog", Qt::CTRL | Qt::Key_N, isAnyDialog},
    {"FindAndReplaceAsksForItsDialog", Qt::CTRL | Qt::Key_F, isAnyDialog},
    {"SettingsAsksForItsDialog", Qt::CTRL | Qt::Key_Comma, isAnyDialog},
};

void PrintTo(const MenuKey &key, std::ostream *out)
{
    *out << key.name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryKey, MenuKeysFromTheText, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<MenuKey> &key) { return std::string(key.param.name); });
