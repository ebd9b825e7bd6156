#pragma once

#include "data/records/records.h"
#include "features/workspace/writing_mood_header_palette.h"
#include "l10n/icon_button.h"
#include "session/command_registry.h"
#include "ui_kit/command_bindings.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
#include <QMenu>

namespace zembra {

class WritingMoodHeaderBackground;
class ZembraBrand;

// What the bar shows; its controls run the window's registered commands.
struct ZembraWorkspaceAppBarInputs
{
    bool focusMode = false;
    QString title;
    std::optional<QString> projectTitle;
    // The writing mood can be picked only for an open project.
    bool projectOpen = false;
    // The save button's face: the selection is a text-bearing node (no
    // folder) with a version to edit, and whether that version is locked.
    bool selectionIsTextNode = false;
    bool currentVersionLocked = false;
    // The open book can only be read by this user: both bar forms say so
    // for as long as it is open.
    bool readOnly = false;
    WritingMood writingMood = WritingMood::neutral;
    std::function<void(WritingMood)> setWritingMood;
};

// The save button of both bar forms: a padlock while the version is locked,
// a floppy disk otherwise, with the folder's tooltip where there is no text.
// Whether it is enabled is the save command's state.
class SaveButton : public IconButton
{
    Q_OBJECT

public:
    explicit SaveButton(QWidget *parent = nullptr);
    void setFace(bool hasTextVersion, bool versionLocked);
};

// The window's top bar. Normally it carries the brand, the book and project
// buttons, mood, search, preview, export, save and the project menu; in focus
// mode it shrinks to leaving focus, the section title, stepping between items
// and saving. Each control and menu entry triggers its registered command's
// action and is enabled while that action is (a command nobody registered
// leaves it disabled); each redraw passes fresh display values. The writing
// mood picks its colours and backdrop.
class ZembraWorkspaceAppBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int height = 56;
    static constexpr int brandSize = 30;
    static constexpr int dividerHeight = 28;
    static constexpr double dividerOpacity = 0.35;
    static constexpr int trailingGap = 8;
    static constexpr int menuIconSize = 20;
    static constexpr int menuEntryInset = 12;

    using MoodPicker = std::function<std::optional<WritingMood>(QWidget *parent, WritingMood current)>;

    ZembraWorkspaceAppBar(const CommandRegistry &commands, ZembraWorkspaceAppBarInputs inputs,
                          QWidget *parent = nullptr);

    const ZembraWorkspaceAppBarInputs &inputs() const { return _inputs; }
    void refresh(ZembraWorkspaceAppBarInputs inputs);
    // Refreshes only when the bar would show the inputs otherwise than the
    // last, or a menu kept open through a refresh is still the old one;
    // answers whether it refreshed.
    bool refreshIfChanged(ZembraWorkspaceAppBarInputs inputs);
    void setInputs(ZembraWorkspaceAppBarInputs inputs) { refresh(std::move(inputs)); }
    // The picker the mood button opens (the real dialog unless replaced).
    void setMoodPicker(MoodPicker picker) { _moodPicker = std::move(picker); }
    void showWritingMoodPicker();

    const WritingMoodHeaderPalette &palette() const { return _palette; }
    // The menus as they are now (rebuilt with every refresh).
    QMenu *exportMenu() const { return _exportMenu; }
    QMenu *projectMenu() const { return _projectMenu; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void rebuildMenus();
    // Takes each control's and menu entry's enabled state (and its action,
    // once registered) from the commands.
    void applyCommands();
    QAction *commandAction(const char *id) const;
    // An entry labelled with the English text, translated in the interface
    // language in force and again after every change of it.
    QAction *addEntry(QMenu *menu, const char *english, const char *commandId, const QString &name);
    void applyColors();
    IconButton *iconButton(const QString &icon, const QString &englishTooltip, const QString &name);

    QPointer<const CommandRegistry> _commands;
    ZembraWorkspaceAppBarInputs _inputs;
    CommandBindings _bindings;
    WritingMoodHeaderPalette _palette;
    MoodPicker _moodPicker;
    WritingMoodHeaderBackground *_background;
    QWidget *_workspaceBar;
    QWidget *_focusBar;
    ZembraBrand *_brand;
    IconButton *_newBook;
    IconButton *_openBook;
    QWidget *_divider;
    IconButton *_mood;
    IconButton *_findReplace;
    IconButton *_preview;
    IconButton *_export;
    SaveButton *_save;
    IconButton *_projectMenuButton;
    IconButton *_exitFocus;
    QLabel *_focusTitle;
    QLabel *_readOnly;
    QLabel *_focusReadOnly;
    IconButton *_previous;
    IconButton *_next;
    SaveButton *_focusSave;
    QPointer<QMenu> _exportMenu;
    QPointer<QMenu> _projectMenu;
    // A menu was open at the last refresh and kept its entries.
    bool _menuKept = false;
};

} // namespace zembra
