// The window started on a book that Zembra on another computer may still
// have open, with the real question: it is asked only once the window shows
// and has painted, so that it never stands over an empty window, and after
// Cancel the window says why no book opened.
#include "workspace_window_fixture.h"

#include "features/workspace/lifecycle_fixture.h"
#include "ui_kit/message_bar.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace zembra::test {

namespace {

// Counts the paint events of a widget.
class PaintCount : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

} // namespace

TEST_F(WorkspaceWindowTest, TheClaimQuestionAtTheStartComesOverThePaintedWindowAndCancelSaysWhy)
{
    const QString book = makeBook(QStringLiteral("Shared"));
    writeBytes(ProjectFileClaim::lockFilePath(book),
               claimFileText({{"host", "writers-laptop"},
                              {"machine", "0123456789abcdef0123456789abcdef"},
                              {"since", "2026-03-01T09:30:00Z"}}));
    ZembraHomeEnvironment env = environment();
    env.prompts = nullptr; // the real question

    // What the window looked like when the question came, and Cancel.
    QPointer<ZembraHome> home;
    PaintCount painted;
    std::optional<bool> shownWhenAsked;
    std::optional<int> paintsWhenAsked;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *question = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!question || !question->isVisible())
            return;
        answer.stop();
        shownWhenAsked = home && home->isVisible();
        paintsWhenAsked = painted.paints;
        question->reject();
    });
    answer.start();

    ZembraHomeInputs inputs;
    inputs.initialProjectPath = book;
    inputs.updateService = &updates;
    home = new ZembraHome(inputs, env);
    const std::unique_ptr<ZembraHome> owned(home.data());
    home->installEventFilter(&painted);
    // Why the book did not open stays until it is closed.
    QObject::connect(&home->state(), &WorkspaceWindowState::lastingMessageShown,
                     [this](const UiText &text, const MessageAction &) { messages << text.translated(); });
    home->resize(1200, 800);
    home->show();

    ASSERT_TRUE(waitUntil([&] { return !answer.isActive(); }));
    EXPECT_EQ(shownWhenAsked, true);
    EXPECT_GT(paintsWhenAsked.value_or(0), 0);
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages.constLast(),
              QStringLiteral("The book was not opened: it may still be open in Zembra on writers-laptop."));
    EXPECT_TRUE(home->messageBar()->text().contains(QStringLiteral("writers-laptop")));
    EXPECT_FALSE(home->state().services().projectSession().hasProject());
}

} // namespace zembra::test
