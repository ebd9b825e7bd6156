#pragma once

#include "data/records/records.h"
#include "features/editor/editor_text_metrics.h"
#include "features/editor/rich/text_format_action.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class CommandRegistry;
class EditorTextModel;
class ProjectImagesRepository;
class VisualEditorHandle;

// The ids of the editor mode's own commands, which its pane's buttons are
// bound to beside the window's (command_ids).
namespace editor_pane_commands {
// The pane's focus mode button: enabled only for a section, where the
// window's toggle is enabled for any open project.
inline constexpr const char *enterFocusMode = "enterFocusModeFromEditor";
inline constexpr const char *toggleInspector = "toggleInspector";
inline constexpr const char *toggleComments = "toggleSectionComments";
inline constexpr const char *togglePinned = "togglePinnedSection";
inline constexpr const char *showOnIdeaMap = "showSectionOnIdeaMap";
inline constexpr const char *openContinuousEditor = "editSectionWithChildren";
inline constexpr const char *addToCollection = "addSectionToCollection";
} // namespace editor_pane_commands

// What the controls of an editor's toolbars do beyond the registered
// commands: the formatting and the display values go to the editor. The
// editor mode answers for its pane; a companion editor offers formatting
// only.
class EditorPaneActions
{
public:
    virtual ~EditorPaneActions() = default;

    virtual void applyTextFormat(TextFormatAction action) { Q_UNUSED(action) }
    virtual void setLineHeight(double value) { Q_UNUSED(value) }
    virtual void setParagraphSpacing(double value) { Q_UNUSED(value) }
    virtual void setTextScale(double value) { Q_UNUSED(value) }
};

// The bar of a companion editor (the pinned section, the continuous editor):
// formatting only, which the companion applies to its own text.
class FormattingOnlyActions final : public EditorPaneActions
{
public:
    explicit FormattingOnlyActions(std::function<void(TextFormatAction)> apply)
        : _apply(std::move(apply))
    {
    }
    void applyTextFormat(TextFormatAction action) override
    {
        if (_apply)
            _apply(action);
    }

private:
    std::function<void(TextFormatAction)> _apply;
};

// What the editor mode's main pane shows. Its buttons are bound to the
// registered commands, whose owners keep them enabled, shown and checked;
// the other controls act through the actions.
struct EditorPaneInputs
{
    EditorPaneActions *actions = nullptr;
    // A companion's bar has none: it offers formatting only.
    const CommandRegistry *commands = nullptr;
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

    // Derived: the text may be changed.
    bool editable() const { return canEdit && !currentVersionLocked; }
    // The version of the list that is current, when there is one.
    std::optional<NodeVersion> currentVersion() const;
    int unresolvedComments() const;
};

} // namespace zembra
