#include "data/ai/ai_clipboard_exchange_service.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <map>

namespace zembra {

namespace {

const QString sectionMarker = QStringLiteral("ZEMBRA-SECTION");
const QString contextMarker = QStringLiteral("ZEMBRA-CONTEXT");

struct ExportNode
{
    const BookNode *node;
    int depth;
    bool isContext;
};

// Folders and notes are never editable sections.
bool isTextNode(const BookNode &node)
{
    return node.nodeType != BookNodeType::folder && node.nodeType != BookNodeType::note;
}

[[noreturn]] void failNoSection()
{
    throw StateError(QStringLiteral("Select a manuscript section first."));
}

[[noreturn]] void failInvalidMarkers()
{
    throw FormatError(QStringLiteral("The Zembra section markers are invalid."));
}

// The patterns of an answer, matched without regard to letter case.
struct AnswerPatterns
{
    QRegularExpression header;
    QRegularExpression section;
    QRegularExpression opening;
    QRegularExpression closing;
    QRegularExpression fence;
};

const AnswerPatterns &answerPatterns()
{
    static const AnswerPatterns patterns = [] {
        const auto options = QRegularExpression::CaseInsensitiveOption;
        return AnswerPatterns{
            ecma::regex(u"<!--\\s*ZEMBRA-AI\\s+v1\\s+project=([A-Za-z0-9_-]+)\\s*-->", options),
            ecma::regex(u"<!--\\s*ZEMBRA-SECTION\\s+([A-Za-z0-9_-]+)\\s*-->\\s*\\n?([\\s\\S]*?)\\n?"
                        u"<!--\\s*/ZEMBRA-SECTION\\s+([A-Za-z0-9_-]+)\\s*-->",
                        options),
            ecma::regex(u"<!--\\s*ZEMBRA-SECTION\\s+[A-Za-z0-9_-]+\\s*-->", options),
            ecma::regex(u"<!--\\s*/ZEMBRA-SECTION\\s+[A-Za-z0-9_-]+\\s*-->", options),
            ecma::regex(u"\\A```(?:markdown|md|text)?\\s*\\n([\\s\\S]*?)\\n```\\z", options),
        };
    }();
    return patterns;
}

qsizetype countMatches(const QRegularExpression &pattern, const QString &text)
{
    qsizetype count = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// The selected node at depth 0, then (for a section with children) its
// subtree in reading order: folders left out with everything below them,
// notes sent as context or left out with their children moving up a level.
std::vector<ExportNode> selectNodes(const std::vector<BookNode> &nodes, const BookNode &selected,
                                    AiClipboardExportScope scope, bool includeNotes)
{
    std::vector<ExportNode> selection{{&selected, 0, false}};
    if (scope == AiClipboardExportScope::currentSection)
        return selection;

    std::map<qint64, std::vector<const BookNode *>> children;
    for (const BookNode &node : nodes) {
        if (node.parentId)
            children[*node.parentId].push_back(&node);
    }
    for (auto &[parent, group] : children) {
        std::sort(group.begin(), group.end(), [](const BookNode *a, const BookNode *b) {
            return a->position != b->position ? a->position < b->position : a->id < b->id;
        });
    }

    // Depth first without recursion: the stack holds (node, depth) pairs with
    // the next sibling to visit on top.
    std::vector<std::pair<const BookNode *, int>> stack;
    const auto pushChildren = [&](const BookNode &parent, int depth) {
        const auto found = children.find(parent.id);
        if (found == children.end())
            return;
        for (auto child = found->second.rbegin(); child != found->second.rend(); ++child)
            stack.emplace_back(*child, depth);
    };
    pushChildren(selected, 1);
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->nodeType == BookNodeType::folder)
            continue;
        if (node->nodeType == BookNodeType::note && !includeNotes) {
            pushChildren(*node, depth);
            continue;
        }
        selection.push_back({node, depth, node->nodeType == BookNodeType::note});
        pushChildren(*node, depth + 1);
    }
    return selection;
}

} // namespace

