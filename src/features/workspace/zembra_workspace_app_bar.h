#pragma once

#include "data/records/records.h"
#include "features/workspace/writing_mood_header_palette.h"
#include "l10n/icon_button.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
#include <QMenu>

namespace zembra {

class WritingMoodHeaderBackground;
class ZembraBrand;

struct ZembraWorkspaceAppBarInputs
{
    bool focusMode = false;
    QString title;
    std::optional<QString> projectTitle;
    bool projectOpen = false;
    // The selection is a text-bearing node (no folder) with a version to edit.
    bool selectionIsTextNode = false;
    bool currentVersionLocked = false;
    bool canGoToPreviousNode = false;
    bool canGoToNextNode = false;
    // Each callback left empty disables its control or menu entry (its
    // command is not there yet).
    std::function<void()> toggleFocusMode;
    std::function<void()> goToPreviousNode;
    std::function<void()> goToNextNode;
    std::function<void()> save;
    std::function<void()> showFindReplace;
    std::function<void()> showFullBookPreview;
    std::function<void()> exportMarkdown;
    std::function<void()> exportPlainText;
    // The whole book as ManuscriptExportFormat's value (docx, epub, pdf).
    std::function<void(int format)> exportPublication;
    std::function<void()> createProject;
    std::function<void()> openProject;
    std::function<void()> showDemoBooks;
    std::function<void()> importManuscript;
    std::function<void()> backupProject;
    std::function<void()> showBackupManager;
    std::function<void()> showTrash;
    std::function<void()> showWritingGoals;
    std::function<void()> showManuscriptCheck;
    std::function<void()> showAiSettings;
    std::function<void()> showAppearanceSettings;
    std::function<void()> showLanguageSettings;
    std::function<void()> showWhatsNew;
    WritingMood writingMood = WritingMood::neutral;
    std::function<void(WritingMood)> setWritingMood;
};

// The save button of both bar forms: a padlock while the version is locked,
// a floppy disk otherwise, enabled only for a text version of an open project.
class SaveButton : public IconButton
{
    Q_OBJECT

public:
    explicit SaveButton(QWidget *parent = nullptr);
    void setState(bool projectOpen, bool hasTextVersion, bool versionLocked, std::function<void()> save);
};

// The window's top bar. Normally it carries the brand, the book and project
// buttons, mood, search, preview, export, save and the project menu; in focus
// mode it shrinks to leaving focus, the section title, stepping between items
// and saving. It is stateless: each redraw passes fresh inputs and the buttons
// call back into the window. The writing mood picks its colours and backdrop.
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

    explicit ZembraWorkspaceAppBar(ZembraWorkspaceAppBarInputs inputs, QWidget *parent = nullptr);

    const ZembraWorkspaceAppBarInputs &inputs() const { return _inputs; }
    void refresh(ZembraWorkspaceAppBarInputs inputs);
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
    void applyColors();
    IconButton *iconButton(const QString &icon, const QString &englishTooltip, const QString &name);

    ZembraWorkspaceAppBarInputs _inputs;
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
    IconButton *_previous;
    IconButton *_next;
    SaveButton *_focusSave;
    QPointer<QMenu> _exportMenu;
    QPointer<QMenu> _projectMenu;
};

} // namespace zembra
