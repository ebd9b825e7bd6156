#include "data/store/project_database.h"

#include "data/util/ecma_whitespace.h"
#include "data/text/manuscript_formatting.h"
#include "data/text/manuscript_scope.h"

namespace zembra {

QString ProjectDatabase::buildExportText(bool markdown, std::optional<qint64> rootNodeId)
{
    const std::optional<ProjectMetadata> metadata = getMetadata();
    const std::vector<ManuscriptScopeNode> scope = ManuscriptScope::select(listNodes(), rootNodeId);

    QString text;
    const auto appendBlock = [&text](const QString &block) {
        text += block;
        text += QStringLiteral("\n\n");
    };
    if (!rootNodeId && metadata)
        appendBlock(markdown ? QStringLiteral("# ") + metadata->title : metadata->title);

    // The whole book starts its sections at level 2 under the book's title; a
    // subtree's root is the level-1 heading.
    const int baseLevel = rootNodeId ? 1 : 2;
    for (const ManuscriptScopeNode &entry : scope) {
        const BookNode &node = entry.node;
        const int level = std::min(6, entry.depth + baseLevel);
        const bool isRoot = rootNodeId && node.id == *rootNodeId;
        if (node.startOnNewPage && !isRoot)
            appendBlock(markdown ? QStringLiteral("<div style=\"page-break-before: always;\"></div>")
                                 : QStringLiteral("\f"));
        if (node.includeTitleInExport)
            appendBlock(markdown ? QString(level, u'#') + u' ' + node.title : node.title);
        const std::optional<NodeVersion> version = getCurrentVersion(node.id);
        QString body = version ? ecma::trim(version->content) : QString();
        if (!markdown && !body.isEmpty())
            body = ManuscriptFormatting::toPlainText(body);
        if (!body.isEmpty())
            appendBlock(body);
    }
    return ecma::trimRight(text);
}

} // namespace zembra
