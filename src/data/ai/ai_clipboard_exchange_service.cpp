#include "data/ai/ai_clipboard_exchange_service.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <QHash>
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

// ----- Reading an answer -----
//
// An answer is read in one pass over its "<!--" openings. The markers are
// recognised without regard to letter case, as Unicode case folding has it
// (so the Kelvin sign stands for k and the long s for s); white space is
// ECMAScript's.

// Whether c is the ASCII letter or sign `lower` in any letter case.
bool isFolded(QChar c, char16_t lower)
{
    const char16_t u = c.unicode();
    if (u == lower)
        return true;
    if (lower < u'a' || lower > u'z')
        return false;
    return u == lower - (u'a' - u'A') || (lower == u'k' && u == 0x212A) || (lower == u's' && u == 0x017F);
}

// A character of a node or project id: A-Z, a-z, 0-9, "_" or "-".
bool isIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
           || u == u'-' || u == 0x212A || u == 0x017F;
}

enum class MarkerKind { none, header, opening, closing };

struct Marker
{
    MarkerKind kind = MarkerKind::none;
    qsizetype start = 0;
    qsizetype end = 0;
    QStringView id;
};

// The marker that begins with the "<!--" at `start`: the header
// "<!-- ZEMBRA-AI v1 project=ID -->", an opening "<!-- ZEMBRA-SECTION ID -->"
// or a closing "<!-- /ZEMBRA-SECTION ID -->"; kind none for anything else.
// Reads no further than the marker's end, which holds no other "<!--".
Marker readMarker(QStringView text, qsizetype start)
{
    const qsizetype length = text.size();
    qsizetype at = start + 4;
    const auto skipSpace = [&] {
        const qsizetype from = at;
        while (at < length && ecma::isWhiteSpace(text[at]))
            ++at;
        return at > from;
    };
    const auto word = [&](QLatin1StringView lowerWord) {
        if (length - at < lowerWord.size())
            return false;
        for (qsizetype i = 0; i < lowerWord.size(); ++i) {
            if (!isFolded(text[at + i], char16_t(lowerWord[i].unicode())))
                return false;
        }
        at += lowerWord.size();
        return true;
    };

    Marker marker;
    skipSpace();
    const bool slash = at < length && text[at] == u'/';
    if (slash)
        ++at;
    if (!word(QLatin1StringView("zembra-")))
        return {};
    if (word(QLatin1StringView("section"))) {
        marker.kind = slash ? MarkerKind::closing : MarkerKind::opening;
        if (!skipSpace())
            return {};
    } else if (!slash && word(QLatin1StringView("ai"))) {
        marker.kind = MarkerKind::header;
        if (!skipSpace() || !word(QLatin1StringView("v1")) || !skipSpace() || !word(QLatin1StringView("project=")))
            return {};
    } else {
        return {};
    }
    // The id is the whole run of id characters when space or "-->" follows
    // it; a run that runs into ">" ends with the "--" of that "-->".
    const qsizetype idStart = at;
    while (at < length && isIdCharacter(text[at]))
        ++at;
    qsizetype idEnd = at;
    if (skipSpace() || at == length || text[at] != u'>') {
        if (text.mid(at, 3) != u"-->")
            return {};
        at += 3;
    } else {
        if (idEnd - idStart < 3 || text[idEnd - 1] != u'-' || text[idEnd - 2] != u'-')
            return {};
        idEnd -= 2;
        at += 1;
    }
    if (idEnd == idStart)
        return {};
    marker.start = start;
    marker.end = at;
    marker.id = text.mid(idStart, idEnd - idStart);
    return marker;
}

