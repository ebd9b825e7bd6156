#pragma once

// Builds ZIP archives and Word packages in memory for the import tests, with
// libzip: ordinary packages from a document body, and hostile archives (huge
// generated entries, encrypted entries, odd names) that no converter makes.

#include "data/exchange/manuscript_document.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <ostream>
#include <vector>

namespace zembra::import_testing {

struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    // When set, the entry's content is this many bytes repeating `data`
    // (generated while compressing, never held in memory).
    qint64 generatedSize = -1;
    bool encrypted = false;
    bool stored = false; // no compression
};

QByteArray buildZip(const std::vector<ZipEntry> &entries);

// "word/document.xml" holding the body inside the usual namespaces.
QByteArray wordDocumentXml(const QString &body);

struct DocxParts
{
    QString body;
    std::optional<QString> styles;        // inner XML of w:styles
    std::optional<QString> numbering;     // inner XML of w:numbering
    std::optional<QString> relationships; // inner XML of Relationships
};

QByteArray buildDocx(const DocxParts &parts);

// Small XML writers for bodies.
QString paragraph(const QString &runs, const QString &properties = {});
QString styledParagraph(const QString &styleId, const QString &text);
QString run(const QString &text, const QString &properties = {});
QString textParagraph(const QString &text);

// Imports bytes as "Book.docx".
ManuscriptDocument importDocx(const QByteArray &bytes);

// A compact line per section: "2 'Title' title newpage | text".
std::string describeSections(const ManuscriptDocument &document);
std::string describeSection(const ManuscriptSection &section);

} // namespace zembra::import_testing

namespace zembra {
void PrintTo(const ManuscriptSection &section, std::ostream *out);
}
