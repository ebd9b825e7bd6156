#include "data/store/project_database.h"

#include "data/util/ecma_whitespace.h"
#include "data/text/manuscript_formatting.h"
#include "data/text/manuscript_scope.h"

namespace zembra {

namespace {

// The blocks of the export text, each to be followed by a blank line. The
// pieces are gathered first and written at the end into one buffer of their
// exact total size, so a long book costs one allocation and no copy of the
// whole text.
class ExportBlocks
{
public:
    explicit ExportBlocks(size_t expected)
    {
        m_owned.reserve(expected);
        m_blocks.reserve(expected);
    }

    // The part [from, from + length) of text, which is kept alive for as long
    // as the blocks are.
    void add(QString text, qsizetype from = 0, qsizetype length = -1)
    {
        m_owned.push_back(std::move(text));
        m_blocks.push_back(QStringView(m_owned.back()).mid(from, length));
    }
    // A text the caller keeps alive.
    void addView(QStringView text) { m_blocks.push_back(text); }

    // The blocks joined, each followed by a blank line, with the trailing
    // white space of the whole text removed.
    QString join() const
    {
        static const QStringView separator = u"\n\n";
        qsizetype size = 0;
        for (QStringView block : m_blocks)
            size += block.size() + separator.size();
        QString text;
        text.reserve(size);
        for (QStringView block : m_blocks) {
            text.append(block);
            text.append(separator);
        }
        qsizetype end = text.size();
        while (end > 0 && ecma::isWhiteSpace(text.at(end - 1)))
            --end;
        text.truncate(end); // in place: the buffer is not copied
        return text;
    }

private:
    // QString moves keep their characters where they are, so the views of
    // m_blocks stay valid while m_owned grows.
    std::vector<QString> m_owned;
    std::vector<QStringView> m_blocks;
};

} // namespace

QString ProjectDatabase::buildExportText(bool markdown, std::optional<qint64> rootNodeId)
{
    const std::optional<ProjectMetadata> metadata = getMetadata();
    const std::vector<ManuscriptScopeNode> scope = ManuscriptScope::select(listNodes(), rootNodeId);

    ExportBlocks blocks(scope.size() * 3 + 1);
    if (!rootNodeId && metadata)
        blocks.add(markdown ? QStringLiteral("# ") + metadata->title : metadata->title);

    static const QString markdownPageBreak = QStringLiteral("<div style=\"page-break-before: always;\"></div>");
    static const QString plainPageBreak = QStringLiteral("\f");
    // The whole book starts its sections at level 2 under the book's title; a
    // subtree's root is the level-1 heading.
    const int baseLevel = rootNodeId ? 1 : 2;
    for (const ManuscriptScopeNode &entry : scope) {
        const BookNode &node = entry.node;
        const int level = std::min(6, entry.depth + baseLevel);
        const bool isRoot = rootNodeId && node.id == *rootNodeId;
        if (node.startOnNewPage && !isRoot)
            blocks.addView(markdown ? markdownPageBreak : plainPageBreak);
        if (node.includeTitleInExport)
            blocks.add(markdown ? QString(level, u'#') + u' ' + node.title : node.title);
        std::optional<NodeVersion> version = getCurrentVersion(node.id);
        if (!version)
            continue;
        QString content = std::move(version->content);
        qsizetype start = 0;
        qsizetype end = content.size();
        while (start < end && ecma::isWhiteSpace(content.at(start)))
            ++start;
        while (end > start && ecma::isWhiteSpace(content.at(end - 1)))
            --end;
        if (start == end)
            continue;
        if (markdown) {
            blocks.add(std::move(content), start, end - start);
        } else {
            if (start > 0 || end < content.size())
                content = content.mid(start, end - start);
            QString plain = ManuscriptFormatting::toPlainText(content);
            if (!plain.isEmpty())
                blocks.add(std::move(plain));
        }
    }
    return blocks.join();
}

} // namespace zembra
