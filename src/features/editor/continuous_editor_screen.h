#pragma once

#include "data/records/records.h"
#include "features/editor/autosave_timer.h"
#include "features/editor/editor_pane_inputs.h"
#include "features/editor/editor_text_metrics.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zembra {

class ContinuousSectionBlock;
class EditorController;
class EditorTextZoomControl;
class FormattingToolbar;
class IconButton;
class ManuscriptVisualEditor;
class ProjectFileRepository;
enum class TextFormatAction;

struct ContinuousEditorScreenInputs
{
    std::shared_ptr<ProjectFileRepository> database;
    // The project's node list as the window holds it.
    std::vector<BookNode> nodes;
    qint64 rootNodeId = 0;
    double lineHeight = 1.45;
    double paragraphSpacing = 8;
    double textScale = 1.0;
    // Stores a new text scale as the user's preference.
    std::function<void(double)> onTextScaleChanged;
    // A transient message of the window (already composed, translated here).
    std::function<void(const QString &)> showMessage;
    // The sections' autosave timers; Qt timers when none.
    std::function<std::unique_ptr<AutosaveTimer>()> makeAutosaveTimer;
};

// One section of the continuous editor: its node, its current version and
// its own editing session, which saves by itself 900 ms after the last change.
struct ContinuousSection
{
    BookNode node;
    int depth = 0;
    std::optional<NodeVersion> version;
    std::unique_ptr<EditorController> editor;
    std::optional<QString> saveError;
    // The counts of the content, taken again when a save starts or ends.
    EditorTextMetrics metrics;
    QPointer<ContinuousSectionBlock> block;

    bool locked() const { return version && version->locked; }
};

// A whole part of the book as one long page: every section of the subtree in
// reading order, each with its title field and visual editor. The pages's
// frames are made at once; a section's editor is built only when it scrolls
// near the view, so a long part opens as fast as a short one. Closing saves
// every section first and stays open when a save fails; the dialog's result
// is 1 when any section was saved.
class ContinuousEditorScreen : public QDialog
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds autosaveDelay{900};
    static constexpr int narrowWidth = 620;
    static constexpr int titleInToolbarWidth = 900;
    static constexpr int maxActiveTitleWidth = 220;
    static constexpr int toolbarHeight = 48;
    static constexpr int trailingSpace = 120;

    explicit ContinuousEditorScreen(ContinuousEditorScreenInputs inputs, QWidget *parent = nullptr);
    ~ContinuousEditorScreen() override;

    // Saves every unsaved section in reading order; true when all succeeded.
    bool saveAll();
    bool saveSection(ContinuousSection &section);
    // A section's height changed: the scrolling column takes its new length
    // on the next turn, a shorter one too.
    void refitColumn();
    // The close button: saves everything, then closes with `changed()`.
    void requestClose();
    // Reads the sections again, from the given project (after the book was
    // restored or replaced); unsaved drafts are dropped, so save first.
    void reload(std::shared_ptr<ProjectFileRepository> database, std::vector<BookNode> nodes);
    void setTextScale(double value);
    void applyFormat(TextFormatAction action);

    bool changed() const { return _changed; }
    bool closing() const { return _closing; }
    std::optional<qint64> activeNodeId() const { return _activeNodeId; }
    const std::optional<QString> &loadError() const { return _loadError; }
    double textScale() const { return _textScale; }
    std::size_t sectionCount() const { return _sections.size(); }
    ContinuousSection &section(std::size_t index) { return *_sections[index]; }
    ContinuousSection *sectionOf(qint64 nodeId);
    // How many sections have their editor built.
    int builtSectionCount() const;
    // Builds the editors of the sections near the view.
    void buildVisibleSections();
    EditorTextMetrics totals() const;
    QScrollArea *scrollArea() const { return _scroll; }
    const std::shared_ptr<ProjectFileRepository> &database() const { return _inputs.database; }

    void setActive(ContinuousSection &section);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void disposeSections();
    bool performSectionSave(ContinuousSection &section);
    void onSectionChanged(ContinuousSection &section);
    void redrawBar();
    void showBody();

    ContinuousEditorScreenInputs _inputs;
    std::vector<std::unique_ptr<ContinuousSection>> _sections;
    std::optional<qint64> _activeNodeId;
    std::optional<QString> _loadError;
    double _textScale;
    bool _closing = false;
    bool _canPop = false;
    bool _changed = false;

    IconButton *_close = nullptr;
    QLabel *_totals = nullptr;
    IconButton *_saveAll = nullptr;
    FormattingToolbar *_toolbar = nullptr;
    QLabel *_activeTitle = nullptr;
    EditorTextZoomControl *_zoom = nullptr;
    QWidget *_toolbarRow = nullptr;
    QStackedWidget *_body = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_column = nullptr;
    QVBoxLayout *_columnLayout = nullptr;
    QWidget *_placeholder = nullptr;
    FormattingOnlyActions _formatOnly{[this](TextFormatAction action) { applyFormat(action); }};
};

// One section on the page: its frame is made at once, sized by a guess from
// its text; its header and visual editor are made by build().
class ContinuousSectionBlock : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 940;
    static constexpr int sideMargin = 28;
    static constexpr int minEditorHeight = 170;

    ContinuousSectionBlock(ContinuousEditorScreen &screen, ContinuousSection &section, QWidget *parent);

    bool isBuilt() const { return _built; }
    void build();
    // Draws the counts, the save state, the error line and the active frame.
    void redraw(bool active, double textScale, double lineHeight, double paragraphSpacing);
    QLineEdit *titleField() const { return _title; }
    ManuscriptVisualEditor *editorField() const { return _editor; }
    IconButton *saveButton() const { return _save; }
    QLabel *errorLine() const { return _error; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void estimateHeight();
    void fitEditor();

    ContinuousEditorScreen &_screen;
    ContinuousSection &_section;
    bool _built = false;
    bool _pushingTitle = false;
    QWidget *_inner = nullptr;
    QLabel *_icon = nullptr;
    QLineEdit *_title = nullptr;
    QLabel *_words = nullptr;
    QLabel *_minutes = nullptr;
    QLabel *_lock = nullptr;
    IconButton *_save = nullptr;
    QLabel *_error = nullptr;
    ManuscriptVisualEditor *_editor = nullptr;
};

} // namespace zembra
