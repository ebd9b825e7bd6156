#pragma once

#include "data/text/manuscript_formatting.h"
#include "features/editor/editor_text_metrics.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace zembra {

class EditorController;
class ProjectDatabase;
class ProjectSessionController;

enum class EditorSaveStatus { unavailable, locked, alreadySaving, saved, superseded, failed };

struct EditorSaveResult
{
    EditorSaveStatus status = EditorSaveStatus::unavailable;
    std::optional<QString> error; // only with failed
};

// Saves the main editor's draft into the section selected in the project
// session: the content of its current version (a first "Draft 1" when it has
// none), the title and the writing activity; then reloads the session.
//
// The editor's text belongs to the project and node that were selected when
// it was last loaded. The service remembers that target and refuses to write
// the draft anywhere else, and it clears the editor in the same step as the
// session's project is replaced, so that an automatic save can never put one
// project's text into another project's node.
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
    bool matchesSelection(const std::shared_ptr<ProjectDatabase> &database, qint64 nodeId,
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
    std::weak_ptr<ProjectDatabase> _loadedDatabase;
    std::optional<qint64> _loadedNodeId;
    // The counts of the text last measured, so that the persisted text is not
    // measured again on the next save.
    QString _measuredText;
    Measured _measured;
    bool _hasMeasured = false;
};

} // namespace zembra
