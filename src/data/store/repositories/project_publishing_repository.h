#pragma once

#include "data/records/publishing_records.h"

namespace zembra {

// The book's one publishing package (pitch, synopsis, author, rights,
// readiness). ProjectDatabase implements it; the publishing screen holds the
// project under this type.
class ProjectPublishingRepository
{
public:
    virtual ~ProjectPublishingRepository() = default;
    virtual PublishingPackage getPublishingPackage() = 0;
    virtual void updatePublishingPackage(const PublishingPackage &package) = 0;
};

} // namespace zembra
