#include "data/store/project_database.h"

#include "data/util/ecma_whitespace.h"
#include "data/text/manuscript_formatting.h"
#include "data/text/manuscript_scope.h"
#include "data/store/sql_helpers.h"

#include <QHash>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace zembra {

namespace {

// The export text is written into one buffer reserved up front and trimmed
// in place at the end, so the whole text is never copied.
class ExportWriter
{
public:
    explicit ExportWriter(qsizetype capacity) { m_text.reserve(capacity); }

    // A block followed by a blank line.
    void add(QStringView block)
    {
        m_text.append(block);
        m_text.append(u"\n\n");
    }

    // The text without its trailing white space, trimmed in place.
    QString finish()
    {
        qsizetype end = m_text.size();
        while (end > 0 && ecma::isWhiteSpace(m_text.at(end - 1)))
            --end;
        m_text.truncate(end);
        return std::move(m_text);
    }

private:
    QString m_text;
};

QStringView trimmedView(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && ecma::isWhiteSpace(text.at(start)))
        ++start;
    while (end > start && ecma::isWhiteSpace(text.at(end - 1)))
        --end;
    return QStringView(text).mid(start, end - start);
}

} // namespace

QString ProjectDatabase::buildExportText(bool markdown, std::optional<qint64> rootNodeId)
{
    const std::optional<ProjectMetadata> metadata = getMetadata();
    const std::vector<ManuscriptScopeNode> scope = ManuscriptScope::select(listNodes(), rootNodeId);

    static const QString markdownPageBreak = QStringLiteral("<div style=\"page-break-before: always;\"></div>");
    static const QString plainPageBreak = QStringLiteral("\f");
    const QString &pageBreak = markdown ? markdownPageBreak : plainPageBreak;
    // The whole book starts its sections at level 2 under the book's title; a
    // subtree's root is the level-1 heading.
    const int baseLevel = rootNodeId ? 1 : 2;
    const auto level = [&](const ManuscriptScopeNode &entry) { return std::min(6, entry.depth + baseLevel); };
    const auto startsPage = [&](const BookNode &node) {
        return node.startOnNewPage && !(rootNodeId && node.id == *rootNodeId);
    };

    // The current texts of the scope, read at once: the buffer is then
    // reserved to the exact size of everything but what the plain-text
    // rendering adds or removes, and each text is released once written.
    QString scopeIds = QStringLiteral("[");
    for (const ManuscriptScopeNode &entry : scope) {
        if (scopeIds.size() > 1)
            scopeIds += u',';
        scopeIds += QString::number(entry.node.id);
    }
    scopeIds += u']';
    QHash<qint64, QString> bodies;
    bodies.reserve(qsizetype(scope.size()));
    {
        SQLite::Statement query(database(),
                                "SELECT node_id, content FROM node_versions WHERE is_current = 1 "
                                "AND node_id IN (SELECT value FROM json_each(?))");
        sql::bindAll(query, scopeIds);
        while (query.executeStep()) {
            const SQLite::Column content = query.getColumn(1);
            bodies.insert(query.getColumn(0).getInt64(),
                          QString::fromUtf8(static_cast<const char *>(content.getBlob()), content.getBytes()));
        }
    }

    constexpr qsizetype separator = 2;
    qsizetype capacity = 0;
    if (!rootNodeId && metadata)
        capacity += metadata->title.size() + 2 + separator;
    for (const ManuscriptScopeNode &entry : scope) {
        if (startsPage(entry.node))
            capacity += pageBreak.size() + separator;
        if (entry.node.includeTitleInExport)
            capacity += entry.node.title.size() + level(entry) + 1 + separator;
        if (const auto body = bodies.constFind(entry.node.id); body != bodies.cend())
            capacity += body->size() + separator;
    }

    if (!markdown)
        capacity += capacity / 16; // list items gain a blank line, images a label
    ExportWriter writer(capacity);
    if (!rootNodeId && metadata)
        writer.add(markdown ? QStringLiteral("# ") + metadata->title : metadata->title);
    for (const ManuscriptScopeNode &entry : scope) {
        const BookNode &node = entry.node;
        if (startsPage(node))
            writer.add(pageBreak);
        if (node.includeTitleInExport)
            writer.add(markdown ? QString(level(entry), u'#') + u' ' + node.title : node.title);
        const auto found = bodies.find(node.id);
        if (found == bodies.end())
            continue;
        const QString content = std::move(*found);
        bodies.erase(found);
        const QStringView body = trimmedView(content);
        if (body.isEmpty())
            continue;
        if (markdown) {
            writer.add(body);
        } else {
            const QString plain =
                ManuscriptFormatting::toPlainText(body.size() == content.size() ? content : body.toString());
            if (!plain.isEmpty())
                writer.add(plain);
        }
    }
    return writer.finish();
}

} // namespace zembra
