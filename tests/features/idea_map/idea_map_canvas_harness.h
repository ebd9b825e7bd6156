#pragma once

// A canvas on a real project file: the board controller with scripted
// dialogs, the canvas widget shown offscreen at a fixed size, and helpers that
// send the pointer and the keys to it the way a user does.
#include "data/store/project_database.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_prompts.h"
#include "idea_map_test_project.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <deque>
#include <stdexcept>

namespace zembra::testing {

// Dialog answers from a script; a question with no answer left fails.
class ScriptedIdeaMapPrompts : public IdeaMapPrompts
{
public:
    std::deque<std::optional<QString>> names;
    std::deque<std::optional<IdeaNoteDraft>> notes;
    std::deque<std::optional<IdeaConnectionDraft>> connections;
    std::deque<bool> confirmations;
    int asked = 0;

    std::optional<QString> askName(const QString &, const QString &) override { return next(names); }
    std::optional<IdeaNoteDraft> noteDraft(const std::optional<IdeaMapCard> &) override { return next(notes); }
    std::optional<IdeaConnectionDraft> connectionDraft(const std::optional<IdeaMapConnection> &) override
    {
        return next(connections);
    }
    bool confirm(const QString &, const QString &, const QString &) override { return next(confirmations); }

protected:
    // The next scripted answer, counted in `asked`. GCC 12, inlining this
    // into a long test, takes the moved optional for one read before it was
    // set; it never is.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    template<typename T>
    T next(std::deque<T> &answers)
    {
        ++asked;
        if (answers.empty()) {
            ADD_FAILURE() << "a dialog was shown that the test did not expect";
            return T{};
        }
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
};

// A project whose idea map writes can be made to fail, to see the canvas
// recover from a refused write.
class FailingProjectDatabase : public ProjectDatabase
{
public:
    using ProjectDatabase::ProjectDatabase;
    // The write of this number (counted from 1) fails; 0: none does.
    int failCardUpdate = 0;

    void updateIdeaMapCard(qint64 id, const IdeaMapCardChanges &changes) override
    {
        if (failCardUpdate > 0 && --failCardUpdate == 0)
            throw std::runtime_error("disk full");
        ProjectDatabase::updateIdeaMapCard(id, changes);
    }
};

// The record with the id in a list the store gave.
template<typename Record>
Record find(const std::vector<Record> &records, qint64 id)
{
    for (const Record &record : records) {
        if (record.id == id)
            return record;
    }
    ADD_FAILURE() << "nothing stored with id " << id;
    return {};
}

class IdeaMapCanvasTest : public ::testing::Test
{
protected:
    static constexpr QSize kViewport{1000, 700};

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<FailingProjectDatabase>(dir.filePath(QStringLiteral("book.zembra")));
        boardId = db->createIdeaMapBoard(QStringLiteral("Plot")).id;
        board = std::make_unique<IdeaMapBoardController>(*db, prompts);
        QObject::connect(board.get(), &IdeaMapBoardController::messageRequested,
                         [this](const UiText &text) { messages.push_back(text.english()); });
        canvas = std::make_unique<IdeaMapCanvas>(*board);
        canvas->resize(kViewport);
        canvas->show();
        QApplication::processEvents();
    }

    // Reads the board from the store and shows it at scale 1 without offset.
    void show(double scale = 1, QPointF translation = {})
    {
        board->load(boardId);
        board->changeView([&](IdeaMapViewState &view) { view.setTransform(translation, scale); });
    }

    qint64 note(const QString &title, double x, double y, double width = 232, double height = 132)
    {
        return db->createIdeaMapCard(boardId, IdeaMapCardKind::note, title, QString(), x, y, width, height);
    }

    IdeaMapCard stored(qint64 cardId) { return find(db->listIdeaMapCards(boardId), cardId); }
    IdeaMapGroup storedGroup(qint64 groupId) { return find(db->listIdeaMapGroups(boardId), groupId); }

    // ---- the user's hands ----
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(canvas.get(), &event);
    }
    // A press, moves in steps, and a release.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {}, int steps = 4)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        for (int i = 1; i <= steps; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
    }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = {})
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
    }
    void doubleClick(QPointF at)
    {
        click(at);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(canvas.get(), &event);
    }
    // The viewport point that shows a canvas point.
    QPointF at(double x, double y) const { return board->view().toViewport(QPointF(x, y)); }

    QTemporaryDir dir;
    std::unique_ptr<FailingProjectDatabase> db;
    qint64 boardId = 0;
    ScriptedIdeaMapPrompts prompts;
    std::unique_ptr<IdeaMapBoardController> board;
    std::unique_ptr<IdeaMapCanvas> canvas;
    std::vector<QString> messages;
};

} // namespace zembra::testing
