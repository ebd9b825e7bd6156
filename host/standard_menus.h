#pragma once

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

namespace zembra {

class MainWindow;

// The host's own menus in the main window's menu bar: the application menu,
// Edit, View and Window at once, the File menu and the Settings item once the
// program finishes launching. Edit items act on the focused widget (see
// edit_responder); File items and Settings carry a command for the App, which
// they hand out through commandChosen.
class StandardMenus : public QObject
{
    Q_OBJECT
public:
    // Builds the application, Edit, View and Window menus in the window's menu bar.
    explicit StandardMenus(MainWindow *window, QObject *parent = nullptr);
    ~StandardMenus() override;

    // Adds the File menu directly after the application menu (unless the bar
    // has one already) and finds or adds the Settings item at the third place
    // of the application menu.
    void addFileMenuAndSettings();

    // The App's menu state: Save follows canSave, the export items projectOpen.
    void setDocumentState(bool projectOpen, bool canSave);
    // Enables each Edit item when the focused widget could perform it.
    void updateEditItems();
    // Brings the Edit items up to date now if the focus moved since they
    // were last: before a key is matched against their shortcuts, when the
    // update a focus move queues may not have run yet.
    void updateEditItemsIfFocusMoved();

    // What the About box says: the product with its version and build.
    static QString aboutText();

    // The item of a command ("save", "exportPdf", "preferences", …) or null.
    QAction *menuItem(const QString &command) const { return m_itemsByCommand.value(command); }
    QMenu *applicationMenu() const { return m_applicationMenu; }
    // The host's own items an App menu bar may carry, by role.
    const QHash<QString, QAction *> &platformItems() const { return m_platformItems; }

signals:
    // A File item or Settings was chosen.
    void commandChosen(const QString &command);

private:
    void buildApplicationMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildWindowMenu();
    void addEditItem(QMenu *menu, const QString &title, const QKeySequence &key, const QString &action);
    QAction *commandItem(const QString &title, const QKeySequence &key, const QString &command);
    void addSettingsItem();
    void choosePreferences();

    QPointer<MainWindow> m_window;
    QPointer<QMenu> m_applicationMenu;
    QHash<QString, QAction *> m_itemsByCommand;
    QHash<QString, QAction *> m_platformItems;
    QList<QPair<QPointer<QAction>, QString>> m_editItems;
    // The widget the Edit items were last enabled for; empty once destroyed.
    QPointer<QWidget> m_responderSeen;
    // The App has sent its menu state: its workspace runs menu commands.
    bool m_appTakesCommands = false;
};

} // namespace zembra
