#pragma once

#include "data/records/records.h"
#include "features/editor/editor_text_metrics.h"
#include "features/workspace/component_placeholder.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace zembra {

class EditorTextModel;
class ProjectDatabase;

// The inputs of the editor mode's main pane, as the window gives them on
// every redraw. Optional actions are empty where their condition does not
// hold.
struct EditorPaneInputs
{
    std::shared_ptr<ProjectDatabase> database;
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
    std::function<void(int action)> applyTextFormat;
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
};

// The editor mode's main pane. Until the visual editor is in place it edits
// the section's title and stored text as plain text, bound both ways to the
// editing session's two text models.
class EditorPane : public InputsPlaceholder<EditorPaneInputs>
{
public:
    explicit EditorPane(EditorPaneInputs inputs, QWidget *parent = nullptr);
    void refresh(EditorPaneInputs inputs);

    QLineEdit *titleField() const { return _title; }
    QPlainTextEdit *bodyField() const { return _body; }

private:
    void bind();
    void pullFromModels();

    QLineEdit *_title;
    QPlainTextEdit *_body;
    QLabel *_status;
    EditorTextModel *_boundTitle = nullptr;
    EditorTextModel *_boundBody = nullptr;
    bool _pushing = false;
};

} // namespace zembra
