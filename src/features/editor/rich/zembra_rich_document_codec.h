#pragma once

#include "data/text/manuscript_text_model.h"
#include "features/editor/rich/rich_document.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace zembra {

// The image of a project image: its data is the JSON object {"imageId",
// "altText", "caption"} (the texts may be null).
class ZembraImageEmbed
{
public:
    static inline const QString kType = QStringLiteral("zembra-image");

    static RichEmbed make(qint64 imageId, const std::optional<QString> &altText,
                          const std::optional<QString> &caption);

    explicit ZembraImageEmbed(const RichEmbed &embed) : _data(embed.data) {}

    // The data decoded as an object; empty when it is not one.
    QVariantMap metadata() const;
    // The "imageId" number (a fraction is cut off); none when absent.
    std::optional<qint64> imageId() const;
    std::optional<QString> altText() const;
    std::optional<QString> caption() const;

private:
    QString _data;
};

// A table: its data is the pipe table as ManuscriptFormatting writes it.
struct ZembraTableEmbed
{
    static inline const QString kType = QStringLiteral("zembra-table");
    static RichEmbed make(const QString &data) { return {kType, data}; }
};

// An important callout: its data is the callout's inline Markdown, lines
// separated by "\n".
struct ZembraImportantEmbed
{
    static inline const QString kType = QStringLiteral("zembra-important");
    static RichEmbed make(const QString &data) { return {kType, data}; }
};

// A scene break; every divider is the same embed with empty data.
struct ZembraDividerEmbed
{
    static inline const QString kType = QStringLiteral("zembra-divider");
    static const RichEmbed &shared();
};

// Attribute keys and values the stored text carries.
namespace rich_keys {
inline const QString bold = QStringLiteral("bold");
inline const QString italic = QStringLiteral("italic");
inline const QString code = QStringLiteral("code");
inline const QString strike = QStringLiteral("strike");
inline const QString link = QStringLiteral("link");
inline const QString color = QStringLiteral("color");
inline const QString background = QStringLiteral("background");
inline const QString header = QStringLiteral("header");
inline const QString blockquote = QStringLiteral("blockquote");
inline const QString list = QStringLiteral("list");
inline const QString indent = QStringLiteral("indent");
inline const QString align = QStringLiteral("align");
inline const QString codeBlock = QStringLiteral("code-block");
inline const QString bullet = QStringLiteral("bullet");
inline const QString ordered = QStringLiteral("ordered");
} // namespace rich_keys

// Translates between the stored text format and the editor's document.
// Reading goes through ManuscriptFormatting::parse; writing uses its run,
// table and marker writers. Pure functions, no state.
class ZembraRichDocumentCodec
{
public:
    // The deepest list level read from stored text.
    static constexpr int kMaxReadIndent = 8;
    // The background of comment highlights, never written.
    static inline const QString kCommentHighlight = QStringLiteral("#FFF3C4");
    // Stands for an explicit empty paragraph between reading and parsing.
    static inline const QString kBlankParagraphToken = QStringLiteral("ZEMBRA_INTERNAL_BLANK_PARAGRAPH_7F3A9C");

    static RichDocument fromMarkdown(const QString &stored);
    static QString toMarkdown(const RichDocument &document);
    // Where the text that starts at each document position stands in
    // `written`, the document's toMarkdown: one offset per position, none for a
    // position on a line end or an embed, or whose text the writing spells in
    // another way once it no longer starts there (a "1." at a line's start).
    static QList<std::optional<qsizetype>> writtenOffsets(const RichDocument &document, const QList<int> &positions,
                                                          const QString &written);
    static std::optional<ManuscriptTable> tableFromEmbed(const RichEmbed &embed);
    // "\r\n" and then any remaining "\r" become "\n".
    static QString normalizePastedPlainText(const QString &text);

    // The stored form of one embed line ("---", the callout, the reference,
    // the table); empty for an unknown embed or an image without an id.
    static QString embedMarkdown(const RichEmbed &embed);
    // True when `value` is "#" and six hex digits once trimmed.
    static bool isHexColor(const QString &value);
    // The inline run a piece of text with these attributes becomes.
    static ManuscriptTextRun runFor(const QString &text, const RichAttributes &attributes);
    // The inline attributes a run becomes (the inverse of runFor).
    static RichAttributes attributesFor(const ManuscriptTextRun &run);
};

} // namespace zembra
