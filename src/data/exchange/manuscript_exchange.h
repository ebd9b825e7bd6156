#pragma once

#include "data/exchange/manuscript_document.h"
#include "data/util/work_progress.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace zembra {

class ProjectManuscriptRepository;

// Every manuscript that leaves or enters the project passes through here.
// Static operations only; nothing is kept between calls.
class ManuscriptExchange
{
public:
    // Reads a picked file's bytes into a document, by the file name's
    // extension (.txt, .md, .markdown, .docx). Throws FormatError with a
    // clear message for a file it cannot read.
    static ManuscriptDocument importBytes(const QByteArray &bytes, const QString &fileName);

    // The whole book (no root) or one subtree of the project, in reading order.
    // The progress counts the sections read.
    static ManuscriptDocument fromProject(ProjectManuscriptRepository &database, const QString &projectPath,
                                          std::optional<qint64> rootNodeId, const WorkProgress &progress = {});

    // The progress's stop is looked at before each section and while the
    // archive is compressed.
    static QByteArray exportDocx(const ManuscriptDocument &document, ManuscriptTemplate manuscriptTemplate,
                                 const WorkProgress &progress = {});
    // The package's modification time (dcterms:modified) is the time of the
    // export, in UTC to the second; `modifiedAt` (milliseconds since the
    // epoch) fixes it instead. The progress's stop is looked at as in
    // exportDocx.
    static QByteArray exportEpub(const ManuscriptDocument &document, ManuscriptTemplate manuscriptTemplate,
                                 std::optional<qint64> modifiedAt = std::nullopt, const WorkProgress &progress = {});
    // The four Noto Sans faces set the text; the symbol face draws the
    // characters they lack (list bullets among them) and is embedded with them.
    // The pages are laid out on `threadCount` threads (0: as many as the
    // machine has); the file is the same for any number. Off the application's
    // thread the faces must have been registered (registerPdfFaces) first;
    // on it they are registered here when they were not. The progress's stop
    // is looked at between sections and pages.
    static QByteArray exportPdf(const ManuscriptDocument &document, const QByteArray &regularFont,
                                const QByteArray &boldFont, const QByteArray &italicFont,
                                const QByteArray &boldItalicFont, const QByteArray &symbolFont,
                                ManuscriptTemplate manuscriptTemplate,
                                ManuscriptPageSize pageSize = ManuscriptPageSize::a4,
                                const WorkProgress &progress = {}, int threadCount = 0);
    // Registers the faces with the application's font database, once for the
    // whole run of the program; on the application's thread only, so that
    // layouts on other threads find them there without changing the database.
    // Throws FormatError when a face cannot be read, or off that thread.
    static void registerPdfFaces(const QByteArray &regularFont, const QByteArray &boldFont,
                                 const QByteArray &italicFont, const QByteArray &boldItalicFont,
                                 const QByteArray &symbolFont);
};

} // namespace zembra
