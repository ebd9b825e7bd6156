// The idea map workspace on a board of forty cards with a group and
// connections: one card selected (the card inspector), several selected,
// the group selected (the group inspector), nothing selected, the failed
// state, the board menu and the board settings opened, and the board menu on
// a title too long for it.
#include "features/idea_map/idea_map_toolbar.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "sample_idea_map_workspace.h"
#include "sample_media_project.h"
#include "screen_registry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra::screens {

namespace {

enum class Selected { card, cards, group, nothing };

struct SampleBoard
{
    std::shared_ptr<ProjectDatabase> project;
    std::vector<qint64> cards;
    qint64 pictureCard = 0;
    qint64 group = 0;
};

SampleBoard sampleBoard(const ScreenContext &context)
{
    const bool ru = context.russian;
    const auto s = [ru](const char *english, const char *russian) {
        return ru ? QString::fromUtf8(russian) : QString::fromUtf8(english);
    };
    SampleBoard sample;
    sample.project = sampleMediaProject(context.workDir, ru);
    ProjectDatabase &db = *sample.project;
    const qint64 board = db.getOrCreateIdeaMapBoard().id;
    // Made at fixed times a minute apart: the board menu lists the boards
    // touched last first, and two made in one millisecond by their ids, so a
    // busy machine would order them otherwise than an idle one.
    qint64 madeAt = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toMSecsSinceEpoch();
    db.setClock([&madeAt] { return madeAt; });
    db.createIdeaMapBoard(s("Subplots", "Побочные линии"));
    madeAt += 60 * 1000;
    db.createIdeaMapBoard(s("Research for the harbour chapters", "Материалы к главам о гавани"));
    db.setClock({});
    const std::vector<BookImageAsset> images = db.listImages();
    const std::array<const char *, 8> english{"Arrival", "The ferry", "Letters", "Storm", "The keeper", "Dawn",
                                              "Harbour", "Secrets"};
    const std::array<const char *, 8> russian{"Прибытие", "Паром", "Письма", "Шторм", "Смотритель", "Рассвет",
                                              "Гавань", "Тайны"};
    const std::array<qint64, 5> colours{0xFFFFF2B8, 0xFFDCEEF4, 0xFFDFF2E1, 0xFFE4E0F5, 0xFFFFE1D8};
    sample.group = db.createIdeaMapGroup(board, s("Act one: the harbour", "Акт первый: гавань"), 40, 40, 820, 420);
    for (int i = 0; i < 40; ++i) {
        const int column = i % 8;
        const int row = i / 8;
        const QString title = (ru ? QString::fromUtf8(russian[size_t(i % 8)]) : QString::fromUtf8(english[size_t(i % 8)]))
                              + QStringLiteral(" %1").arg(row + 1);
        sample.cards.push_back(db.createIdeaMapCard(
            board, IdeaMapCardKind::note, title,
            i % 3 == 0 ? s("Something the reader must notice here.", "Здесь читатель должен кое-что заметить.") : QString(),
            80 + column * 270, 100 + row * 190, 232, 132, std::nullopt, std::nullopt, colours[size_t(i % 5)]));
    }
    sample.pictureCard = db.createIdeaMapCard(board, IdeaMapCardKind::note, images.at(1).name,
                                              s("Seen from the ferry", "Вид с парома"), 2300, 140, 260, 220,
                                              std::nullopt, images.at(1).id, 0xFFF1F1F1);
    for (size_t i = 0; i + 1 < sample.cards.size(); i += 3)
        db.createIdeaMapConnection(board, sample.cards[i], sample.cards[i + 1],
                                   i % 2 ? QString() : s("leads to", "ведёт к"), true);
    return sample;
}

template<Selected selected>
QWidget *buildWorkspace(const ScreenContext &context)
{
    const SampleBoard sample = sampleBoard(context);
    IdeaMapWorkspace *workspace = sampleIdeaMapWorkspace(sample.project);
    IdeaMapBoardController &board = workspace->controller()->board();
    switch (selected) {
    case Selected::card:
        board.gestures().selectCard(sample.pictureCard, false);
        break;
    case Selected::cards:
        for (size_t i = 0; i < 4; ++i)
            board.gestures().selectCard(sample.cards[i], i > 0);
        break;
    case Selected::group:
        board.gestures().selectGroup(sample.group);
        break;
    case Selected::nothing:
        break;
    }
    board.changeView([](IdeaMapViewState &view) { view.setTransform(QPointF(-20, -10), 0.62); });
    return workspace;
}

// The board menu closed on a board whose title is wider than the menu may
// grow: the title is cut with an ellipsis, not in the middle of a letter.
QWidget *buildLongBoardTitle(const ScreenContext &context)
{
    const SampleBoard sample = sampleBoard(context);
    ProjectDatabase &db = *sample.project;
    db.updateIdeaMapBoard(db.getOrCreateIdeaMapBoard().id,
                          context.russian ? QStringLiteral("Акт первый: гавань, паром и письма смотрителя маяка")
                                          : QStringLiteral("Act one: the harbour, the ferry and the keeper's letters"));
    IdeaMapWorkspace *workspace = sampleIdeaMapWorkspace(sample.project);
    workspace->controller()->board().changeView([](IdeaMapViewState &view) { view.setTransform(QPointF(-20, -10), 0.62); });
    return workspace;
}

QWidget *buildFailed(const ScreenContext &context)
{
    // A project file that cannot be read as one: the load fails.
    IdeaMapWorkspace *workspace = sampleIdeaMapWorkspace(sampleBoard(context).project);
    workspace->controller()->setBoardReader([](qint64) -> QCoro::Task<IdeaMapBoardContent> {
        throw std::runtime_error("unreadable");
        co_return IdeaMapBoardContent{};
    });
    [](IdeaMapWorkspaceController *controller) -> QCoro::Task<> { co_await controller->load(); }(workspace->controller());
    return workspace;
}

// The workspace with a list of its own opened under the toolbar.
QWidget *withOpenList(IdeaMapWorkspace *workspace, QWidget *list, int left)
{
    auto *page = new QWidget;
    auto *grid = new QVBoxLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    workspace->setParent(page);
    grid->addWidget(workspace);
    list->setParent(page, Qt::Widget);
    list->setAttribute(Qt::WA_DontShowOnScreen, false);
    list->move(left, IdeaMapToolbar::kHeight);
    // As large as it opens: an open menu takes its own size again at every
    // change of its style or entries.
    list->resize(list->sizeHint());
    list->show();
    list->raise();
    return page;
}

constexpr int kNarrowWidth = 1200;

QWidget *buildBoardMenu(const ScreenContext &context)
{
    auto *workspace = static_cast<IdeaMapWorkspace *>(buildWorkspace<Selected::nothing>(context));
    auto *page = new QWidget;
    auto *grid = new QVBoxLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(workspace);
    return page;
}

// The board menu is opened as the user opens it, at the screen's final size,
// and its open list is pictured where and as large as it opened: the screen
// shows the list's own height, not one set for the picture.
bool openBoardMenu(QWidget *page)
{
    auto *workspace = page->findChild<IdeaMapWorkspace *>();
    if (!workspace)
        return true;
    QComboBox *boards = workspace->toolbar()->boardMenu();
    boards->showPopup();
    QWidget *popup = boards->view()->window();
    if (popup == page || !popup->isVisible())
        return true;
    auto *picture = new QLabel(page);
    picture->setPixmap(popup->grab());
    picture->setGeometry(QRect(page->mapFromGlobal(popup->geometry().topLeft()), popup->size()));
    boards->hidePopup();
    picture->show();
    picture->raise();
    return true;
}

// The picker is opened over a board whose cards are all drawn.
bool openBoardMenuOnceDrawn(QWidget *page)
{
    return ideaMapDrawn(page) && openBoardMenu(page);
}

QWidget *buildSettingsMenu(const ScreenContext &context)
{
    auto *workspace = static_cast<IdeaMapWorkspace *>(buildWorkspace<Selected::nothing>(context));
    return withOpenList(workspace, workspace->toolbar()->settingsMenu(), 200);
}

QWidget *buildArrangeMenu(const ScreenContext &context)
{
    auto *workspace = static_cast<IdeaMapWorkspace *>(buildWorkspace<Selected::cards>(context));
    return withOpenList(workspace, workspace->toolbar()->arrangeMenu(), 560);
}

// At 1,200 pixels: select mode on (its button filled), the commands that do
// not fit the row in the opened "More tools" menu at its end.
QWidget *buildNarrowWithOverflow(const ScreenContext &context)
{
    auto *workspace = static_cast<IdeaMapWorkspace *>(buildWorkspace<Selected::cards>(context));
    workspace->controller()->board().setSelectMode(true);
    QMenu *more = workspace->toolbar()->overflowMenu();
    QWidget *page = withOpenList(workspace, more, kNarrowWidth - 300);
    // Filled once the row is laid out at its width, as opening it does.
    QTimer::singleShot(0, more, [more] {
        emit more->aboutToShow();
        more->resize(more->sizeHint());
    });
    return page;
}

const QSize kSize{1440, 860};

const RegisterScreen cardScreen{
    {QStringLiteral("idea_map_workspace"), kSize, &buildWorkspace<Selected::card>, false, &ideaMapDrawn}};
const RegisterScreen cardsScreen{
    {QStringLiteral("idea_map_workspace_selection"), kSize, &buildWorkspace<Selected::cards>, false, &ideaMapDrawn}};
const RegisterScreen groupScreen{
    {QStringLiteral("idea_map_workspace_group"), kSize, &buildWorkspace<Selected::group>, false, &ideaMapDrawn}};
const RegisterScreen nothingScreen{
    {QStringLiteral("idea_map_workspace_nothing"), kSize, &buildWorkspace<Selected::nothing>, false, &ideaMapDrawn}};
const RegisterScreen longBoardTitleScreen{
    {QStringLiteral("idea_map_board_title_long"), kSize, &buildLongBoardTitle, false, &ideaMapDrawn}};
const RegisterScreen failedScreen{{QStringLiteral("idea_map_workspace_failed"), {900, 500}, &buildFailed}};
const RegisterScreen boardMenuScreen{
    {QStringLiteral("idea_map_board_menu"), kSize, &buildBoardMenu, false, &openBoardMenuOnceDrawn}};
const RegisterScreen settingsMenuScreen{
    {QStringLiteral("idea_map_board_settings"), kSize, &buildSettingsMenu, false, &ideaMapDrawn}};
const RegisterScreen arrangeMenuScreen{
    {QStringLiteral("idea_map_arrange_menu"), kSize, &buildArrangeMenu, false, &ideaMapDrawn}};
const RegisterScreen narrowScreen{
    {QStringLiteral("idea_map_workspace_narrow"), {kNarrowWidth, 760}, &buildNarrowWithOverflow, false, &ideaMapDrawn}};

} // namespace

} // namespace zembra::screens
