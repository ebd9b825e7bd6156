/*
 * Runs the commands on a section's versions against the session and answers each with a status
 * instead of an exception. The commands share a pattern: refuse when no section is selected, do
 * the work inside a try block, then report the session's current version. Those that wait for a
 * step, such as a save, a backup or a question, remember the selection first and compare it
 * afterwards, because the user may have moved on meanwhile; a mismatch ends as stale with nothing
 * changed by the command. The functions at the end number versions by age for display.
 */
#include "features/editor/editor_version_commands.h"

#include "data/util/ecma_whitespace.h"
#include "data/store/repositories/project_version_repository.h"
#include "l10n/error_words.h"
#include "l10n/number_text.h"
#include "session/project_session_controller.h"

#include <algorithm>

namespace zembra {

namespace {

// What a command remembers before it waits, to see afterwards whether the
// same project and section are still selected.
struct Selection
{
    // The shared pointer keeps the repository object alive across the wait, even if the session
    // lets go of it.
    std::shared_ptr<ProjectVersionRepository> project;
    std::optional<qint64> nodeId;

    static Selection of(const ProjectSessionController &session)
    {
        return {session.repository<ProjectVersionRepository>(), session.selectedNodeId()};
    }
    bool holds(const ProjectSessionController &session) const
    {
        return session.isCurrentProject(project) && session.selectedNodeId() == nodeId;
    }
};

// Called from catch blocks only, while the exception is still being handled, so that
// currentErrorWords() can describe it.
VersionCommandResult failure()
{
    return {VersionCommandStatus::failed, std::nullopt, currentErrorWords().translated()};
}

} // namespace

EditorVersionCommands::EditorVersionCommands(ProjectSessionController &session)
    : _session(session)
{
}

// The version attached is the session's current one at the time of the call, not the one the
// command was given; a command must therefore make its change before asking for the result.
VersionCommandResult EditorVersionCommands::result(VersionCommandStatus status, bool withVersion) const
{
    return {status, withVersion ? _session.currentVersion() : std::nullopt, std::nullopt};
}

VersionCommandResult EditorVersionCommands::completed() const
{
    return result(VersionCommandStatus::completed, true);
}

// Looks in the session's present list by id, since the NodeVersion a command holds is a copy that
// may have outlived its entry.
bool EditorVersionCommands::holdsVersion(qint64 versionId) const
{
    const auto &versions = _session.versions();
    return std::any_of(versions.begin(), versions.end(),
                       [&](const NodeVersion &version) { return version.id == versionId; });
}

// The parameters are taken by value because the coroutine still needs them after it has been
// suspended. The cheap refusals come first, so the user is not asked about unsaved text when there
// is nothing to switch to.
QCoro::Task<VersionCommandResult> EditorVersionCommands::selectVersion(NodeVersion version, Step confirmLeave)
{
    if (!_session.selectedNodeId())
        co_return result(VersionCommandStatus::unavailable);
    if (_session.currentVersionId() == version.id)
        co_return result(VersionCommandStatus::unchanged, true);
    if (!holdsVersion(version.id))
        co_return result(VersionCommandStatus::stale);
    const Selection before = Selection::of(_session);
    try {
        // Starts as a refusal: without a confirmLeave step the selection stays as it is. An
        // exception from the step is caught below and reported as failed.
        bool mayLeave = false;
        if (confirmLeave)
            mayLeave = co_await confirmLeave();
        if (!mayLeave)
            co_return result(VersionCommandStatus::unchanged);
        // Checked again after the wait, as the section may have changed or the version may have
        // been deleted while the question was open.
        if (!before.holds(_session) || !holdsVersion(version.id))
            co_return result(VersionCommandStatus::stale);
        _session.selectVersion(version.id);
    } catch (...) {
        co_return failure();
    }
    co_return completed();
}

VersionCommandResult EditorVersionCommands::renameVersion(const NodeVersion &version, const QString &label)
{
    if (!_session.selectedNodeId())
        return result(VersionCommandStatus::unavailable);
    const QString trimmed = ecma::trim(label);
    if (trimmed.isEmpty())
        return result(VersionCommandStatus::unavailable);
    // The trimmed label is compared, so adding only outer spaces to "Draft" counts as unchanged
    // and writes nothing.
    if (trimmed == version.label)
        return result(VersionCommandStatus::unchanged, true);
    try {
        _session.renameVersion(trimmed, version.id);
    } catch (...) {
        return failure();
    }
    return completed();
}

VersionCommandResult EditorVersionCommands::duplicateVersion(const NodeVersion &version)
{
    if (!_session.selectedNodeId())
        return result(VersionCommandStatus::unavailable);
    try {
        _session.duplicateVersion(version.id);
    } catch (...) {
        return failure();
    }
    return completed();
}

QCoro::Task<VersionCommandResult> EditorVersionCommands::deleteVersion(NodeVersion version, Step backup)
{
    if (!_session.selectedNodeId())
        co_return result(VersionCommandStatus::unavailable);
    // Tested before the backup, so that no backup is made in vain.
    if (_session.versions().size() <= 1)
        co_return result(VersionCommandStatus::lastVersion);
    const Selection before = Selection::of(_session);
    try {
        bool backedUp = false;
        if (backup)
            backedUp = co_await backup();
        // A missing backup step counts as a failed one, so nothing is deleted without a backup
        // reported as made.
        if (!backedUp)
            co_return result(VersionCommandStatus::backupFailed);
        if (!before.holds(_session) || !holdsVersion(version.id))
            co_return result(VersionCommandStatus::stale);
        // The count was tested before the wait, so the session has the last word; its refusal is
        // reported like that earlier test.
        if (!_session.deleteVersion(version.id))
            co_return result(VersionCommandStatus::lastVersion);
    } catch (...) {
        co_return failure();
    }
    co_return completed();
}

QCoro::Task<VersionCommandResult> EditorVersionCommands::toggleVersionLock(NodeVersion version, bool editorSaved,
                                                                           Step saveFirst)
{
    if (!_session.selectedNodeId())
        co_return result(VersionCommandStatus::unavailable);
    const Selection before = Selection::of(_session);
    try {
        // Locking the version being edited keeps the editor's text only when
        // it is saved first; unlocking, or locking another version, never saves.
        const bool lockingCurrent = version.id == _session.currentVersionId() && !version.locked;
        if (lockingCurrent && !editorSaved) {
            bool saved = false;
            if (saveFirst)
                saved = co_await saveFirst();
            if (!saved)
                co_return result(VersionCommandStatus::saveFailed);
            if (!before.holds(_session) || !holdsVersion(version.id))
                co_return result(VersionCommandStatus::stale);
        }
        // The new state is the opposite of the flag in the version passed in, which is not read
        // again after the save.
        _session.setVersionLocked(!version.locked, version.id);
    } catch (...) {
        co_return failure();
    }
    co_return completed();
}

// editorText is the caller's copy from before the save, so typing during the wait does not alter
// what the new version receives.
QCoro::Task<VersionCommandResult> EditorVersionCommands::createFromCurrent(QString editorText, Step saveFirst)
{
    if (!_session.selectedNodeId())
        co_return result(VersionCommandStatus::unavailable);
    const Selection before = Selection::of(_session);
    try {
        bool saved = false;
        if (saveFirst)
            saved = co_await saveFirst();
        if (!saved)
            co_return result(VersionCommandStatus::saveFailed);
        // The text belongs to the section that was selected when it was taken.
        if (!before.holds(_session))
            co_return result(VersionCommandStatus::stale);
        _session.createVersionFromContent(QStringLiteral("Created from current editor content"), editorText,
                                          QStringLiteral("Draft"));
    } catch (...) {
        co_return failure();
    }
    co_return completed();
}

// Takes label and content from the version passed in, not from the editor. For a version labelled
// "Draft" the first argument reads "Created from Draft in compare view".
VersionCommandResult EditorVersionCommands::createFromComparison(const NodeVersion &version)
{
    if (!_session.selectedNodeId())
        return result(VersionCommandStatus::unavailable);
    try {
        _session.createVersionFromContent(QStringLiteral("Created from ") + version.label
                                              + QStringLiteral(" in compare view"),
                                          version.content, QStringLiteral("Comparison"));
    } catch (...) {
        return failure();
    }
    return completed();
}

VersionCommandResult EditorVersionCommands::createFromAi(const QString &changeNote, const QString &content)
{
    // Content of nothing but white space is refused before the session is touched, so no empty
    // version is created.
    if (!_session.selectedNodeId() || ecma::isBlank(content))
        return result(VersionCommandStatus::unavailable);
    try {
        _session.createVersionFromContent(changeNote, content, QStringLiteral("AI"), VersionSource::ai);
    } catch (...) {
        return failure();
    }
    return completed();
}

// Counts from 1 for the oldest version; 0 means no id was given or the id is not in the list. The
// list itself keeps its order, as only pointers to its entries are sorted.
int versionPosition(const std::vector<NodeVersion> &versions, std::optional<qint64> versionId)
{
    if (!versionId)
        return 0;
    std::vector<const NodeVersion *> ordered;
    ordered.reserve(versions.size());
    for (const NodeVersion &version : versions)
        ordered.push_back(&version);
    std::stable_sort(ordered.begin(), ordered.end(), [](const NodeVersion *a, const NodeVersion *b) {
        // The id settles equal times. If version 3 is the oldest and versions 7 and 5 share a
        // later time, the order is 3, 5, 7 and version 7 has position 3.
        return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->id < b->id;
    });
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i]->id == *versionId)
            return int(i) + 1;
    }
    return 0;
}

// For the second oldest of three versions this gives "2 / 3"; a version that is not in the list
// shows position 0.
QString versionPositionLabel(const std::vector<NodeVersion> &versions, const NodeVersion &version)
{
    return formatGroupedInteger(qint64(versionPosition(versions, version.id))) + QStringLiteral(" / ") + formatGroupedInteger(qint64(versions.size()));
}

} // namespace zembra
