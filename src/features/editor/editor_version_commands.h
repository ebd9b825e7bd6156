#pragma once

#include "data/records/records.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace zembra {

class ProjectSessionController;

enum class VersionCommandStatus {
    completed,
    unchanged,
    unavailable,
    lastVersion,  // a section keeps at least one version
    saveFailed,   // the save-first step did not leave the editor saved
    backupFailed, // no backup was made before a delete
    stale,        // the project, section or version changed while a step was awaited
    failed,       // the session or the store raised an error
};

// The outcome of a version command, with the selected section's current
// version as the session holds it afterwards (where the command got that far).
struct VersionCommandResult
{
    VersionCommandStatus status = VersionCommandStatus::unavailable;
    std::optional<NodeVersion> version;
    std::optional<QString> error; // only with failed
};

// What the user does with the versions of the selected section, through the
// project session. Operations that await a step of the caller (a
// confirmation, a save, a backup) are coroutines; after the step they check
// that the same project, section and version are still selected and answer
// stale otherwise. Errors never reach the caller: they become failed.
class EditorVersionCommands
{
public:
    using Step = std::function<QCoro::Task<bool>()>;

    explicit EditorVersionCommands(ProjectSessionController &session);

    QCoro::Task<VersionCommandResult> selectVersion(NodeVersion version, Step confirmLeave);
    VersionCommandResult renameVersion(const NodeVersion &version, const QString &label);
    VersionCommandResult duplicateVersion(const NodeVersion &version);
    QCoro::Task<VersionCommandResult> deleteVersion(NodeVersion version, Step backup);
    QCoro::Task<VersionCommandResult> toggleVersionLock(NodeVersion version, bool editorSaved, Step saveFirst);
    QCoro::Task<VersionCommandResult> createFromCurrent(QString editorText, Step saveFirst);
    VersionCommandResult createFromComparison(const NodeVersion &version);
    VersionCommandResult createFromAi(const QString &changeNote, const QString &content);

private:
    VersionCommandResult completed() const;
    VersionCommandResult result(VersionCommandStatus status, bool withVersion = false) const;
    bool holdsVersion(qint64 versionId) const;

    ProjectSessionController &_session;
};

// The 1-based place of a version in the order of creation (then id), or 0
// when the id is none or not in the list.
int versionPosition(const std::vector<NodeVersion> &versions, std::optional<qint64> versionId);
// "2 / 5" for the second of five versions.
QString versionPositionLabel(const std::vector<NodeVersion> &versions, const NodeVersion &version);

} // namespace zembra
