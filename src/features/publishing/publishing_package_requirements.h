#pragma once

#include "data/records/publishing_records.h"
#include "data/records/records.h"

#include <QString>

#include <optional>
#include <vector>

namespace zembra {

// One text of the publishing package: its key and the field it edits.
struct PublishingPackageField
{
    const char *key;
    QString PublishingPackage::*member;
};

// The nineteen texts of the package, in the order of the form's controllers.
const std::vector<PublishingPackageField> &publishingPackageFields();

// One item of the readiness list (English texts, translated when shown).
struct PackageRequirement
{
    QString label;
    QString hint;
    QString tab;
    bool done = false;
};

// The required items for the package's kind, in order: eleven for fiction,
// twelve for non-fiction and children's books. A text counts as present when
// it is not empty after trimming.
std::vector<PackageRequirement> publishingRequirements(const PublishingPackage &package,
                                                       const std::optional<ProjectMetadata> &metadata);

} // namespace zembra
