#include "data/store/project_database.h"

#include "data/util/ecma_whitespace.h"
#include "data/text/manuscript_formatting.h"
#include "data/text/manuscript_scope.h"
#include "data/store/sql_helpers.h"

#include <algorithm>

namespace zembra {

namespace {

// The export text is written into one buffer reserved before the first
// section is read: the titles and separators are known from the scope, and
// the stored texts' UTF-16 lengths are bounded from what SQLite sums without
// building any string (see utf16Bound). Each text is appended and released at
// once, so the memory of one section is reused by the next and the whole text
// is never copied.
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

// The UTF-16 length of texts of `characters` code points taking `bytes` in
// UTF-8, at most: only a 4-byte sequence becomes two UTF-16 units, and it
// takes 3 bytes more than its one code point. The bound stays close to the
// real length (the UTF-8 size itself can be half as large again for text
// with typographic punctuation), which keeps a large book's buffer in the
// heap that the previous export released instead of fresh pages.
qsizetype utf16Bound(qint64 characters, qint64 bytes)
{
    return qsizetype(characters + std::max<qint64>(0, bytes - characters) / 3);
}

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
    const sql::ReadSnapshot snapshot(database());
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

    // Everything but the bodies is known now; the bodies take at most their
    // bound, plus a little for what the plain-text rendering adds.
    constexpr qsizetype separator = 2;
    qsizetype capacity = 0;
    if (!rootNodeId && metadata)
        capacity += metadata->title.size() + 2 + separator;
    std::vector<qint64> scopeIds;
    scopeIds.reserve(scope.size());
    for (const ManuscriptScopeNode &entry : scope) {
        if (startsPage(entry.node))
            capacity += pageBreak.size() + separator;
        if (entry.node.includeTitleInExport)
            capacity += entry.node.title.size() + level(entry) + 1 + separator;
        scopeIds.push_back(entry.node.id);
    }
    const std::optional<SqlRow> sizes = sql::queryRow(database(),
                                                      "SELECT coalesce(sum(length(content)), 0) AS characters, "
                                                      "coalesce(sum(length(CAST(content AS BLOB))), 0) AS bytes "
                                                      "FROM node_versions WHERE is_current = 1 "
                                                      "AND node_id IN (SELECT value FROM json_each(?))",
                                                      sql::jsonIdArray(scopeIds));
    const qsizetype bodies = sizes ? utf16Bound(sizes->requiredInt(u"characters"), sizes->requiredInt(u"bytes")) : 0;
    capacity += bodies + (markdown ? 0 : bodies / 8) + qsizetype(scope.size()) * separator;

    ExportWriter writer(capacity);
    if (!rootNodeId && metadata)
        writer.add(markdown ? QStringLiteral("# ") + metadata->title : metadata->title);
    for (const ManuscriptScopeNode &entry : scope) {
        const BookNode &node = entry.node;
        if (startsPage(node))
            writer.add(pageBreak);
        if (node.includeTitleInExport)
            writer.add(markdown ? QString(level(entry), u'#') + u' ' + node.title : node.title);
        const std::optional<NodeVersion> version = getCurrentVersion(node.id);
        if (!version)
            continue;
        const QStringView body = trimmedView(version->content);
        if (body.isEmpty())
            continue;
        if (markdown) {
            writer.add(body);
        } else {
            const QString plain = ManuscriptFormatting::toPlainText(
                body.size() == version->content.size() ? version->content : body.toString());
            if (!plain.isEmpty())
                writer.add(plain);
        }
    }
    return writer.finish();
}

} // namespace zembra
