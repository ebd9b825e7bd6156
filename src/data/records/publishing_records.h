#pragma once

#include "data/util/enum_names.h"

#include <QString>

namespace zembra {

class SqlRow;

enum class SubmissionKind { fiction, nonfiction, children };

template<> struct EnumNames<SubmissionKind> {
    static constexpr const char *typeName = "SubmissionKind";
    static constexpr std::array<const char *, 3> names{"fiction", "nonfiction", "children"};
};

// What an author sends with a submission; one per project. Texts are never
// absent: a stored NULL reads as the empty text.
struct PublishingPackage
{
    SubmissionKind submissionKind = SubmissionKind::fiction;
    QString genre;
    QString targetAudience;
    QString ageRating;
    QString logline;
    QString pitch;
    QString annotation;
    QString synopsis;
    QString extendedSynopsis;
    QString comparableTitles;
    QString seriesInfo;
    QString authorName;
    QString penName;
    QString authorBio;
    QString authorCredentials;
    QString previousPublications;
    QString contacts;
    QString rightsNotes;
    QString aiUsage;
    QString coverLetter;
    bool manuscriptComplete = false;
    bool synopsisComplete = false;
    bool rightsConfirmed = false;

    // Reads a publishing_package row; an unknown kind reads as fiction.
    static PublishingPackage fromMap(const SqlRow &row);
    bool operator==(const PublishingPackage &) const = default;
};

} // namespace zembra
