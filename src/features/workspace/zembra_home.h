#pragma once

#include "features/workspace/workspace_window_state.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <bit>
#include <memory>
#include <optional>

class QCloseEvent;

class QShortcut;
class QStackedLayout;
class QVBoxLayout;

namespace zembra {

class AppUpdateBanner;
class EditorInspector;
class EditorModeController;
class EditorPane;
class HomeDefaultPrompts;
class HomeLibraryActions;
class LibraryPane;
class MessageBar;
class PinnedChapterPane;
class ZembraLoader;
class ZembraWorkspaceAppBar;
class ZembraWorkspaceBody;

// The workspace window's content: the loader while the library loads, then
// the app bar, the update banner and the workspace body, with the message
// bar over them. The editor mode's controller makes and draws the editor,
// the inspector and the pinned section; the window places them and draws
// the rest from its state after the changes each part shows.
class ZembraHome : public QWidget
{
    Q_OBJECT

public:
    // prompts: where the window's questions go; real dialogs when none.
    ZembraHome(ZembraHomeInputs inputs, ZembraHomeEnvironment environment, QWidget *parent = nullptr);
    ~ZembraHome() override;

    WorkspaceWindowState &state() { return *_state; }
    void updateInputs(ZembraHomeInputs inputs);

    MessageBar *messageBar() const { return _messageBar; }
    ZembraWorkspaceBody *body() const { return _body; }
    EditorPane *editorPane() const { return _editorPane; }
    LibraryPane *libraryPane() const { return _libraryPane; }
    EditorInspector *inspector() const { return _inspector; }
    ZembraWorkspaceAppBar *appBar() const { return _appBar; }
    bool showsLoader() const;

    // The parts of the window that draw on their own.
    enum RefreshPart {
        appBarPart = 1,
        menusPart = 2,
        bannerPart = 4,
        editorPart = 8,
        libraryPart = 16,
        pinnedPart = 32,
        bodyPart = 64,
        allParts = 127,
    };
    static constexpr int partCount = 7;
    // How often the part was drawn (tests count the redraws a change
    // causes); a part asked to draw what it shows already is not counted.
    int redrawCount(RefreshPart part) const { return _redraws[std::size_t(std::countr_zero(unsigned(part)))]; }
    // Quits the application once a section is shown ready to type (the
    // start-up timing script measures the whole process up to that moment).
    void setQuitWhenSectionShown(bool quit) { _quitWhenSectionShown = quit; }

signals:
    // The first frame with a section in the editor, ready to type.
    void sectionShown();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The user closes the window: true when the close was taken over (the
    // question about unsaved words runs, the window stays).
    bool closeAsked(QCloseEvent *event);
    static QCoro::Task<> askBeforeQuit(QPointer<ZembraHome> home);

private:
    void connectSession();
    void queueRefresh(int parts);
    void refreshNow(int parts);
    // Each answers whether it drew (it skips what it shows already).
    bool refreshAppBar();
    bool refreshMenus();
    void refreshBanner();
    void refreshBody();
    bool refreshLibraryPane();
    void checkSectionShown();
    void focusSectionText();
    // Where the keys go when the widget holding them goes: the section's
    // text when the editor shows one, else the tree when it shows.
    QWidget *keyboardHeir() const;

    std::unique_ptr<HomeDefaultPrompts> _defaultPrompts;
    std::unique_ptr<HomeLibraryActions> _libraryActions;
    // The window's own shortcuts, off while the host's menu bar carries them.
    QList<QShortcut *> _menuShortcuts;
    WorkspaceWindowState *_state;
    QStackedLayout *_pages;
    ZembraLoader *_loader;
    QWidget *_workspacePage;
    QVBoxLayout *_column;
    ZembraWorkspaceAppBar *_appBar;
    QPointer<AppUpdateBanner> _banner;
    ZembraWorkspaceBody *_body;
    EditorModeController *_editorMode;
    EditorPane *_editorPane;
    EditorInspector *_inspector;
    LibraryPane *_libraryPane;
    QPointer<PinnedChapterPane> _pinnedPane;
    MessageBar *_messageBar;
    int _queuedParts = 0;
    std::array<int, partCount> _redraws{};
    // The kind of the selected node the body was drawn for.
    std::optional<BookNodeType> _bodyNodeType;
    bool _firstFrameDone = false;
    bool _quitWhenSectionShown = false;
    // The window this one fills, whose close by the user asks first.
    QPointer<QWidget> _topWindow;
    // A quit is under way: the windows close without asking.
    bool _quitting = false;
    // The question about unsaved words is open.
    bool _asking = false;
    // The close's saves run (and may wait for a reader, the window answering).
    bool _flushingToClose = false;
    bool _sectionShownReported = false;
    // The selected section's text takes the keyboard after the next redraw.
    bool _focusTextWhenShown = false;
};

} // namespace zembra
