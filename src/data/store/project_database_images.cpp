/*
 * Keeps the project's images in project_images and reads them in three weights: full assets,
 * thumbnails alone, and summaries without the bytes. The summaries are cached in m_context and
 * reused until one of two change counters moves. Both methods that set the cover mark first clear
 * the old one in the same transaction. Deletion first counts the mentions of the image in the
 * stored node texts and refuses while there are some.
 */
#include "data/store/project_database.h"
#include "data/store/project_database_internal.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"
#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>

namespace zembra {

namespace {

// Shared by listImages and getImage. Every column that BookImageAsset::fromMap reads has to be
// named here.
constexpr const char *imageColumns =
    "id, name, mime_type, data, thumbnail, width, height, alt_text, caption, rights, is_cover";

bool isAsciiDigit(QChar c)
{
    // Ids are written into the reference with ASCII digits only, so digits of other scripts do not
    // lengthen an id and must not count here.
    return c >= u'0' && c <= u'9';
}

// Occurrences of "zembra-image:" immediately followed by exactly the id's
// digits (no further digit), compared case-sensitively.
qint64 countReferences(const QString &content, const QString &reference)
{
    qint64 count = 0;
    qsizetype from = 0;
    while ((from = content.indexOf(reference, from, Qt::CaseSensitive)) >= 0) {
        const qsizetype end = from + reference.size();
        // Looking for image 12, "zembra-image:12)" counts and so does a match at the very end of
        // the text, but "zembra-image:123" is followed by a digit and belongs to another image.
        if (end >= content.size() || !isAsciiDigit(content.at(end)))
            ++count;
        // Moving past the match, counted or not, is what lets the loop advance and end.
        from = end;
    }
    return count;
}

} // namespace

BookImageAsset BookImageAsset::fromMap(const SqlRow &row)
{
    BookImageAsset image;
    image.id = row.requiredInt(u"id");
    image.name = row.requiredText(u"name");
    image.mimeType = row.requiredText(u"mime_type");
    image.data = row.requiredBlob(u"data");
    image.thumbnail = row.requiredBlob(u"thumbnail");
    image.width = row.requiredInt(u"width");
    image.height = row.requiredInt(u"height");
    image.altText = row.optionalText(u"alt_text");
    image.caption = row.optionalText(u"caption");
    image.rights = row.optionalText(u"rights");
    image.isCover = row.flag(u"is_cover");
    return image;
}

std::vector<BookImageAsset> ProjectDatabase::listImages()
{
    // The cover comes first, then the latest updated, with the higher id winning a tie.
    // listImageSummaries repeats this order, so both lists show images in the same sequence.
    const std::string sql = std::string("SELECT ") + imageColumns
                            + " FROM project_images ORDER BY is_cover = 1 DESC, updated_at DESC, id DESC";
    std::vector<BookImageAsset> images;
    for (const SqlRow &row : sql::queryRows(database(), sql.c_str()))
        images.push_back(BookImageAsset::fromMap(row));
    return images;
}

std::map<qint64, QByteArray> ProjectDatabase::listImageThumbnails()
{
    std::map<qint64, QByteArray> thumbnails;
    for (const SqlRow &row : sql::queryRows(database(), "SELECT id, thumbnail FROM project_images"))
        thumbnails.emplace(row.requiredInt(u"id"), row.requiredBlob(u"thumbnail"));
    return thumbnails;
}

BookImageSummary BookImageSummary::fromMap(const SqlRow &row)
{
    BookImageSummary image;
    image.id = row.requiredInt(u"id");
    image.name = row.requiredText(u"name");
    image.width = row.requiredInt(u"width");
    image.height = row.requiredInt(u"height");
    image.altText = row.optionalText(u"alt_text");
    image.caption = row.optionalText(u"caption");
    image.rights = row.optionalText(u"rights");
    image.isCover = row.flag(u"is_cover");
    // size_bytes is not a stored column but the name that the query in listImageSummaries gives to
    // length(data), so a row from another query needs that alias too.
    image.sizeBytes = row.requiredInt(u"size_bytes");
    return image;
}

std::vector<BookImageSummary> ProjectDatabase::listImageSummaries()
{
    SQLite::Database &db = database();
    // Changes committed by other connections, other processes included.
    const qint64 dataVersion = db.execAndGet("PRAGMA data_version").getInt64();
    // A reference, so the assignment at the end stores into the context. Two counters are compared
    // because data_version does not move for commits made through this same connection;
    // imageTableChanges stands beside it for those.
    auto &cache = m_context.imageSummaryCache();
    if (cache && cache->changes == m_context.imageTableChanges() && cache->dataVersion == dataVersion)
        return cache->images;

    // length() of a blob is taken from the record's header, without reading
    // the bytes. The columns stored after the bytes still make SQLite walk
    // the pages that hold them, which is what the cache saves.
    static const char *const sql =
        "SELECT id, name, width, height, alt_text, caption, rights, is_cover, length(data) AS size_bytes "
        "FROM project_images ORDER BY is_cover = 1 DESC, updated_at DESC, id DESC";
    // Taken before the rows are read. If the count goes from 5 to 6 meanwhile, the cache is filed
    // under 5 and the next call reads again; taken afterwards, older rows could pass as current.
    const quint64 changes = m_context.imageTableChanges();
    std::vector<BookImageSummary> images;
    for (const SqlRow &row : sql::queryRows(db, sql))
        images.push_back(BookImageSummary::fromMap(row));
    cache = ProjectContext::ImageSummaryCache{images, changes, dataVersion};
    return images;
}

std::optional<BookImageAsset> ProjectDatabase::getImage(qint64 id)
{
    const std::string sql = std::string("SELECT ") + imageColumns + " FROM project_images WHERE id = ?";
    if (auto row = sql::queryRow(database(), sql.c_str(), id))
        return BookImageAsset::fromMap(*row);
    return std::nullopt;
}

qint64 ProjectDatabase::createImage(const QString &name, const QString &mimeType, const QByteArray &data,
                                    const QByteArray &thumbnail, qint64 width, qint64 height,
                                    const std::optional<QString> &altText, const std::optional<QString> &caption,
                                    const std::optional<QString> &rights, bool isCover)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    return sql::inTransaction(db, [&] {
        // Runs before the insert; in the opposite order it would also clear the new image's mark.
        // The former cover gets a new updated_at and so moves up in the lists.
        if (isCover)
            sql::execute(db, "UPDATE project_images SET is_cover = 0, updated_at = ? WHERE is_cover = 1", now);
        return sql::insert(db,
                           "INSERT INTO project_images (name, mime_type, data, thumbnail, width, height, alt_text, "
                           "caption, rights, is_cover, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           ecma::trim(name), mimeType, data, thumbnail, width, height, detail::nullableText(altText),
                           detail::nullableText(caption), detail::nullableText(rights), isCover, now, now);
    });
}

