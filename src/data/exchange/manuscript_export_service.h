#pragma once

#include "data/exchange/manuscript_document.h"
#include "data/util/enum_names.h"
#include "data/util/work_progress.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace zembra {

class ProjectManuscriptRepository;

// The publication formats; a value's name is also the file extension.
enum class ManuscriptExportFormat { docx, epub, pdf };

template<> struct EnumNames<ManuscriptExportFormat> {
    static constexpr const char *typeName = "ManuscriptExportFormat";
    static constexpr std::array<const char *, 3> names{"docx", "epub", "pdf"};
};

// Turns the open project into an export file on disk, and names files.
// Nothing is written until the whole file is built, and then it is written
// through a temporary file renamed into place, so a failure never leaves a
// half-written file where the old one was.
class ManuscriptExportService
{
public:
    // Loads a built-in asset by its path ("assets/fonts/NotoSans-Regular.ttf");
    // throws when the asset is missing.
    using AssetLoader = std::function<QByteArray(const QString &assetPath)>;

    // The PDF faces, in the order the PDF writer takes them: regular, bold,
    // italic, bold italic, symbols.
    static constexpr std::size_t fontCount = 5;
    static const std::array<QString, fontCount> &fontAssetPaths();

    // Reads "assets/<path>" from the application's resources (":/<path>", the
    // fonts being compiled in as ":/fonts/...").
    static QByteArray loadResourceAsset(const QString &assetPath);
    // Registers the built-in PDF faces with the application's font database
    // (ManuscriptExchange::registerPdfFaces), once for the run of the
    // program: on the application's thread, before a PDF is laid out on
    // another. Throws when a face cannot be loaded.
    static void registerBuiltInPdfFaces();

    explicit ManuscriptExportService(AssetLoader assetLoader = &ManuscriptExportService::loadResourceAsset);

    // Builds the manuscript of the whole book (no root) or of one subtree,
    // writes it in the format and answers the path written (the given path
    // with the format's extension unless it has it already). Errors of the
    // store, the fonts, the writer or the file reach the caller. The progress
    // counts the sections read, then those written; a stop asked for before
    // the file is written leaves the destination untouched.
    QString exportPublication(const QString &path, ManuscriptExportFormat format, ProjectManuscriptRepository &database,
                              std::optional<qint64> rootNodeId, ManuscriptTemplate manuscriptTemplate,
                              const WorkProgress &progress = {}) const;

    // The Markdown (".md") or plain-text (".txt") export as UTF-8 without a
    // byte-order mark; answers the path written.
    QString exportText(const QString &path, bool markdown, ProjectManuscriptRepository &database,
                       std::optional<qint64> rootNodeId, const WorkProgress &progress = {}) const;

    // Writes the bytes to the path through a temporary file in the same folder
    // that replaces the target only once complete. Throws StateError on failure.
    static void saveBytes(const QString &path, const QByteArray &bytes);

    // The path with "." + extension appended unless its last component already
    // ends in that extension (compared without regard to case).
    static QString ensureExtension(const QString &path, const QString &extension);
    // A file name (without extension) made from any text: characters that
    // file systems refuse and runs of white space become one "_", control
    // characters go, and the name is cut to 200 UTF-8 bytes; never empty.
    static QString safeFileName(const QString &name);
    static QString ensureProjectExtension(const QString &path);

private:
    AssetLoader m_assetLoader;
};

} // namespace zembra
