/*
 * Converts between the stored Markdown text and the rich document of the visual editor. Reading
 * marks extra blank lines, has ManuscriptFormatting parse the text into blocks, and appends each
 * block as text or an embed, followed by a line end that carries the block's attributes. Writing
 * goes the other way: readLines gathers the operations into lines, and toMarkdown writes them in
 * order while it tracks the open code fence, the list numbering and the blank lines still to be
 * written. writtenOffsets runs that same writer on a marked copy of a document to find where its
 * characters land in the text.
 */
#include "features/editor/rich/zembra_rich_document_codec.h"

#include "data/text/book_image_markdown.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/enum_names.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zembra {

namespace {

using Json = nlohmann::ordered_json;

// Parses without exceptions (the last argument of parse). Malformed JSON, and valid JSON that is
// not an object, such as "[1]", both give an empty object, so callers can look up keys without a
// check.
Json parseObject(const QString &data)
{
    const QByteArray bytes = data.toUtf8();
    Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Json::object();
    return json;
}

// None when the key is missing and also when its value is not a string, which covers the null that
// ZembraImageEmbed::make writes for an absent text. An empty string is still returned as a text.
std::optional<QString> textEntry(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Arrays and objects are converted recursively, and null becomes an invalid QVariant. A
// QVariantMap sorts by key, so the order of the JSON keys is not kept.
QVariant toVariant(const Json &json)
{
    switch (json.type()) {
    case Json::value_t::boolean: return json.get<bool>();
    case Json::value_t::number_integer: return qint64(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: return quint64(json.get<std::uint64_t>());
    case Json::value_t::number_float: return json.get<double>();
    case Json::value_t::string: return QString::fromStdString(json.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        for (const auto &item : json)
            list.append(toVariant(item));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = json.begin(); it != json.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    default: return {};
    }
}

// A missing key counts as false, which is why attributesFor can leave out whatever is not set.
bool isTrue(const RichAttributes &attributes, const QString &key)
{
    const auto it = attributes.constFind(key);
    return it != attributes.constEnd() && it->toBool();
}

QString textValue(const RichAttributes &attributes, const QString &key)
{
    const auto it = attributes.constFind(key);
    return it == attributes.constEnd() ? QString() : it->toString();
}

// Compares with the name of each enumerator, so the values must run from 0 without gaps. An
// unknown or empty name gives none, and toMarkdown then writes no alignment marker.
std::optional<ManuscriptTextAlignment> alignmentNamed(const QString &name)
{
    for (size_t i = 0; i < enumCount<ManuscriptTextAlignment>(); ++i) {
        const auto value = ManuscriptTextAlignment(i);
        if (name == enumName(value))
            return value;
    }
    return std::nullopt;
}

// ---- Reading ------------------------------------------------------------------

// Markdown folds blank lines between blocks into one separator; the editor
// keeps empty lines. Each blank line beyond the first becomes a paragraph
// holding only the token.
QString markExplicitBlankParagraphs(const QString &stored)
{
    // Line ends are unified first, as the split knows only line feeds.
    const QStringList lines = ZembraRichDocumentCodec::normalizePastedPlainText(stored).split(u'\n');
    QStringList out;
    bool inFence = false;
    bool seenText = false;
    for (qsizetype i = 0; i < lines.size();) {
        const QString &line = lines[i];
        // Each line that starts with three backticks opens or closes a fence. Blank lines between
        // the two belong to the code and must not be given tokens.
        if (ecma::trimLeft(line).startsWith(QStringLiteral("```"))) {
            inFence = !inFence;
            out.append(line);
            seenText = true;
            ++i;
            continue;
        }
        if (inFence || !ecma::isBlank(line)) {
            out.append(line);
            seenText = seenText || !ecma::isBlank(line);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < lines.size() && ecma::isBlank(lines[end]))
            ++end;
        const qsizetype count = end - i;
        // A run of n blank lines gives n - 1 tokens: "a", two blank lines, "b" becomes "a", blank,
        // token, blank, "b". Each token needs a blank line on both sides to be a paragraph of its
        // own. Runs before the first text or at the end of the text get no tokens.
        if (seenText && end < lines.size() && count >= 2) {
            out.append(QString());
            for (qsizetype k = 0; k < count - 1; ++k) {
                out.append(ZembraRichDocumentCodec::kBlankParagraphToken);
                out.append(QString());
            }
        } else {
            for (qsizetype k = i; k < end; ++k)
                out.append(lines[k]);
        }
        i = end;
    }
    return out.join(u'\n');
}

// Line feeds inside a block's runs are line breaks within its line.
void insertRuns(RichDocument &document, const QList<ManuscriptTextRun> &runs)
{
    for (const ManuscriptTextRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        QString text = run.text;
        // A line feed left in the text would end the document's line here and split the block in
        // two; runFor turns the break back into a line feed on writing.
        text.replace(u'\n', RichDocument::kLineBreak);
        document.insertText(text, ZembraRichDocumentCodec::attributesFor(run));
    }
}

RichAttributes blockAttributes(const ManuscriptBlock &block)
{
    RichAttributes attributes;
    if (block.alignment)
        attributes.insert(rich_keys::align, enumName(*block.alignment));
    return attributes;
}

QString plainRunsText(const QList<ManuscriptTextRun> &runs)
{
    QString text;
    for (const auto &run : runs)
        text += run.text;
    return text;
}

// ---- Writing ------------------------------------------------------------------

struct RichLine
{
    QList<ManuscriptTextRun> runs;
    // The text as the document holds it, with kLineBreak for breaks, while the runs already hold
    // line feeds. Code lines are written from this text, other text lines from the runs.
    QString text;
    RichAttributes attributes;
    // When set, the line is an embed and the other fields stay empty. An empty string still counts
    // as set.
    std::optional<QString> embedMarkdown;
    bool hasText() const { return !text.isEmpty(); }
};

QList<RichLine> readLines(const RichDocument &document)
{
    QList<RichLine> lines;
    RichLine current;
    std::optional<QString> pendingEmbed;
    auto endLine = [&](const RichAttributes &attributes) {
        // The line end after an embed belongs to the embed, so it does not add an empty line of
        // its own.
        if (pendingEmbed) {
            RichLine line;
            line.embedMarkdown = pendingEmbed;
            lines.append(std::move(line));
        } else {
            current.attributes = attributes;
            lines.append(std::move(current));
        }
        // The line has been moved from by now, so it is replaced before it is filled again.
        current = RichLine();
        pendingEmbed.reset();
    };
    for (const RichOperation &op : document.operations()) {
        if (op.isEmbed()) {
            pendingEmbed = ZembraRichDocumentCodec::embedMarkdown(*op.embed);
            continue;
        }
        // Attributes describe the block only when the line end is an operation of its own. In a
        // bold "a\nb" they belong to the characters, and the line in between ends without block
        // attributes.
        const bool lineEndOnly = op.text.size() == 1 && op.text[0] == u'\n';
        qsizetype from = 0;
        // The bound includes the size itself: after "a\n" one more pass starts at 2, finds an
        // empty piece and no line feed, and leaves the loop.
        while (from <= op.text.size()) {
            const qsizetype newline = op.text.indexOf(u'\n', from);
            const QString piece = op.text.mid(from, newline < 0 ? -1 : newline - from);
            if (!piece.isEmpty()) {
                current.text += piece;
                ManuscriptTextRun run = ZembraRichDocumentCodec::runFor(piece, op.attributes);
                // Neighbours that write alike are one run: two code spans side
                // by side would read back as one span holding the backticks.
                if (!current.runs.isEmpty() && current.runs.last().sameFormatting(run))
                    current.runs.last().text += run.text;
                else
                    current.runs.append(std::move(run));
            }
            if (newline < 0)
                break;
            endLine(lineEndOnly ? op.attributes : RichAttributes());
            from = newline + 1;
        }
    }
    // A last line that has no line end is still a line.
    if (current.hasText() || pendingEmbed)
        endLine({});
    // Lines without text at the end are dropped whatever their attributes, so the closing line end
    // of a document adds nothing to the writing. Embeds stop this.
    while (!lines.isEmpty() && !lines.last().embedMarkdown && !lines.last().hasText())
        lines.removeLast();
    return lines;
}

// Marks a place in a document's writing: a private-use character that no
// writer escapes, trims or moves.
constexpr QChar kPlaceMark = QChar(0xE000);
// Places whose marks together change the writing are looked for one by one,
// up to this many.
constexpr qsizetype kMaxSinglePlaces = 32;

// The document (normalised: every "\n" its own operation) with a mark before
// the character at each position, in ascending order, each on a text
// character. The mark takes that character's attributes, so that it is
// written inside the same markers.
RichDocument withPlaceMarks(const RichDocument &normalized, const QList<int> &positions)
{
    RichDocument out;
    qsizetype next = 0;
    qsizetype position = 0;
    for (const RichOperation &op : normalized.operations()) {
        const qsizetype length = op.text.size();
        if (op.isEmbed()) {
            out.insertEmbed(*op.embed);
        } else if (op.text == u"\n") {
            out.insertLineEnd(op.attributes);
        } else {
            qsizetype from = 0;
            // For "cat" at position 4 and a mark asked at 5, `at` is 1 and the pieces are "c", the
            // mark and "at". A position on a line end or an embed would not be used up there and
            // would make `at` negative in the next text, so writtenOffsets filters those out
            // beforehand.
            while (next < positions.size() && positions[next] < position + length) {
                const qsizetype at = positions[next] - position;
                out.insertText(op.text.mid(from, at - from), op.attributes);
                out.insertText(QString(kPlaceMark), op.attributes);
                from = at;
                ++next;
            }
            out.insertText(op.text.mid(from), op.attributes);
        }
        position += length;
    }
    return out;
}

// Where the marks stand in a writing, counted without them; none when the
// writing without them is not `written`.
std::optional<QList<qsizetype>> placeMarkOffsets(const QString &marked, const QString &written, qsizetype count)
{
    // Walks both texts together and steps over the marks: a mark in "**|cat**", shown here as a
    // bar, gives offset 2 in "**cat**".
    QList<qsizetype> offsets;
    offsets.reserve(count);
    qsizetype length = 0;
    qsizetype at = 0;
    for (const QChar c : marked) {
        if (c == kPlaceMark) {
            offsets.append(length);
            continue;
        }
        if (at >= written.size() || written[at] != c)
            return std::nullopt;
        ++at;
        ++length;
    }
    // Fails when `written` goes on after the marked text ends, or when a mark was lost or doubled
    // by the writer, since the offsets could then not be matched to the places.
    if (at != written.size() || offsets.size() != count)
        return std::nullopt;
    return offsets;
}

// Continuation lines of a block that spans several lines (line breaks).
QString indentContinuation(const QString &markdown, const QString &prefix)
{
    // With a prefix of two blanks "a\nb" becomes "a\n  b". The first line gets no prefix, because
    // the caller writes the marker there.
    if (!markdown.contains(u'\n'))
        return markdown;
    QString out = markdown;
    out.replace(u'\n', u'\n' + prefix);
    return out;
}

} // namespace

// ---- Embeds ---------------------------------------------------------------------

RichEmbed ZembraImageEmbed::make(qint64 imageId, const std::optional<QString> &altText,
                                 const std::optional<QString> &caption)
{
    // An absent text is written as null and an empty one as "", so the two stay apart on reading.
    // The ordered JSON type keeps the keys in this order, so equal values give equal data strings.
    Json json = Json::object();
    json["imageId"] = imageId;
    json["altText"] = altText ? Json(altText->toStdString()) : Json(nullptr);
    json["caption"] = caption ? Json(caption->toStdString()) : Json(nullptr);
    return {kType, QString::fromStdString(json.dump())};
}

QVariantMap ZembraImageEmbed::metadata() const
{
    return toVariant(parseObject(_data)).toMap();
}

// Accepts JSON numbers only, so an id written as the string "12" gives none. A fraction is cut
// off: 12.7 reads as 12.
std::optional<qint64> ZembraImageEmbed::imageId() const
{
    const Json json = parseObject(_data);
    const auto it = json.find("imageId");
    if (it == json.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_integer())
        return qint64(it->get<std::int64_t>());
    const double value = std::trunc(it->get<double>());
    // Converting a double outside the range of qint64 is undefined, so the limit stays a little
    // below its maximum of about 9.22e18.
    if (!std::isfinite(value) || std::abs(value) > 9.0e18)
        return std::nullopt;
    return qint64(value);
}

std::optional<QString> ZembraImageEmbed::altText() const
{
    return textEntry(parseObject(_data), "altText");
}

std::optional<QString> ZembraImageEmbed::caption() const
{
    return textEntry(parseObject(_data), "caption");
}

const RichEmbed &ZembraDividerEmbed::shared()
{
    static const RichEmbed divider{kType, QString()};
    return divider;
}

// ---- Codec ----------------------------------------------------------------------

QString ZembraRichDocumentCodec::normalizePastedPlainText(const QString &text)
{
    // The pair must go first. If single carriage returns were replaced before it, "a\r\nb" would
    // become "a\n\nb" and gain a blank line.
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

bool ZembraRichDocumentCodec::isHexColor(const QString &value)
{
    // Blanks around the value are accepted, so callers trim again before they keep it. The length
    // check leaves only "#" and six digits; "#fff" is refused.
    const QString trimmed = ecma::trim(value);
    if (trimmed.size() != 7 || trimmed[0] != u'#')
        return false;
    for (qsizetype i = 1; i < 7; ++i) {
        // isxdigit is defined only for the values of an unsigned char, so a character outside
        // ASCII is replaced by "g", which is no hex digit and fails the test.
        if (!isxdigit(trimmed[i].unicode() < 128 ? trimmed[i].toLatin1() : 'g'))
            return false;
    }
    return true;
}

ManuscriptTextRun ZembraRichDocumentCodec::runFor(const QString &text, const RichAttributes &attributes)
{
    ManuscriptTextRun run;
    run.text = text;
    run.text.replace(RichDocument::kLineBreak, u'\n');
    if (attributes.isEmpty())
        return run;
    run.bold = isTrue(attributes, rich_keys::bold);
    run.italic = isTrue(attributes, rich_keys::italic);
    run.code = isTrue(attributes, rich_keys::code);
    run.strikethrough = isTrue(attributes, rich_keys::strike);
    // A link of blanks alone counts as no link.
    const QString link = ecma::trim(textValue(attributes, rich_keys::link));
    if (!link.isEmpty())
        run.link = link;
    const QString color = textValue(attributes, rich_keys::color);
    if (isHexColor(color))
        run.color = ecma::trim(color).toUpper();
    const QString background = textValue(attributes, rich_keys::background);
    // A background equal to kCommentHighlight is left out of the run and so does not reach the
    // stored text. The comparison uses the trimmed value in upper case, so the constant has to be
    // in upper case to match.
    if (isHexColor(background) && ecma::trim(background).toUpper() != kCommentHighlight)
        run.background = ecma::trim(background).toUpper();
    return run;
}

// The counterpart of runFor, which reads a missing key as not set. Colors are passed on as they
// are; their form is checked only in runFor.
RichAttributes ZembraRichDocumentCodec::attributesFor(const ManuscriptTextRun &run)
{
    RichAttributes attributes;
    if (run.bold)
        attributes.insert(rich_keys::bold, true);
    if (run.italic)
        attributes.insert(rich_keys::italic, true);
    if (run.code)
        attributes.insert(rich_keys::code, true);
    if (run.strikethrough)
        attributes.insert(rich_keys::strike, true);
    if (run.link)
        attributes.insert(rich_keys::link, *run.link);
    if (run.color)
        attributes.insert(rich_keys::color, *run.color);
    if (run.background)
        attributes.insert(rich_keys::background, *run.background);
    return attributes;
}

QString ZembraRichDocumentCodec::embedMarkdown(const RichEmbed &embed)
{
    if (embed.type == ZembraImportantEmbed::kType) {
        QStringList lines = embed.data.split(u'\n');
        // Every line gets the quote sign, blank ones too: "a\n\nb" becomes "> a", "> " and "> b".
        // A bare blank line would end the quote.
        for (QString &line : lines)
            line.prepend(QStringLiteral("> "));
        return QStringLiteral("> [!IMPORTANT]\n") + lines.join(u'\n');
    }
    if (embed.type == ZembraImageEmbed::kType) {
        const ZembraImageEmbed image(embed);
        const auto id = image.imageId();
        if (!id)
            return {};
        // The reference writer escapes the alternative text and the caption so
        // that both read back whole.
        return BookImageMarkdown::reference(*id, QStringLiteral("Image"), image.altText(), image.caption());
    }
    if (embed.type == ZembraDividerEmbed::kType)
        return QStringLiteral("---");
    // fromMarkdown already stored the table as Markdown, so the data is written as it stands.
    if (embed.type == ZembraTableEmbed::kType)
        return embed.data;
    return {};
}

// Returns the first table block found in the embed's Markdown, and none when the data holds no
// table.
std::optional<ManuscriptTable> ZembraRichDocumentCodec::tableFromEmbed(const RichEmbed &embed)
{
    for (const ManuscriptBlock &block : ManuscriptFormatting::parse(embed.data)) {
        if (block.type == ManuscriptBlockType::table)
            return block.table;
    }
    return std::nullopt;
}

RichDocument ZembraRichDocumentCodec::fromMarkdown(const QString &stored)
{
    // The marking has to come before the parse, which folds the blank lines and would lose their
    // number.
    const QList<ManuscriptBlock> blocks = ManuscriptFormatting::parse(markExplicitBlankParagraphs(stored));
    RichDocument document;
    for (const ManuscriptBlock &block : blocks) {
        switch (block.type) {
        case ManuscriptBlockType::paragraph:
            // The token itself does not enter the document: its paragraph becomes an empty line,
            // which toMarkdown counts and writes as a blank line again.
            if (plainRunsText(block.runs) == kBlankParagraphToken) {
                document.insertLineEnd();
                break;
            }
            insertRuns(document, block.runs);
            document.insertLineEnd(blockAttributes(block));
            break;
        case ManuscriptBlockType::heading: {
            insertRuns(document, block.runs);
            RichAttributes attributes = blockAttributes(block);
            attributes.insert(rich_keys::header, std::clamp(block.level, 1, 6));
            document.insertLineEnd(attributes);
            break;
        }
        case ManuscriptBlockType::quote: {
            insertRuns(document, block.runs);
            RichAttributes attributes = blockAttributes(block);
            attributes.insert(rich_keys::blockquote, true);
            document.insertLineEnd(attributes);
            break;
        }
        case ManuscriptBlockType::unorderedListItem:
        case ManuscriptBlockType::orderedListItem: {
            insertRuns(document, block.runs);
            RichAttributes attributes = blockAttributes(block);
            attributes.insert(rich_keys::list, block.type == ManuscriptBlockType::orderedListItem
                                                   ? rich_keys::ordered : rich_keys::bullet);
            // An indent of 0 is left out; toMarkdown reads the missing key as 0.
            if (block.indent > 0)
                attributes.insert(rich_keys::indent, std::min(block.indent, kMaxReadIndent));
            document.insertLineEnd(attributes);
            break;
        }
        case ManuscriptBlockType::code: {
            // Each line of code becomes a document line with the code attribute, empty ones
            // included, and toMarkdown gathers neighbouring code lines into one fence.
            const QStringList pieces = plainRunsText(block.runs).split(u'\n');
            for (const QString &piece : pieces) {
                document.insertText(piece);
                document.insertLineEnd({{rich_keys::codeBlock, true}});
            }
            break;
        }
        case ManuscriptBlockType::divider:
            document.insertEmbed(ZembraDividerEmbed::shared());
            document.insertLineEnd();
            break;
        case ManuscriptBlockType::image:
            // An image block without an id adds nothing to the document, not even a line end.
            if (block.imageId) {
                document.insertEmbed(ZembraImageEmbed::make(*block.imageId, block.altText, block.caption));
                document.insertLineEnd();
            }
            break;
        case ManuscriptBlockType::important:
            document.insertEmbed(ZembraImportantEmbed::make(ManuscriptFormatting::runsToMarkdown(block.runs)));
            document.insertLineEnd();
            break;
        case ManuscriptBlockType::table:
            if (block.table) {
                document.insertEmbed(ZembraTableEmbed::make(ManuscriptFormatting::tableToMarkdown(*block.table)));
                document.insertLineEnd();
            }
            break;
        }
    }
    // An empty text still gives a document with one line.
    if (document.operations().isEmpty())
        document.insertLineEnd();
    return document;
}

QList<std::optional<qsizetype>> ZembraRichDocumentCodec::writtenOffsets(const RichDocument &document,
                                                                        const QList<int> &positions,
                                                                        const QString &written)
{
    // One entry for each asked position, in the order asked and with duplicates kept. An entry
    // stays empty for a position out of range, on a line end or on an embed, and where no offset
    // could be found.
    QList<std::optional<qsizetype>> result(positions.size());
    const RichDocument normalized = document.normalized();
    const QString plain = normalized.plainText();
    // A mark character that is already in the text could not be told from an inserted one, so no
    // offsets are given at all.
    if (plain.contains(kPlaceMark) || written.contains(kPlaceMark))
        return result;
    QList<int> places;
    for (const int position : positions) {
        if (position >= 0 && position < plain.size() && plain[position] != u'\n'
            && plain[position] != RichDocument::kObjectCharacter)
            places.append(position);
    }
    std::sort(places.begin(), places.end());
    // withPlaceMarks walks the positions once in ascending order, and `place` expects as many
    // marks back as it put in, so the list is sorted and freed of duplicates.
    places.erase(std::unique(places.begin(), places.end()), places.end());
    if (places.isEmpty())
        return result;
    const auto place = [&](const QList<int> &marks) {
        return placeMarkOffsets(toMarkdown(withPlaceMarks(normalized, marks)), written, marks.size());
    };
    QHash<int, qsizetype> found;
    if (const auto all = place(places)) {
        for (qsizetype i = 0; i < places.size(); ++i)
            found.insert(places[i], (*all)[i]);
    } else if (places.size() > 1) {
        // A mark that changes the writing (before a "1." that starts a line,
        // say) spoils only its own place.
        for (qsizetype i = 0; i < std::min(places.size(), kMaxSinglePlaces); ++i) {
            // Each try writes the whole document again, hence the limit; the lowest places are
            // tried first. A result holds exactly one offset, as placeMarkOffsets has checked the
            // count.
            if (const auto one = place({places[i]}))
                found.insert(places[i], one->first());
        }
    }
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const auto it = found.constFind(positions[i]);
        if (it != found.constEnd())
            result[i] = *it;
    }
    return result;
}

QString ZembraRichDocumentCodec::toMarkdown(const RichDocument &document)
{
    const QList<RichLine> lines = readLines(document);
    QString out;
    bool inCode = false;
    bool previousWasList = false;
    int pendingBlankLines = 0;
    int previousListDepth = 0;
    QMap<int, int> orderedCounters;
    const QString fence = QStringLiteral("```");

    auto separate = [&](bool currentIsList) {
        if (out.isEmpty()) {
            // Empty lines before the first written text are forgotten.
            pendingBlankLines = 0;
            return;
        }
        // Neighbouring list items are set apart by one line feed, other blocks by a blank line.
        if (pendingBlankLines == 0) {
            out += previousWasList && currentIsList ? QStringLiteral("\n") : QStringLiteral("\n\n");
        } else {
            // One empty document line between "a" and "b" gives three line feeds, that is two
            // blank lines, which markExplicitBlankParagraphs reads back as one token and so as one
            // empty line.
            out += QString(pendingBlankLines + 2, u'\n');
            pendingBlankLines = 0;
        }
    };
    for (const RichLine &line : lines) {
        if (line.embedMarkdown) {
            if (inCode) {
                out += u'\n' + fence;
                inCode = false;
            }
            separate(false);
            out += ecma::trimRight(*line.embedMarkdown);
            previousWasList = false;
            orderedCounters.clear();
            continue;
        }
        if (isTrue(line.attributes, rich_keys::codeBlock)) {
            // Neighbouring code lines share a fence: only the first opens it, and the next line of
            // another kind or the end of the document closes it.
            if (inCode) {
                out += u'\n';
            } else {
                separate(false);
                out += fence + u'\n';
            }
            // Taken from the text and not from the runs, so that code gets no Markdown markers or
            // escapes.
            QString text = line.text;
            text.replace(RichDocument::kLineBreak, u'\n');
            out += text;
            previousWasList = false;
            inCode = true;
            continue;
        }
        if (inCode) {
            out += u'\n' + fence;
            inCode = false;
            previousWasList = false;
        }
        const QString listKind = textValue(line.attributes, rich_keys::list);
        const bool isList = listKind == rich_keys::bullet || listKind == rich_keys::ordered;
        const bool hasHeader = line.attributes.contains(rich_keys::header);
        const bool isQuote = isTrue(line.attributes, rich_keys::blockquote);
        const auto alignment = alignmentNamed(textValue(line.attributes, rich_keys::align));
        // Such a line is only counted; separate() writes it once another line follows. It also
        // ends a list, so the next ordered item starts at 1 again.
        if (!line.hasText() && !isList && !hasHeader && !isQuote && !alignment) {
            ++pendingBlankLines;
            previousWasList = false;
            orderedCounters.clear();
            continue;
        }
        QString markdown = ManuscriptFormatting::runsToMarkdown(line.runs);
        // The marker joins the line's text before any prefix is added, so it stands after "- ", ">
        // " or "# " and not before it.
        if (alignment)
            markdown.prepend(ManuscriptFormatting::alignmentMarker(*alignment));
        separate(isList);
        if (isList) {
            // A nested item needs an item one level up right before it: four
            // spaces before an item that has none would make a code block or
            // continue the paragraph above. Deeper levels are written as deep
            // as the list above them reaches.
            const int depth = std::min(std::max(0, line.attributes.value(rich_keys::indent).toInt()),
                                       previousWasList ? previousListDepth + 1 : 0);
            // The depth as written is kept, not the indent asked for: an indent of 3 right after
            // an item at depth 0 is written at depth 1, and the next item may then reach depth 2.
            previousListDepth = depth;
            // Going back up drops the counters of the deeper levels, so the next nested list below
            // starts at 1 while the outer one counts on.
            for (auto it = orderedCounters.begin(); it != orderedCounters.end();) {
                if (it.key() > depth)
                    it = orderedCounters.erase(it);
                else
                    ++it;
            }
            QString marker;
            if (listKind == rich_keys::ordered) {
                const int number = orderedCounters.value(depth, 0) + 1;
                orderedCounters.insert(depth, number);
                marker = QString::number(number) + u'.';
            } else {
                // A bullet ends the numbering at its own depth: ordered, bullet, ordered is
                // written as "1.", "-", "1.".
                orderedCounters.remove(depth);
                marker = QStringLiteral("-");
            }
            const QString indent(depth * 4, u' ');
            // Continuation lines align with the text after the marker: for "2." at depth 1 they
            // get 4 + 3 = 7 blanks, and for "10." one more.
            out += indent + marker + u' '
                + indentContinuation(markdown, indent + QString(marker.size() + 1, u' '));
        } else {
            if (hasHeader) {
                const QVariant value = line.attributes.value(rich_keys::header);
                bool ok = false;
                int level = value.toInt(&ok);
                // A value that is not a number counts as level 1, and numbers are kept in range: 0
                // becomes 1 and 9 becomes 6.
                level = std::clamp(ok ? level : 1, 1, 6);
                if (markdown.contains(u'\n') && level <= 2) {
                    // A heading that spans lines keeps its breaks in the
                    // underlined form.
                    out += markdown + u'\n' + (level == 1 ? QStringLiteral("===") : QStringLiteral("---"));
                } else {
                    // A heading of one line: a break inside it becomes a blank.
                    markdown.replace(u'\n', u' ');
                    out += QString(level, u'#') + u' ' + markdown;
                }
            } else if (isQuote) {
                out += QStringLiteral("> ") + indentContinuation(markdown, QStringLiteral("> "));
            } else {
                out += markdown;
            }
            orderedCounters.clear();
        }
        previousWasList = isList;
    }
    if (inCode)
        out += u'\n' + fence;
    // The first item of a list is always at depth 0, so trimming the start cannot cut off a list
    // indent.
    return ecma::trim(out);
}

} // namespace zembra
