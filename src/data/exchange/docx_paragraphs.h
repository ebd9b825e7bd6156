#pragma once

// Word import, paragraph level: recognises headings that start sections and
// the paragraph that titles the document, and converts the remaining
// paragraphs and tables into stored-text blocks.

#include "data/exchange/docx_package_reader.h"
#include "data/exchange/manuscript_document.h"
#include "data/text/manuscript_text_model.h"

#include <QList>
#include <QString>
#include <optional>

namespace zembra {

// One formatted piece of a paragraph.
struct DocxImportedRun
{
    QString text; // tabs and line breaks included
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool strike = false;
    std::optional<QString> link;
    std::optional<QString> color;      // "#" and six upper-case hex digits
    std::optional<QString> background; // the same

    bool hasSameFormatting(const DocxImportedRun &other) const;
};

namespace detail {

// The characters the produced texts may hold in all: escaping can make the
// text longer than the part it came from, and this keeps that bounded.
constexpr qsizetype docxMaxOutputCharacters = 64 * 1024 * 1024;

// The heading level a paragraph style gives: the resolved style's own level,
// else one read from a style id such as "Heading2"; none otherwise.
std::optional<int> docxHeadingLevel(const std::optional<QString> &styleId, const DocxStyleInfo *style);

// Whether a paragraph's text could be a heading (short, no clock time, no
// dash or check box in front, no closing punctuation).
bool docxTextLooksLikeHeading(QStringView text);

// An unstyled, unnumbered paragraph whose every non-blank run is bold.
bool docxParagraphIsManualHeading(const DocxXmlDocument &xml, int paragraph);

// The runs of a paragraph (or of any element), neighbours of equal formatting
// merged, empty runs skipped.
QList<DocxImportedRun> docxParagraphRuns(const DocxXmlDocument &xml, int element,
                                         const DocxHyperlinkTargets &targets);

// The target of the hyperlink around a run, or none.
std::optional<QString> docxRunLink(const DocxXmlDocument &xml, int run, const DocxHyperlinkTargets &targets);

// Runs as inline stored text, white space at both ends dropped. Every
// character that Markdown would read as syntax is escaped, and white space at
// the edges of emphasis stands outside the delimiters.
QString docxRunsMarkdown(const QList<DocxImportedRun> &runs);

// The paragraph's inline stored text, trimmed.
QString docxParagraphMarkdown(const DocxXmlDocument &xml, int element, const DocxHyperlinkTargets &targets);

// A pipe table, or the empty string for a table without cells. The number of
// characters written is added to used; past docxMaxOutputCharacters the
// import fails.
QString docxTableMarkdown(const DocxXmlDocument &xml, int table, const DocxHyperlinkTargets &targets,
                          qsizetype &used);

// The whole import of a parsed document part with its tables.
ManuscriptDocument docxDocument(const DocxXmlDocument &xml, const DocxHyperlinkTargets &targets,
                                const DocxStyles &styles, const DocxNumbering &numbering,
                                const QString &baseName);

} // namespace detail
} // namespace zembra
