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
class IdeaMapToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr int kEndPadding = 8;
    static constexpr int kSearchWidth = 190;
    static constexpr int kBoardMenuMinWidth = 150;
    static constexpr int kBoardMenuMaxWidth = 240;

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
    // Fills the connections menu from the board (done when it opens).
    void fillConnectionsMenu();

private:
    void fillBoardMenu();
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
    bool m_filling = false;
    QStringList m_boardsKey;
};

} // namespace zembra