// The text inside an outer code fence that holds the whole answer: "```",
// optionally markdown, md or text, white space up to and including a line
// feed, the body, then a line feed and "```" at the very end. The body may
// begin with white space that the caller trims.
std::optional<QStringView> fencedBody(QStringView text)
{
    const qsizetype length = text.size();
    if (!text.startsWith(u"```") || !text.endsWith(u"\n```"))
        return std::nullopt;
    const qsizetype bodyEnd = length - 4;
    for (const QLatin1StringView tag :
         {QLatin1StringView("markdown"), QLatin1StringView("md"), QLatin1StringView("text"), QLatin1StringView()}) {
        qsizetype at = 3;
        if (length - at < tag.size())
            continue;
        bool tagged = true;
        for (qsizetype i = 0; i < tag.size() && tagged; ++i)
            tagged = isFolded(text[at + i], char16_t(tag[i].unicode()));
        if (!tagged)
            continue;
        for (at += tag.size(); at < length && ecma::isWhiteSpace(text[at]); ++at) {
            if (text[at] == u'\n' && at < bodyEnd)
                return text.mid(at + 1, bodyEnd - at - 1);
        }
    }
    return std::nullopt;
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

bool AiClipboardExchangeService::fitsResponseLimit(QStringView response)
{
    // Three bytes at most per UTF-16 unit: most answers need no count.
    if (response.size() * 3 <= maxResponseBytes)
        return true;
    qint64 bytes = 0;
    for (const QChar c : response) {
        const char16_t unit = c.unicode();
        // A surrogate pair is four bytes, two per half.
        bytes += unit < 0x80 ? 1 : ((unit < 0x800 || QChar::isSurrogate(unit)) ? 2 : 3);
        if (bytes > maxResponseBytes)
            return false;
    }
    return true;
}

AiClipboardPackage AiClipboardExchangeService::parseResponse(const QString &response)
{
    if (!fitsResponseLimit(response))
        throw FormatError(QStringLiteral("The AI response is larger than 8 MiB."));
    QString text = ecma::trim(response);
    if (const std::optional<QStringView> body = fencedBody(text))
        text = ecma::trim(*body);
    if (text.isEmpty())
        throw FormatError(QStringLiteral("The AI response is empty."));

    AiClipboardPackage package;
    std::vector<Marker> openings;
    std::vector<Marker> closings;
    for (qsizetype at = text.indexOf(u"<!--"); at >= 0; at = text.indexOf(u"<!--", at + 1)) {
        const Marker marker = readMarker(text, at);
        if (marker.kind == MarkerKind::header && !package.projectId)
            package.projectId = marker.id.toString();
        else if (marker.kind == MarkerKind::opening)
            openings.push_back(marker);
        else if (marker.kind == MarkerKind::closing)
            closings.push_back(marker);
    }

    // A section runs from an opening marker to the first closing marker after
    // it; the next section starts from the first opening after that closing.
    QSet<QStringView> seen;
    auto closing = closings.cbegin();
    qsizetype from = 0;
    for (auto opening = openings.cbegin(); opening != openings.cend(); ++opening) {
        if (opening->start < from)
            continue;
        while (closing != closings.cend() && closing->start < opening->end)
            ++closing;
        if (closing == closings.cend())
            break;
        if (opening->id != closing->id || seen.contains(opening->id))
            failInvalidMarkers();
        seen.insert(opening->id);
        package.sections.push_back(
            {opening->id.toString(), ecma::trim(QStringView(text).mid(opening->end, closing->start - opening->end))});
        from = closing->end;
    }
    // Unpaired, nested and stray markers leave the counts apart.
    if (openings.size() != package.sections.size() || closings.size() != package.sections.size())
        failInvalidMarkers();
    if (package.sections.empty())
        package.plainText = text;
    return package;
}

AiClipboardImportResult AiClipboardExchangeService::importResponse(ProjectManuscriptRepository &project,
                                                                   ProjectVersionRepository &versions,
                                                                   qint64 nodeId, const QString &response) const
{
    return applyImport(versions, planImport(project, nodeId, response));
}

AiClipboardImportPlan AiClipboardExchangeService::planImport(ProjectManuscriptRepository &project, qint64 nodeId,
                                                             const QString &response) const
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

    AiClipboardImportPlan plan;
    std::vector<std::pair<const BookNode *, QString>> pairs;
    if (!package.sections.empty()) {
        for (const AiClipboardSection &section : package.sections) {
            const BookNode *node = byUuid.value(section.id);
            if (!node || !isTextNode(*node))
                ++plan.skippedCount;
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
        const std::optional<NodeVersion> current = project.getCurrentVersion(node->id);
        QString newText = ecma::trim(text);
        if (ecma::trim(current ? current->content : QString()) == newText)
            continue;
        plan.changes.push_back({node->id, std::move(newText)});
    }
    return plan;
}

AiClipboardImportResult AiClipboardExchangeService::applyImport(ProjectVersionRepository &versions,
                                                                const AiClipboardImportPlan &plan) const
{
    AiClipboardImportResult result;
    result.skippedCount = plan.skippedCount;
    for (const AiClipboardImportPlan::Change &change : plan.changes) {
        const auto count = versions.listVersions(change.nodeId).size();
        versions.createVersion(change.text, QStringLiteral("AI import %1").arg(count + 1), change.nodeId,
                               {.changeNote = QStringLiteral("Imported from an external AI chat"),
                                .source = VersionSource::ai});
        ++result.importedCount;
    }
    return result;
}

} // namespace zembra
