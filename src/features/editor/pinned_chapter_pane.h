#pragma once

#include "data/records/records.h"
#include "features/editor/autosave_timer.h"
#include "features/editor/editor_pane_inputs.h"
#include "session/workspace_save_handle.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace zembra {

class EditorController;
class FormattingToolbar;
class IconButton;
class ManuscriptVisualEditor;
class ProjectFileRepository;
class WorkspaceErrorState;
enum class TextFormatAction;

// What the pinned pane asks of the window around it.
class PinnedChapterPaneActions
{
public:
    virtual ~PinnedChapterPaneActions() = default;
    // The window saves the pane first and hides it when that succeeded.
    virtual void close() {}
    // After each save: the window reloads the titles of the tree.
    virtual void saved() {}
    // The autosave timer; a Qt timer when none (tests fire their own).
    virtual std::unique_ptr<AutosaveTimer> makeAutosaveTimer() { return nullptr; }
};

struct PinnedChapterPaneInputs
{
    // The open project; the pane reads and writes the pinned node itself.
    std::shared_ptr<ProjectFileRepository> database;
    qint64 nodeId = 0;
    double lineHeight = 1.45;
    double paragraphSpacing = 8;
    double textScale = 1.0;
    PinnedChapterPaneActions *actions = nullptr;
    // The window reaches the pane's save through this handle.
    WorkspaceSaveHandle *key = nullptr;
    // A new value reads the node again (the book was restored or replaced,
    // another editor wrote the node).
    int reloadSerial = 0;
};

// A second section kept open beside the editor: it loads the pinned node
// straight from the project, edits it in its own session and saves it by
// itself 800 ms after the last change, without going through the session.
class PinnedChapterPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds autosaveDelay{800};
    static constexpr int toolbarIconSize = 19;

    explicit PinnedChapterPane(PinnedChapterPaneInputs inputs, QWidget *parent = nullptr);
    ~PinnedChapterPane() override;

    // As narrow as the pane goes with its toolbar whole; the workspace lets
    // it float over the editor rather than dock it narrower.
    QSize minimumSizeHint() const override;

    // A new project or node loads again; the rest only restyles.
    void setInputs(PinnedChapterPaneInputs inputs);
    const PinnedChapterPaneInputs &inputs() const { return _inputs; }

    // True when nothing needed saving or the save succeeded.
    QCoro::Task<bool> saveIfNeeded();
    // The same, finished when it returns (the project answers at once).
    bool saveNow();

    EditorController &editor() { return *_editor; }
    const std::optional<BookNode> &node() const { return _node; }
    const std::optional<NodeVersion> &version() const { return _version; }
    const QString &errorMessage() const { return _errorMessage; }
    QLineEdit *titleField() const { return _title; }
    ManuscriptVisualEditor *bodyField() const { return _body; }

private:
    void load();
    bool performSave();
    void applyFormat(TextFormatAction action);
    void redraw();
    bool locked() const { return _version && _version->locked; }

    PinnedChapterPaneInputs _inputs;
    std::unique_ptr<EditorController> _editor;
    std::optional<BookNode> _node;
    std::optional<NodeVersion> _version;
    QString _errorMessage;

    QWidget *_content = nullptr;
    QPointer<WorkspaceErrorState> _errorState;
    IconButton *_save = nullptr;
    QLineEdit *_title = nullptr;
    FormattingToolbar *_toolbar = nullptr;
    QLabel *_error = nullptr;
    ManuscriptVisualEditor *_body = nullptr;
    QLabel *_status = nullptr;
    bool _pushingTitle = false;
    FormattingOnlyActions _formatOnly{[this](TextFormatAction action) { applyFormat(action); }};
};

} // namespace zembra
