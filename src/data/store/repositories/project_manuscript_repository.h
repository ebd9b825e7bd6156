#pragma once

#include "data/records/image_records.h"
#include "data/records/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace zembra {

// What readers of the whole manuscript need: the book's metadata, its nodes,
// the current text of each and the images it may reference. The checks, the
// exporters and the analytics read the book through this interface alone.
// ProjectDatabase implements it.
class ProjectManuscriptRepository
{
public:
    virtual ~ProjectManuscriptRepository() = default;
    // The project file; its name stands in for a missing book title.
    virtual const QString &path() const = 0;
    virtual std::optional<ProjectMetadata> getMetadata() = 0;
    virtual std::vector<BookNode> listNodes() = 0;
    virtual std::optional<NodeVersion> getCurrentVersion(qint64 nodeId) = 0;
    // The current version of each node, in the order of the ids, read in one
    // go (none for a node without one).
    virtual std::vector<std::optional<NodeVersion>> getCurrentVersions(const std::vector<qint64> &nodeIds) = 0;
    virtual std::vector<BookImageAsset> listImages() = 0;
    // The images in the order of listImages, without their bytes: for callers
    // that look only at names, texts, flags and sizes.
    virtual std::vector<BookImageSummary> listImageSummaries() = 0;
    // The Markdown or plain-text export of the whole book (no root) or of one
    // subtree.
    virtual QString buildExportText(bool markdown, std::optional<qint64> rootNodeId) = 0;
};

} // namespace zembra
