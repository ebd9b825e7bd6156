/*
 * Builds the in-memory manuscript from a project, either whole or for the subtree under one node.
 * Sections are made first, because reading their texts gathers the image ids that decide which
 * images a subtree takes along. Title and language are settled last, from the root node, the
 * project metadata or a fallback.
 */
#include "data/exchange/manuscript_exchange.h"

#include "data/store/repositories/project_manuscript_repository.h"
#include "data/text/manuscript_scope.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zembra {

namespace {

// Every image reference in a raw stored text, wherever it stands (code
// blocks included): a text may show it, so the image travels with it.
void collectImageReferences(const QString &text, QSet<qint64> &ids)
{
    static const QRegularExpression reference(QStringLiteral("zembra-image:(\\d+)"));
    // A plain search spares texts without references the cost of the pattern.
    if (!text.contains(QLatin1String("zembra-image:")))
        return;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        bool ok = false;
        const qint64 id = it.next().capturedView(1).toLongLong(&ok);
        // The conversion fails when the digits exceed 64 bits, and such a reference is skipped.
        // Repeated ids collapse in the set.
        if (ok)
            ids.insert(id);
    }
}

} // namespace

ManuscriptDocument ManuscriptExchange::fromProject(ProjectManuscriptRepository &database, const QString &projectPath,
                                                   std::optional<qint64> rootNodeId, const WorkProgress &progress)
{
    const std::optional<ProjectMetadata> metadata = database.getMetadata();
    const std::vector<BookNode> nodes = database.listNodes();
    std::vector<BookImageAsset> images = database.listImages();

    const std::vector<ManuscriptScopeNode> scope = ManuscriptScope::select(nodes, rootNodeId);
    const auto sectionCount = qint64(scope.size());
    progress.step(0, sectionCount);

    ManuscriptDocument document;
    document.sections.reserve(scope.size());
    QSet<qint64> referenced;
    const BookNode *root = nullptr;
    for (const ManuscriptScopeNode &entry : scope) {
        const BookNode &node = entry.node;
        const bool isRoot = rootNodeId && node.id == *rootNodeId;
        // Points into scope, which is not changed and outlives the loop, so the title can be read
        // from it further down.
        if (isRoot && !root)
            root = &node;
        // A node without a current version still yields a section, with empty text.
        std::optional<NodeVersion> version = database.getCurrentVersion(node.id);
        QString text = version ? std::move(version->content) : QString();
        // Must run before the text is moved into the section below.
        collectImageReferences(text, referenced);
        // Depth 0 becomes level 1, and depths from 5 down all become level 6. The root of a
        // subtree never asks for a new page, whatever its node says.
        document.sections.push_back(ManuscriptSection{
            .title = node.title,
            .level = std::clamp(entry.depth + 1, 1, 6),
            .text = std::move(text),
            .includeTitle = node.includeTitleInExport,
            .startsOnNewPage = node.startOnNewPage && !isRoot,
        });
        progress.step(qint64(document.sections.size()), sectionCount);
    }

    document.images.reserve(images.size());
    for (BookImageAsset &image : images) {
        // The cover is copied before the next statement moves the image away. The first one
        // flagged wins, and it also stays among the images.
        if (!rootNodeId && image.isCover && !document.cover)
            document.cover = image;
        if (!rootNodeId || referenced.contains(image.id))
            document.images.emplace_back(image.id, std::move(image));
    }

    // A root id that matched no node in the scope leaves the title empty rather than borrowing the
    // project's.
    if (rootNodeId)
        document.title = root ? root->title : QString();
    else if (metadata)
        document.title = metadata->title;
    else
        document.title = QFileInfo(projectPath).completeBaseName();
    document.languageCode = metadata ? metadata->languageCode : QStringLiteral("ru");
    return document;
}

} // namespace zembra
