#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/image_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_focus_target.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace zembra {

class IdeaMapPrompts;
class ProjectIdeaMapRepository;
class ProjectPlanningRepository;

// What showing one board needs from the store.
struct IdeaMapBoardContent
{
    IdeaMapSnapshot content;
    // The thumbnails of the project's images by image id; none: the ones
    // read when the workspace loaded stay.
    std::optional<std::map<qint64, QByteArray>> thumbnails;
};

// The idea map of one open project as its workspace shows it: the project's
// boards and the current one (in the board controller), the planning items
// and images the cards show, the loading and failed states, the board
// commands and revealing an item that another screen asked for. Reads of a
// whole board are awaited, and a result that arrives for a board (or a load)
// that is no longer current is dropped. No widget.
class IdeaMapWorkspaceController : public QObject
{
    Q_OBJECT
public:
    enum class State { loading, failed, ready };
    // Reads a board's content; the default reads the repository at once.
    using BoardReader = std::function<QCoro::Task<IdeaMapBoardContent>(qint64 boardId)>;

    IdeaMapWorkspaceController(ProjectIdeaMapRepository &database, ProjectPlanningRepository *planning,
                               IdeaMapPrompts &prompts, QObject *parent = nullptr);
    ~IdeaMapWorkspaceController() override;

    void setBoardReader(BoardReader reader) { m_reader = std::move(reader); }

    IdeaMapBoardController &board() { return m_board; }
    const IdeaMapBoardController &board() const { return m_board; }
    State state() const { return m_state; }
    const std::vector<IdeaMapBoard> &boards() const { return m_boards; }
    const IdeaMapBoard *currentBoard() const;
    const std::vector<PlanningItem> &planningItems() const { return m_planningItems; }
    const std::vector<BookNode> &nodes() const { return m_nodes; }
    void setNodes(std::vector<BookNode> nodes);

    // The request to reveal an item and what is told when it was handled.
    // A new request is revealed at once when a board is shown, else by the
    // load that is running.
    void requestFocus(const std::optional<IdeaMapFocusTarget> &target, std::function<void()> handled);

    // Reads the default board (made when the project has none), the boards,
    // the planning items and the images; empties selection and undo.
    QCoro::Task<> load();
    // Shows another board: empties selection and undo, reads it, fits it.
    // Content already read (by the job that wrote the board) is shown as it
    // is: a board of megabytes is not read again on the interface thread.
    QCoro::Task<> switchBoard(qint64 boardId, std::optional<IdeaMapBoardContent> read = std::nullopt);

    // Reads the boards and the images again after others wrote them.
    // Throws what the store throws.
    void reloadBoards();
    // While another connection writes the project (a large import), the
    // workspace shows its loading state, so that nothing on the board is
    // changed or read meanwhile; pending loads and switches are dropped.
    void holdForWrite();
    // After such a write: the boards and image thumbnails as the writer read
    // them back. The board stays held until it is shown again.
    void setWritten(std::vector<IdeaMapBoard> boards, const std::map<qint64, QByteArray> &thumbnails);
    // Shows the current board again, read anew, keeping its undo history
    // (after a write to it, or after a write that failed).
    void showHeldBoard();

    QCoro::Task<> createBoard();
    void renameBoard();
    void setDefaultBoard();
    QCoro::Task<> deleteBoard();
    // The image commands ask for an image through this (none: cancelled).
    void setImagePicker(std::function<std::optional<BookImageAsset>()> picker) { m_pickImage = std::move(picker); }
    void createImageCard();
    // None removes the card's image; otherwise one is asked for.
    void changeCardImage(qint64 cardId, bool remove);

signals:
    // The state, the boards or the planning items changed.
    void changed();
    void messageRequested(const zembra::UiText &text);
    // A card was revealed for a request: the search field is to be emptied.
    void cardFocused(qint64 cardId);

private:
    QCoro::Task<> revealFocusTarget();
    std::optional<qint64> findFocusCard(const std::vector<IdeaMapCard> &cards) const;
    void setState(State state);
    void readBoards();
    void refreshImages();
    void storeFailed();

    ProjectIdeaMapRepository &m_database;
    ProjectPlanningRepository *m_planning;
    IdeaMapPrompts &m_prompts;
    IdeaMapBoardController m_board;
    BoardReader m_reader;
    std::function<std::optional<BookImageAsset>()> m_pickImage;
    State m_state = State::loading;
    std::vector<IdeaMapBoard> m_boards;
    std::vector<PlanningItem> m_planningItems;
    std::vector<BookNode> m_nodes;
    std::optional<IdeaMapFocusTarget> m_focusTarget;
    std::function<void()> m_focusHandled;
    // Every load and switch takes the next number; only the newest applies.
    quint64 m_serial = 0;
};

} // namespace zembra
