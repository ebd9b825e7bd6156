#pragma once

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace zembra {

class IconButton;
class IdeaMapWorkspaceController;
class LocalizedButton;

// The row above the idea map canvas: the board menu and the board commands,
// the commands that add to the board, undo and the selection's commands, the
// modes, search, filter and counter, the zoom, the minimap switch, export
// and import. Every control's enabled state follows the board as it is now.
//
// When the row is narrower than its controls, the commands used least (the
// selection's, then those that add to the board, then the board commands)
// leave the row for the "More tools" menu at its end, so that the rest, zoom
// to import, stays in view at any width down to about 1,100 pixels.
class IdeaMapToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr int kEndPadding = 8;
    static constexpr int kSearchWidth = 190;
    static constexpr int kBoardMenuMinWidth = 150;
    static constexpr int kBoardMenuMaxWidth = 240;
    // The row's icons are a little smaller than a standard icon button's, so
    // that thirty of them leave room for the board's name and the search.
    static constexpr int kIconSize = 20;
    // The counter keeps the width of this text, so nothing after it moves
    // as the number of cards grows.
    static constexpr const char *kCounterWidthText = "00000/00000";

    // Commands that live outside the board (an empty one shows disabled).
    struct Actions
    {
        std::function<void()> addProjectItem;
        std::function<void()> addStructureBranch;
        std::function<void()> createStructureItems;
        std::function<void()> exportPng;
        std::function<void()> exportData;
        std::function<void()> importMap;
        // Runs a command that awaits.
        std::function<void(QCoro::Task<>)> run;
    };

    IdeaMapToolbar(IdeaMapWorkspaceController &workspace, Actions actions, QWidget *parent = nullptr);

    // Reads the board, the selection and the view again.
    void refresh();
    // The counter: visible cards "/" cards on the board.
    QString counterText() const;
    QString zoomText() const;
    QLineEdit *searchField() const { return m_search; }
    QComboBox *boardMenu() const { return m_boards; }
    QMenu *settingsMenu() const { return m_settingsMenu; }
    QMenu *arrangeMenu() const { return m_arrangeMenu; }
    QMenu *filterMenu() const { return m_filterMenu; }
    QMenu *connectionsMenu() const { return m_connectionsMenu; }
    IconButton *button(const QString &objectName) const;
    // The menu of the commands that do not fit the row (its button shows
    // only while some do not).
    QMenu *overflowMenu() const { return m_overflowMenu; }
    // The row's buttons that left it for the overflow menu, in row order.
    QList<IconButton *> overflowButtons() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Fills the connections menu from the board (done when it opens).
    void fillConnectionsMenu();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Shows the controls that fit the width and moves the others to the menu.
    void layOutRow();
    void fillOverflowMenu();
    void fillBoardMenu();
    void restyleOverflowMenu();
    void fillSettingsMenu();
    void fillFilterMenu();
    void retranslate();

    IdeaMapWorkspaceController &m_workspace;
    Actions m_actions;
    QComboBox *m_boards = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QMenu *m_arrangeMenu = nullptr;
    QMenu *m_filterMenu = nullptr;
    QMenu *m_connectionsMenu = nullptr;
    QMenu *m_exportMenu = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_zoom = nullptr;
    QWidget *m_row = nullptr;
    IconButton *m_overflow = nullptr;
    QMenu *m_overflowMenu = nullptr;
    // The buttons that may leave the row, the first to go first.
    QList<IconButton *> m_overflowOrder;
    bool m_filling = false;
    QStringList m_boardsKey;
};

} // namespace zembra
