#pragma once

#include "data/checks/editorial_proofreader.h"
#include "data/util/enum_names.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zembra {

enum class ManuscriptIssueSeverity { error, warning, info };

template<> struct EnumNames<ManuscriptIssueSeverity> {
    static constexpr const char *typeName = "ManuscriptIssueSeverity";
    static constexpr std::array<const char *, 3> names{"error", "warning", "info"};
};

// One issue of the pre-export check: a project rule (category `project`, no
// rule code, version or span) or a proofreader finding in a section's current
// version, whose span is in UTF-16 code units of that version's stored text.
struct ManuscriptIssue
{
    ManuscriptIssueSeverity severity = ManuscriptIssueSeverity::info;
    QString message;
    std::optional<qint64> nodeId;
    std::optional<QString> nodeTitle;
    EditorialIssueCategory category = EditorialIssueCategory::project;
    std::optional<QString> ruleCode;
    std::optional<qint64> versionId;
    bool versionLocked = false;
    std::optional<qsizetype> offset;
    std::optional<qsizetype> length;
    std::optional<QString> matchedText;
    std::optional<QString> excerpt;
    QStringList suggestions;
    // Where the span stands in the excerpt (its white space collapsed as
    // there), so that a repeated word is shown at its own place.
    std::optional<qsizetype> excerptOffset;
    std::optional<qsizetype> excerptLength;

    // A suggestion can replace the span in the stored text of an unlocked version.
    bool canApplySuggestion() const
    {
        return nodeId && offset && length && !versionLocked && !suggestions.isEmpty();
    }

    bool operator==(const ManuscriptIssue &) const = default;
};

struct ManuscriptCheckReport
{
    std::vector<ManuscriptIssue> issues;
    qint64 sectionCount = 0;
    qint64 wordCount = 0;
    QString languageCode;

    qsizetype count(ManuscriptIssueSeverity severity) const
    {
        qsizetype n = 0;
        for (const ManuscriptIssue &issue : issues)
            n += issue.severity == severity ? 1 : 0;
        return n;
    }
};

} // namespace zembra