void ProjectDatabase::updateImageMetadata(qint64 id, const QString &name, const std::optional<QString> &altText,
                                          const std::optional<QString> &caption,
                                          const std::optional<QString> &rights)
{
    SQLite::Database &db = database();
    // Here an absent or blank text is stored as NULL and erases the old one; nothing is kept by
    // leaving it out, so callers must pass every field. Bytes, size and cover mark are untouched.
    sql::execute(db,
                 "UPDATE project_images SET name = ?, alt_text = ?, caption = ?, rights = ?, updated_at = ? "
                 "WHERE id = ?",
                 ecma::trim(name), detail::nullableText(altText), detail::nullableText(caption), detail::nullableText(rights), m_context.now(),
                 id);
}

void ProjectDatabase::setCoverImage(std::optional<qint64> id)
{
    SQLite::Database &db = database();
    const qint64 now = m_context.now();
    sql::inTransaction(db, [&] {
        sql::execute(db, "UPDATE project_images SET is_cover = 0, updated_at = ? WHERE is_cover = 1", now);
        // Without an id the call only removes the current cover.
        if (!id)
            return;
        // Zero changed rows means that the id is unknown. The error is thrown inside the
        // transaction because the old cover has already been cleared at this point.
        if (sql::execute(db, "UPDATE project_images SET is_cover = 1, updated_at = ? WHERE id = ?", now, *id) == 0)
            throw StateError(QStringLiteral("Image %1 does not exist.").arg(*id));
    });
}

qint64 ProjectDatabase::countImageUsages(qint64 id)
{
    // The prefix and the digits contain neither % nor _, so the text can go into the LIKE pattern
    // without escaping.
    const QString reference = QStringLiteral("zembra-image:%1").arg(id);
    // LIKE is only a cheap prefilter (it folds ASCII case and would also pass
    // longer ids); the exact count runs in memory.
    const auto rows = sql::queryRows(database(), "SELECT content FROM node_versions WHERE content LIKE ?",
                                     QStringLiteral("%") + reference + QStringLiteral("%"));
    // Adds up mentions, not texts: one version that shows the image twice gives 2, and two
    // versions of a node that each show it once also give 2.
    qint64 total = 0;
    for (const SqlRow &row : rows)
        total += countReferences(row.requiredText(u"content"), reference);
    return total;
}

void ProjectDatabase::deleteImage(qint64 id)
{
    // Mentions in any row of node_versions block the deletion. An unknown id that no text mentions
    // passes the check, and the delete then matches nothing.
    const qint64 uses = countImageUsages(id);
    if (uses >= 1) {
        throw StateError(QStringLiteral("The image is used %1 time%2.")
                             .arg(uses)
                             .arg(uses == 1 ? QString() : QStringLiteral("s")));
    }
    sql::execute(database(), "DELETE FROM project_images WHERE id = ?", id);
}

} // namespace zembra