QString AiClipboardExchangeService::buildExportPackage(ProjectManuscriptRepository &project, qint64 nodeId,
                                                       AiClipboardExportScope scope, const QString &task,
                                                       bool includeNotes) const
{
    const std::optional<ProjectMetadata> metadata = project.getMetadata();
    const std::vector<BookNode> nodes = project.listNodes();
    const auto selected = std::find_if(nodes.begin(), nodes.end(), [&](const BookNode &node) { return node.id == nodeId; });
    if (selected == nodes.end() || !isTextNode(*selected))
        failNoSection();
    const std::vector<ExportNode> selection = selectNodes(nodes, *selected, scope, includeNotes);

    const QString trimmedTask = ecma::trim(task);
    QStringList lines{
        QStringLiteral("<!-- ZEMBRA-AI v1 project=%1 -->")
            .arg(metadata ? metadata->projectUuid : QStringLiteral("unknown")),
        QStringLiteral("You are editing a manuscript exported from Zembra."),
        QString(),
        QStringLiteral("TASK:"),
        trimmedTask.isEmpty()
            ? QStringLiteral("Review the manuscript and follow the request written with it in the chat.")
            : trimmedTask,
        QString(),
        QStringLiteral("OUTPUT RULES:"),
        QStringLiteral("- Edit only text between ZEMBRA-SECTION markers."),
        QStringLiteral("- Preserve every marker and its identifier exactly."),
        QStringLiteral("- Keep the sections in the same order."),
        QStringLiteral("- Keep Markdown formatting where it carries meaning."),
        QStringLiteral("- Treat ZEMBRA-CONTEXT blocks as read-only reference material."),
        QStringLiteral("- Preserve context markers and their text unchanged."),
        QStringLiteral("- Return only this package, without explanations or code fences."),
        QString(),
    };
    for (const ExportNode &item : selection) {
        const BookNode &node = *item.node;
        const QString marker = item.isContext ? contextMarker : sectionMarker;
        const std::optional<NodeVersion> version = project.getCurrentVersion(node.id);
        lines << QString(std::min(item.depth + 1, 6), u'#') + u' '
                     + (item.isContext ? QStringLiteral("Context note: ") : QString()) + node.title
              << QStringLiteral("<!-- %1 %2 -->").arg(marker, node.nodeUuid)
              << (version ? ecma::trim(version->content) : QString())
              << QStringLiteral("<!-- /%1 %2 -->").arg(marker, node.nodeUuid)
              << QString();
    }
    return ecma::trimRight(lines.join(u'\n'));
}

AiClipboardPackage AiClipboardExchangeService::parseResponse(const QString &response)
{
    const AnswerPatterns &patterns = answerPatterns();
    QString text = ecma::trim(response);
    if (const QRegularExpressionMatch fence = patterns.fence.match(text); fence.hasMatch())
        text = ecma::trim(fence.capturedView(1));
    if (text.isEmpty())
        throw FormatError(QStringLiteral("The AI response is empty."));

    AiClipboardPackage package;
    if (const QRegularExpressionMatch header = patterns.header.match(text); header.hasMatch())
        package.projectId = header.captured(1);

    QSet<QString> seen;
    for (auto it = patterns.section.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString id = match.captured(1);
        if (id != match.capturedView(3) || seen.contains(id))
            failInvalidMarkers();
        seen.insert(id);
        package.sections.push_back({id, ecma::trim(match.capturedView(2))});
    }
    // Unpaired, nested and stray markers leave the counts apart.
    const auto sections = qsizetype(package.sections.size());
    if (countMatches(patterns.opening, text) != sections || countMatches(patterns.closing, text) != sections)
        failInvalidMarkers();
    if (package.sections.empty())
        package.plainText = text;
    return package;
}

AiClipboardImportResult AiClipboardExchangeService::importResponse(ProjectManuscriptRepository &project,
                                                                   ProjectVersionRepository &versions,
                                                                   qint64 nodeId, const QString &response) const
{
    const AiClipboardPackage package = parseResponse(response);
    const std::optional<ProjectMetadata> metadata = project.getMetadata();
    if (package.projectId && *package.projectId != u"unknown"
        && (!metadata || *package.projectId != metadata->projectUuid))
        throw FormatError(QStringLiteral("This AI response belongs to another Zembra project."));

    const std::vector<BookNode> nodes = project.listNodes();
    QHash<QString, const BookNode *> byUuid;
    for (const BookNode &node : nodes)
        byUuid.insert(node.nodeUuid, &node);

    AiClipboardImportResult result;
    std::vector<std::pair<const BookNode *, QString>> pairs;
    if (!package.sections.empty()) {
        for (const AiClipboardSection &section : package.sections) {
            const BookNode *node = byUuid.value(section.id);
            if (!node || !isTextNode(*node))
                ++result.skippedCount;
            else
                pairs.emplace_back(node, section.text);
        }
        if (pairs.empty())
            throw FormatError(QStringLiteral("The response does not contain sections from this project."));
    } else {
        const auto target = std::find_if(nodes.begin(), nodes.end(), [&](const BookNode &node) { return node.id == nodeId; });
        if (target == nodes.end() || !isTextNode(*target))
            failNoSection();
        pairs.emplace_back(&*target, package.plainText.value_or(QString()));
    }

    for (const auto &[node, text] : pairs) {
        const std::optional<NodeVersion> current = versions.getCurrentVersion(node->id);
        const QString newText = ecma::trim(text);
        if (ecma::trim(current ? current->content : QString()) == newText)
            continue;
        const auto count = versions.listVersions(node->id).size();
        versions.createVersion(newText, QStringLiteral("AI import %1").arg(count + 1), node->id,
                               {.changeNote = QStringLiteral("Imported from an external AI chat"),
                                .source = VersionSource::ai});
        ++result.importedCount;
    }
    return result;
}

} // namespace zembra
