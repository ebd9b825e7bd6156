#pragma once

#include "data/records/records.h"
#include "features/workspace/component_placeholder.h"

#include <functional>
#include <optional>

class QLabel;

namespace zembra {

struct ZembraWorkspaceAppBarInputs
{
    bool focusMode = false;
    QString title;
    std::optional<QString> projectTitle;
    bool projectOpen = false;
    bool selectionIsTextNode = false;
    bool currentVersionLocked = false;
    bool canGoToPreviousNode = false;
    bool canGoToNextNode = false;
    std::function<void()> toggleFocusMode;
    std::function<void()> goToPreviousNode;
    std::function<void()> goToNextNode;
    std::function<void()> save;
    std::function<void()> showFindReplace;
    std::function<void()> showFullBookPreview;
    std::function<void()> exportMarkdown;
    std::function<void()> exportPlainText;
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

class IconButton;

// The window's top bar. Until its own work is in place it shows the title
// with the previous, next, save and focus buttons.
class ZembraWorkspaceAppBar : public InputsPlaceholder<ZembraWorkspaceAppBarInputs>
{
public:
    static constexpr int height = 56;

    explicit ZembraWorkspaceAppBar(ZembraWorkspaceAppBarInputs inputs, QWidget *parent = nullptr);
    void refresh(ZembraWorkspaceAppBarInputs inputs);

private:
    void update();

    QLabel *_title;
    IconButton *_previous;
    IconButton *_next;
    IconButton *_save;
    IconButton *_focus;
};

} // namespace zembra
