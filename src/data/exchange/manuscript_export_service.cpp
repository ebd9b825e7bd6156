/*
 * Builds a whole export in memory and only then hands it to one shared routine that writes it to
 * disk. Publication exports read the project into a document, pass it to the writer for the chosen
 * format and save the bytes; text exports take ready-made text from the repository and skip the
 * document. The target path is settled first in both cases and is also the return value. Asset
 * loading can be replaced per object, while the path and file-name helpers are static and depend
 * on their arguments alone.
 */
#include "data/exchange/manuscript_export_service.h"

#include "data/exchange/manuscript_exchange.h"
#include "data/store/repositories/project_manuscript_repository.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace zembra {

// Callers pass the loaded faces on by index, so changing this order would set the text in the
// wrong face without any error.
const std::array<QString, ManuscriptExportService::fontCount> &ManuscriptExportService::fontAssetPaths()
{
    static const std::array<QString, fontCount> paths{
        QStringLiteral("assets/fonts/NotoSans-Regular.ttf"),
        QStringLiteral("assets/fonts/NotoSans-Bold.ttf"),
        QStringLiteral("assets/fonts/NotoSans-Italic.ttf"),
        QStringLiteral("assets/fonts/NotoSans-BoldItalic.ttf"),
        QStringLiteral("assets/fonts/NotoSansSymbols2-Regular.ttf"),
    };
    return paths;
}

QByteArray ManuscriptExportService::loadResourceAsset(const QString &assetPath)
{
    const QString prefix = QStringLiteral("assets/");
    // "assets/fonts/X.ttf" becomes ":/fonts/X.ttf"; a path without the prefix is opened exactly as
    // given.
    QFile file(assetPath.startsWith(prefix) ? QStringLiteral(":/") + assetPath.mid(prefix.size()) : assetPath);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The asset %1 could not be loaded.").arg(assetPath));
    return file.readAll();
}

// Being static, this reads through loadResourceAsset and not through an object's own loader, so a
// replaced loader has no effect on the faces registered here.
void ManuscriptExportService::registerBuiltInPdfFaces()
{
    std::array<QByteArray, fontCount> fonts;
    for (size_t face = 0; face < fonts.size(); ++face)
        fonts[face] = loadResourceAsset(fontAssetPaths()[face]);
    ManuscriptExchange::registerPdfFaces(fonts[0], fonts[1], fonts[2], fonts[3], fonts[4]);
}

ManuscriptExportService::ManuscriptExportService(AssetLoader assetLoader) : m_assetLoader(std::move(assetLoader))
{
}

QString ManuscriptExportService::exportPublication(const QString &path, ManuscriptExportFormat format,
                                                   ProjectManuscriptRepository &database, std::optional<qint64> rootNodeId,
                                                   ManuscriptTemplate manuscriptTemplate,
                                                   const WorkProgress &progress) const
{
    // Reading takes about a fifth of a long book's PDF; the file's write is
    // the last step, after the last chance to stop.
    constexpr double read = 0.2;
    // The writer's progress fills the span from 0.2 to 0.98, which leaves the last 0.02 for the
    // write to disk.
    constexpr double built = 0.98;
    const QString target = ensureExtension(path, enumName(format));
    const ManuscriptDocument document =
        ManuscriptExchange::fromProject(database, database.path(), rootNodeId, progress.part(0, read));
    QByteArray bytes;
    switch (format) {
    case ManuscriptExportFormat::pdf: {
        std::array<QByteArray, fontCount> fonts;
        // Fonts are loaded for a PDF only, so a missing font asset cannot make a DOCX or EPUB
        // export fail.
        for (size_t face = 0; face < fonts.size(); ++face)
            fonts[face] = m_assetLoader(fontAssetPaths()[face]);
        // The thread count is left at its default of 0. When this runs off the application's
        // thread, registerBuiltInPdfFaces() must have run before.
        bytes = ManuscriptExchange::exportPdf(document, fonts[0], fonts[1], fonts[2], fonts[3], fonts[4],
                                              manuscriptTemplate, ManuscriptPageSize::a4, progress.part(read, built));
        break;
    }
    case ManuscriptExportFormat::epub:
        bytes = ManuscriptExchange::exportEpub(document, manuscriptTemplate, std::nullopt, progress.part(read, built));
        break;
    case ManuscriptExportFormat::docx:
        bytes = ManuscriptExchange::exportDocx(document, manuscriptTemplate, progress.part(read, built));
        break;
    }
    // Reports 98 of 100 while the destination is still untouched; this must stay ahead of
    // saveBytes().
    progress.step(qint64(built * 100), 100);
    saveBytes(target, bytes);
    return target;
}

