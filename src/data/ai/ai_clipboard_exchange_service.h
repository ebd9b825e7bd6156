#pragma once

#include "data/store/repositories/project_manuscript_repository.h"
#include "data/store/repositories/project_version_repository.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

enum class AiClipboardExportScope { currentSection, sectionWithChildren };

// What the export dialog asks to send.
struct AiClipboardExportRequest
{
    AiClipboardExportScope scope = AiClipboardExportScope::currentSection;
    // As typed, not trimmed.
    QString task;
    // True only for a section with children when the user ticked the option.
    bool includeNotes = false;
};

// One marked section of an answer: the node UUID of its markers and the body
// between them, trimmed.
struct AiClipboardSection
{
    QString id;
    QString text;

    bool operator==(const AiClipboardSection &) const = default;
};

// An answer as it was understood.
struct AiClipboardPackage
{
    // The project id read from the answer's first line, if it carried one.
    std::optional<QString> projectId;
    // In the order of the answer.
    std::vector<AiClipboardSection> sections;
    // The whole trimmed answer, only when it holds no section at all.
    std::optional<QString> plainText;

    bool operator==(const AiClipboardPackage &) const = default;
};

// What an answer will change, worked out before anything is written: one
// new version per answered text section whose text differs from its current
// text, in the order of the answer.
struct AiClipboardImportPlan
{
    struct Change
    {
        qint64 nodeId = 0;
        // Trimmed.
        QString text;

        bool operator==(const Change &) const = default;
    };
    std::vector<Change> changes;
    // Sections whose node is unknown, a folder or a note.
    int skippedCount = 0;

    bool operator==(const AiClipboardImportPlan &) const = default;
};

struct AiClipboardImportResult
{
    // Versions created.
    int importedCount = 0;
    // Sections whose node is unknown, a folder or a note.
    int skippedCount = 0;

    bool operator==(const AiClipboardImportResult &) const = default;
};

// The manual round trip with an outside chat assistant through the clipboard:
// writes the marked-up package of a section (alone or with its subtree),
// parses the assistant's answer and imports it. Every answered section whose
// text differs from its current text becomes a new current version; existing
// versions are never changed. Context notes are sent for reference only and
// never imported. The service holds no state.
class AiClipboardExchangeService
{
public:
    // An answer takes at most what an answer of the AI service may take,
    // counted in UTF-8 bytes.
    static constexpr qint64 maxResponseBytes = 8 * 1024 * 1024;
    static bool fitsResponseLimit(QStringView response);

    // StateError "Select a manuscript section first." when the node is
    // missing, a folder or a note.
    QString buildExportPackage(ProjectManuscriptRepository &project, qint64 nodeId, AiClipboardExportScope scope,
                               const QString &task, bool includeNotes) const;

    // FormatError "The AI response is empty.", "The AI response is larger
    // than 8 MiB." or "The Zembra section markers are invalid.".
    static AiClipboardPackage parseResponse(const QString &response);

    // Sections may name any text node of the project; the selected node
    // receives the answer only when it holds no marked section. A failure
    // part-way keeps the versions created before it.
    AiClipboardImportResult importResponse(ProjectManuscriptRepository &project, ProjectVersionRepository &versions,
                                           qint64 nodeId, const QString &response) const;
    // The two steps of importResponse. The plan only reads, so a long answer
    // can be parsed and compared off the interface thread on a connection of
    // its own; its versions are then written where the project is written.
    AiClipboardImportPlan planImport(ProjectManuscriptRepository &project, qint64 nodeId,
                                     const QString &response) const;
    AiClipboardImportResult applyImport(ProjectVersionRepository &versions, const AiClipboardImportPlan &plan) const;
};

} // namespace zembra
