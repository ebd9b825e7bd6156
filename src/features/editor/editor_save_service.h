#pragma once

#include "data/text/manuscript_formatting.h"
#include "features/editor/editor_text_metrics.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace zembra {

class EditorController;
class ProjectDraftRepository;
class ProjectSessionController;

// heldBack: another program reading the book kept the save from its file;
// nothing was written, the draft stays unsaved and the editor saves it again
// shortly (EditorController::holdBackSave).
enum class EditorSaveStatus { unavailable, locked, alreadySaving, saved, superseded, failed, heldBack };

struct EditorSaveResult
{
    EditorSaveStatus status = EditorSaveStatus::unavailable;
    // Only with failed and heldBack: the error in the interface language's words (a book
    // whose file could not be written back says why).
    std::optional<UiText> error;
};

// Writes the editor's draft back to the selected section (title, current
// version content, writing activity; a section without versions gets its
// first one) and reloads the session afterwards.
//
// A save goes only to the project and node the draft was loaded from: the
// target is remembered at load time, and the editor is emptied together with
// a project switch, so a late automatic save cannot land in the wrong book.
class EditorSaveService : public QObject
{
    Q_OBJECT

public:
    EditorSaveService(ProjectSessionController &session, EditorController &editor, QObject *parent = nullptr);

    // Never raises: every error becomes a failed result.
    EditorSaveResult save();

    static EditorTextMetrics calculateMetrics(const QString &storedText)
    {
        return EditorTextMetrics::calculate(storedText);
    }

private:
    bool matchesSelection(const std::shared_ptr<ProjectDraftRepository> &project, qint64 nodeId,
                          std::optional<qint64> versionId) const;
    bool editorBelongsToSelection() const;
    void onEditorLoaded();
    void onProjectReplaced();
    // The editor's metrics of a stored text and the counts the store keeps
    // for it, both taken from one content text.
    struct Measured
    {
        EditorTextMetrics metrics;
        ContentTextCounts counts;
    };
    const Measured &measure(const QString &storedText);

    ProjectSessionController &_session;
    EditorController &_editor;
    // What the editor's text was loaded for.
    std::weak_ptr<ProjectDraftRepository> _loadedDatabase;
    std::optional<qint64> _loadedNodeId;
    // The counts of the text last measured, so that the persisted text is not
    // measured again on the next save.
    QString _measuredText;
    Measured _measured;
    bool _hasMeasured = false;
};

} // namespace zembra
