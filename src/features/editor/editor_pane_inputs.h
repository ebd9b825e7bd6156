#pragma once

#include "data/records/records.h"
#include "features/editor/editor_text_metrics.h"
#include "features/editor/rich/text_format_action.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class EditorTextModel;
class ProjectImagesRepository;
class VisualEditorHandle;

// The inputs of the editor mode's main pane, as the window gives them on
// every redraw. Optional actions are empty where their condition does not
// hold; the AI actions, the section check, the continuous editor, the
// collections and the idea map are left out of the toolbar without theirs.
struct EditorPaneInputs
{
    // Through it the window reaches the visual editor of the pane.
    VisualEditorHandle *visualEditorKey = nullptr;
    // The project's images, for the image blocks of the visual editor.
    std::shared_ptr<ProjectImagesRepository> images;
    EditorTextModel *titleController = nullptr;
    EditorTextModel *bodyController = nullptr;
    bool canEdit = false; // a node is selected and it is not a folder
    bool currentVersionLocked = false;
    bool saved = true;
    bool saving = false;
    EditorTextMetrics metrics;
    std::vector<NodeVersion> versions;
    std::vector<VersionComment> comments;
    std::optional<qint64> currentVersionId;
    bool focusMode = false;
    double lineHeight = 1.45;
    double paragraphSpacing = 8;
    double textScale = 1.0;
    bool canGoToPreviousNode = false;
    bool canGoToNextNode = false;
    std::function<void()> goToPreviousNode;
    std::function<void()> goToNextNode;
    std::function<void()> toggleFocusMode;
    std::function<void()> toggleInspector;
    std::function<void(double)> setLineHeight;
    std::function<void(double)> setParagraphSpacing;
    std::function<void(double)> setTextScale;
    std::function<void(TextFormatAction)> applyTextFormat;
    std::function<void()> insertProjectImage;
    std::function<void()> copyCurrentSectionAsText;
    std::function<void()> toggleCommentsVisible;
    std::function<void()> addVersionComment;
    std::function<void()> createVersionFromCurrent;
    std::function<void()> toggleVersionLock;
    std::function<void()> compareVersions;
    std::function<void()> reviseWithAi;
    std::function<void()> exportForAi;
    std::function<void()> importFromAi;
    std::function<void()> checkSection;
    std::function<void()> openContinuousEditor;
    std::function<void()> addToCollection;
    std::function<void()> togglePinned;
    std::function<void()> showOnIdeaMap;
    bool isPinnedNode = false;

    // Derived: the text may be changed.
    bool editable() const { return canEdit && !currentVersionLocked; }
    // The version of the list that is current, when there is one.
    std::optional<NodeVersion> currentVersion() const;
    int unresolvedComments() const;
};

} // namespace zembra