QString ManuscriptExportService::exportText(const QString &path, bool markdown, ProjectManuscriptRepository &database,
                                            std::optional<qint64> rootNodeId, const WorkProgress &progress) const
{
    const QString target = ensureExtension(path, markdown ? QStringLiteral("md") : QStringLiteral("txt"));
    // The repository builds the complete text in one call, so progress has a single step, reported
    // before the file is written.
    const QByteArray bytes = database.buildExportText(markdown, rootNodeId).toUtf8();
    progress.step(1, 1);
    saveBytes(target, bytes);
    return target;
}

void ManuscriptExportService::saveBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The conditions run in order and stop at the first failure. A short write counts as a failure
    // too, and the target is replaced only by commit(), once every byte was accepted.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The reason is copied before cancelWriting() changes the state of the file object, so
        // that the message describes the step that failed.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw StateError(QStringLiteral("%1 could not be written: %2").arg(path, reason));
    }
}

// Appends and never replaces: "book.txt" with "pdf" gives "book.txt.pdf", while "Book.PDF" stays
// as it is. The extension is passed without its dot.
QString ManuscriptExportService::ensureExtension(const QString &path, const QString &extension)
{
    const QString wanted = u'.' + extension.toLower();
    const qsizetype slash = path.lastIndexOf(u'/');
    // Looking at the last component alone keeps a dot in a folder name out of the test:
    // "/a.b/book" becomes "/a.b/book.pdf". Without a slash the index is -1 and the whole path is
    // the component.
    const QStringView component = QStringView(path).mid(slash + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    // A dot at position 0 starts a hidden file's name, so ".pdf" becomes ".pdf.pdf".
    if (dot > 0 && component.mid(dot).toString().toLower() == wanted)
        return path;
    return path + wanted;
}

QString ManuscriptExportService::safeFileName(const QString &name)
{
    static const QRegularExpression forbidden(QStringLiteral("[<>:\"/\\\\|?*]+"));
    static const QRegularExpression whiteSpace = ecma::regex(u"\\s+");
    static const QRegularExpression underscores(QStringLiteral("_+"));
    // The steps build on each other. With surrounding blanks trimmed, Part 1: "End" turns into
    // Part_1___End_ after both replacements, then Part_1_End_ once runs are collapsed, and
    // Part_1_End at the end.
    QString result = ecma::trim(name);
    result.replace(forbidden, QStringLiteral("_"));
    result.replace(whiteSpace, QStringLiteral("_"));
    // Control characters (a NUL above all) have no place in a file name;
    // those that are white space became "_" above, the rest go.
    result.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    // Comes after the removal of control characters, which can bring two underscores together.
    result.replace(underscores, QStringLiteral("_"));
    // File systems limit a name to 255 bytes; 200 leave room for the
    // extension and for a temporary suffix while the file is written. The cut
    // falls between whole characters.
    constexpr qsizetype maxNameBytes = 200;
    if (result.toUtf8().size() > maxNameBytes) {
        qsizetype bytes = 0;
        qsizetype end = 0;
        while (end < result.size()) {
            // A surrogate pair is measured and kept as one unit of two QChars, so the cut cannot
            // split it.
            const qsizetype width = result.at(end).isHighSurrogate() && end + 1 < result.size() ? 2 : 1;
            const qsizetype charBytes = result.mid(end, width).toUtf8().size();
            // The limit counts bytes, not letters: of 150 Cyrillic letters at two bytes each, the
            // first 100 remain.
            if (bytes + charBytes > maxNameBytes)
                break;
            bytes += charBytes;
            end += width;
        }
        result.truncate(end);
    }
    // Runs were collapsed above, so removing one underscore at each end is enough. This follows
    // the cut because the cut can leave an underscore last.
    if (result.startsWith(u'_'))
        result.remove(0, 1);
    if (result.endsWith(u'_'))
        result.chop(1);
    return result.isEmpty() ? QStringLiteral("untitled_book") : result;
}

QString ManuscriptExportService::ensureProjectExtension(const QString &path)
{
    return ensureExtension(path, QStringLiteral("zembra"));
}

} // namespace zembra
