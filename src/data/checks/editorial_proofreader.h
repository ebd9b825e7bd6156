#pragma once

#include "data/util/enum_names.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zembra {

// What a finding of the manuscript check is about. `project` is used by the
// manuscript validator's own rules; the proofreader uses the others.
enum class EditorialIssueCategory { project, spelling, punctuation, typography, style, dialogue };

// The proofreader emits warning and info only.
enum class EditorialIssueSeverity { error, warning, info };

template<> struct EnumNames<EditorialIssueCategory> {
    static constexpr const char *typeName = "EditorialIssueCategory";
    static constexpr std::array<const char *, 6> names{
        "project", "spelling", "punctuation", "typography", "style", "dialogue"};
};
template<> struct EnumNames<EditorialIssueSeverity> {
    static constexpr const char *typeName = "EditorialIssueSeverity";
    static constexpr std::array<const char *, 3> names{"error", "warning", "info"};
};

// One span of a section's stored text that a rule objects to. Offsets and
// lengths are UTF-16 code units of the exact text given to the check, so a
// suggestion can be applied to that text directly.
struct EditorialFinding
{
    EditorialIssueCategory category = EditorialIssueCategory::style;
    EditorialIssueSeverity severity = EditorialIssueSeverity::info;
    QString ruleCode;
    QString message;
    qsizetype offset = 0;
    qsizetype length = 0;
    QString matchedText;
    // Replacements for the span; an empty string deletes it.
    QStringList suggestions;

    bool operator==(const EditorialFinding &) const = default;
};

// Rule-based English and Russian proofreading of one section's stored text
// (Markdown and markers included), without dictionaries or state. Inline
// code, images, web addresses and image references are left alone.
class EditorialProofreader
{
public:
    // Findings sorted by offset, then by rule code. Russian rules and messages
    // apply when the lower-cased language code starts with "ru"; every other
    // code gets the English ones.
    static std::vector<EditorialFinding> check(const QString &text, const QString &languageCode);
};

} // namespace zembra
