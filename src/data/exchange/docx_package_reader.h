#pragma once

// The package layer of the Word import: the ZIP archive, read in memory with
// hard limits, and the three lookup tables built from its parts (hyperlink
// targets, paragraph styles with their inheritance resolved, numbering).

#include "data/exchange/docx_xml_document.h"
#include "data/text/manuscript_text_model.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>
#include <optional>
#include <vector>

struct zip;

namespace zembra {

// Limits on what an archive may make the reader unpack. Declared sizes are
// never trusted: every entry is unpacked in chunks and counted as it comes.
struct DocxPackageLimits
{
    qint64 maxPartBytes = 64 * 1024 * 1024;
    qint64 maxTotalBytes = 256 * 1024 * 1024;
    qint64 maxEntries = 10'000;
};

// A ZIP archive held in memory. Entries are found by their exact names and
// only ever read into memory; nothing is extracted and no name is used as a
// path.
class DocxPackageReader
{
public:
    // Throws FormatError "The DOCX archive could not be read: ..." when the
    // bytes are not a readable archive or hold too many entries.
    explicit DocxPackageReader(const QByteArray &bytes, const DocxPackageLimits &limits = {});
    ~DocxPackageReader();
    DocxPackageReader(const DocxPackageReader &) = delete;
    DocxPackageReader &operator=(const DocxPackageReader &) = delete;

    // The unpacked bytes of the entry with exactly that name, or none when
    // there is no such entry. Throws FormatError for an encrypted or damaged
    // entry and for one that unpacks past the limits.
    std::optional<QByteArray> readEntry(const QString &name);

private:
    QByteArray _bytes; // the archive's memory must outlive it
    DocxPackageLimits _limits;
    zip *_archive = nullptr;
    qint64 _unpacked = 0;
};

// One paragraph style.
struct DocxStyleInfo
{
    std::optional<QString> basedOn;
    std::optional<int> headingLevel;
    bool isTitle = false;
    bool isQuote = false;

    // This style on top of its resolved base.
    DocxStyleInfo inherit(const DocxStyleInfo &base) const;

    bool operator==(const DocxStyleInfo &) const = default;
};

// One level of a numbering definition.
struct DocxListLevel
{
    bool ordered = true;
    int start = 1;

    bool operator==(const DocxListLevel &) const = default;
};

// A paragraph's place in a Word list.
struct DocxListReference
{
    QString numId;
    int level = 0; // 0 to 8
    DocxListLevel listLevel;
};

using DocxHyperlinkTargets = QHash<QString, QString>;
using DocxStyles = QHash<QString, DocxStyleInfo>;
using DocxNumbering = QHash<QString, std::map<int, DocxListLevel>>;

namespace detail {

// The entry decoded as strict UTF-8 and parsed; none when it is missing,
// empty, not UTF-8 or not well-formed. Limit errors of the archive propagate.
std::optional<DocxXmlDocument> docxPartXml(DocxPackageReader &package, const QString &name);

// The tables from parsed parts (an absent part gives an empty table).
DocxHyperlinkTargets docxHyperlinkTargets(const DocxXmlDocument *relationships);
DocxStyles docxStyles(const DocxXmlDocument *styles);
DocxNumbering docxNumbering(const DocxXmlDocument *numbering);

// The paragraphs ("p") and tables ("tbl") of the body, in document order,
// looking through any other wrapper element.
std::vector<int> docxDocumentBlocks(const DocxXmlDocument &xml, int body);

std::optional<DocxListReference> docxParagraphList(const DocxXmlDocument &xml, int paragraph,
                                                   const DocxNumbering &numbering);

// Element helpers; an element index of -1 stands for none.
std::optional<QStringView> docxAttribute(const DocxXmlDocument &xml, int element, DocxAttributeName name);
std::optional<QStringView> docxDescendantValue(const DocxXmlDocument &xml, int element, DocxName name);
bool docxBooleanProperty(const DocxXmlDocument &xml, int properties, DocxName name);
std::optional<QString> docxRunHexProperty(const DocxXmlDocument &xml, int properties, DocxName name,
                                          DocxAttributeName attribute);
std::optional<QString> docxParagraphStyle(const DocxXmlDocument &xml, int paragraph);
std::optional<ManuscriptTextAlignment> docxParagraphAlignment(const DocxXmlDocument &xml, int paragraph);
QString docxParagraphPlainText(const DocxXmlDocument &xml, int element);

// An integer as Word writes it (optional sign, decimal digits, blanks around),
// or none.
std::optional<int> docxInteger(std::optional<QStringView> text);

} // namespace detail
} // namespace zembra
