#pragma once

#include "features/board/scene_board_model.h"
#include "l10n/ui_text.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace zembra {

class IconButton;
class LocalizedButton;
class LocalizedText;
class ProjectPlanningRepository;
class ProjectStructureRepository;
class SceneBoardColumn;
class SceneBoardPrompts;

struct SceneBoardWorkspaceInputs
{
    std::shared_ptr<ProjectStructureRepository> structure;
    std::shared_ptr<ProjectPlanningRepository> planning;
    // The window reloads its nodes after the board changed one.
    std::function<void()> refreshNodes;
    std::function<void(qint64 nodeId)> openNode;
    std::function<void(const UiText &)> showMessage;
};

// The manuscript board: every text section of the book as a card in the
// column of its status. The cards narrow by a search text and by the linked
// characters and plot threads; a card dragged into another column takes that
// status, and its edit dialog changes its title, summary, status and flags.
//
// It reads and writes the book only through the two repositories. A failed
// write shows in the message bar and the board reloads what is stored.
class SceneBoardWorkspace : public QWidget
{
    Q_OBJECT
public:
    static constexpr int searchWidth = 300;
    static constexpr int toolbarGap = 10;

    SceneBoardWorkspace(SceneBoardWorkspaceInputs inputs, SceneBoardPrompts &prompts, QWidget *parent = nullptr);
    ~SceneBoardWorkspace() override;

    // ---- state, as shown ----
    const SceneBoardData &data() const { return _data; }
    const SceneBoardFilter &filter() const { return _filter; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    SceneBoardColumn *column(BookNodeStatus status) const;
    // The ids of the cards of a column, top to bottom.
    std::vector<qint64> cardIds(BookNodeStatus status) const;
    QString countText() const;

    // ---- commands ----
    void load();
    // Reloads when the window's node list is not what the board shows.
    void followNodes(const std::vector<BookNode> &nodes);
    void setSearchText(const QString &text);
    void clearFilters();
    void pickFilter(PlanningItemType type);
    void moveToStatus(qint64 nodeId, BookNodeStatus status);
    void editNode(const BookNode &node);
    void openNode(qint64 nodeId);

private:
    void _redraw();
    void _redrawToolbar();
    void _failedWrite(const QString &error);

    SceneBoardWorkspaceInputs _inputs;
    SceneBoardPrompts &_prompts;
    SceneBoardData _data;
    std::vector<scene_board::Row> _rows;
    SceneBoardFilter _filter;
    bool _loading = true;
    std::optional<QString> _error;
    int _shownCount = 0;
    int _rowCount = 0;

    IconButton *_refresh = nullptr;
    QStackedWidget *_pages = nullptr;
    QLabel *_errorText = nullptr;
    QLineEdit *_search = nullptr;
    IconButton *_clearSearch = nullptr;
    LocalizedButton *_characters = nullptr;
    LocalizedButton *_plotThreads = nullptr;
    IconButton *_clearFilters = nullptr;
    LocalizedText *_count = nullptr;
    QScrollArea *_scroller = nullptr;
    std::array<SceneBoardColumn *, scene_board::columnStatuses.size()> _columns{};
};

} // namespace zembra
