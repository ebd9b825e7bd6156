#include "features/idea_map/idea_map_exchange_service.h"

#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_json_text.h"
#include "features/media/book_image_processor.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/enum_names.h"
#include "data/util/errors.h"
#include "data/util/image_decoding.h"
#include "data/util/work_progress.h"

#include <QBuffer>
#include <QImageReader>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zembra {

namespace {

using Json = nlohmann::ordered_json;

const char *const kWrittenFormat = "zembra-idea-map-v3";
const char *const kOlderFormat = "zembra-idea-map-v2";
const QString kImportedTitle = QStringLiteral("Imported idea map");
const QString kDefaultGroupTitle = QStringLiteral("Group");

// From 2^53 on, neighbouring integers share one JSON real, so a real only
// counts as an integer below it.
constexpr double kLargestExactReal = 9007199254740992.0;
// Every JSON value costs memory once parsed; a file of the allowed size made
// of tiny values is refused before it is parsed.
constexpr qint64 kMaxJsonValues = 4000000;
// Records have at most thirteen keys; room is left for keys of other writers.
constexpr qint64 kMaxObjectMembers = 1000;
constexpr qint64 kMaxPixelSize = 1000000;

// ----- Writing -----

Json jsonText(const QString &text)
{
    return text.toStdString();
}

Json jsonOptionalText(const std::optional<QString> &text)
{
    return text ? jsonText(*text) : Json(nullptr);
}

Json jsonOptionalInteger(const std::optional<qint64> &value)
{
    return value ? Json(static_cast<std::int64_t>(*value)) : Json(nullptr);
}

// Positions and sizes are always written as reals (120.0).
Json jsonReal(double value)
{
    return Json(value);
}

// A 32-bit ARGB colour as an unsigned decimal integer.
Json jsonColor(qint64 value)
{
    return Json(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)));
}

Json jsonBase64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

qint64 base64Size(qint64 bytes)
{
    return (bytes + 2) / 3 * 4;
}

// The writer keeps to the reader's bound, so every file it writes imports.
[[noreturn]] void failTooLargeToExport()
{
    throw FormatError(QStringLiteral("The idea map is too large for its file: its pictures take more than an "
                                     "import reads."));
}

} // namespace

// ----- Reading -----

// The file as read, for one import: kept apart from the helpers so that a
// prepared file can travel from the job that reads it to the import.
namespace idea_map_transfer {

// A card's title and text stay UTF-8 as the file holds them: a long one is
// decoded where it lies in the file's bytes, which the document then keeps,
// so that a text of tens of megabytes is neither copied nor converted on its
// way to the store.
struct TransferCard
{
    qint64 id = 0;
    IdeaMapCardKind kind = IdeaMapCardKind::note;
    std::optional<qint64> bookNodeId;
    std::optional<qint64> planningItemId;
    std::optional<QString> referenceTitle;
    std::optional<qint64> imageId;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QByteArray title;
    QByteArray body;
    qint64 colorValue = kDefaultIdeaMapCardColor;
};

struct TransferGroup
{
    QString title;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    qint64 colorValue = kDefaultIdeaMapGroupColor;
    bool collapsed = false;
};

struct TransferConnection
{
    qint64 from = 0;
    qint64 to = 0;
    bool directed = true;
    QString label;
};

struct TransferImage
{
    qint64 id = 0;
    QString name;
    QString mimeType;
    QByteArray data;
    QByteArray thumbnail;
    // The pixel sizes the headers of data and thumbnail announce.
    QSize dataSize;
    QSize thumbnailSize;
    qint64 width = 1;
    qint64 height = 1;
    std::optional<QString> altText;
    std::optional<QString> caption;
    std::optional<QString> rights;
};

struct Document
{
    // The file's bytes, when the cards' long texts lie in them.
    QByteArray source;
    QString title;
    std::vector<TransferCard> cards;
    std::vector<TransferConnection> connections;
    std::vector<TransferGroup> groups;
    std::vector<TransferImage> images;
};

} // namespace idea_map_transfer

namespace {

using namespace idea_map_transfer;
using TransferDocument = idea_map_transfer::Document;
using idea_map_json::LongStrings;

[[noreturn]] void fail(const QString &message)
{
    throw FormatError(message);
}

[[noreturn]] void failField(const char *field, const char *rule)
{
    fail(QLatin1String(field) + QLatin1String(rule));
}

[[noreturn]] void failInvalidObject()
{
    fail(QStringLiteral("Invalid idea map object."));
}

// The member's value, or nullptr when the key is missing.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool absent(const Json *value)
{
    return value == nullptr || value->is_null();
}

// An integral JSON number that a qint64 holds exactly: 3 and 3.0 read as 3;
// 2^63 or a real past 2^53 does not.
std::optional<qint64> exactInteger(const Json *value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value->is_number_float()) {
        const double number = value->get<double>();
        if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) >= kLargestExactReal)
            return std::nullopt;
        return qint64(number);
    }
    return std::nullopt;
}

qint64 readInteger(const Json &object, const char *key, const char *field)
{
    if (const auto number = exactInteger(member(object, key)))
        return *number;
    failField(field, " must be an integer.");
}

// Anything but an exact integer counts as missing.
std::optional<qint64> readNullableInteger(const Json &object, const char *key)
{
    return exactInteger(member(object, key));
}

// A colour must fit 32 bits; anything else counts as missing.
qint64 readColor(const Json &object, const char *key, qint64 fallback)
{
    const auto value = readNullableInteger(object, key);
    if (!value || *value < 0 || *value > qint64(0xFFFFFFFFu))
        return fallback;
    return *value;
}

qint64 readPixelSize(const Json &object, const char *key)
{
    const auto value = readNullableInteger(object, key);
    if (!value || *value < 1 || *value > kMaxPixelSize)
        return 1;
    return *value;
}

double readNumber(const Json &object, const char *key, const char *field)
{
    const Json *value = member(object, key);
    if (value == nullptr || !value->is_number())
        failField(field, " must be a finite number.");
    const double number = value->get<double>();
    if (!std::isfinite(number))
        failField(field, " must be a finite number.");
    if (std::fabs(number) > IdeaMapExchangeService::kMaxCoordinate)
        failField(field, " must be between -1000000 and 1000000.");
    return number;
}

double readPositiveNumber(const Json &object, const char *key, const char *field)
{
    const double number = readNumber(object, key, field);
    if (!(number > 0))
        failField(field, " must be positive.");
    return number;
}

std::optional<QString> readOptionalText(const Json &object, const LongStrings &texts, const char *key,
                                        const char *field)
{
    const Json *value = member(object, key);
    if (absent(value))
        return std::nullopt;
    if (!value->is_string())
        failField(field, " must be a string.");
    // The parser has already refused ill-formed UTF-8.
    const std::string_view text = texts.text(value->get_ref<const std::string &>());
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString readText(const Json &object, const LongStrings &texts, const char *key, const char *field,
                 const QString &fallback)
{
    return readOptionalText(object, texts, key, field).value_or(fallback);
}

// A text as UTF-8: a long one where it lies in the file's bytes, not copied.
QByteArray readUtf8Text(const Json &object, const LongStrings &texts, const char *key, const char *field)
{
    const Json *value = member(object, key);
    if (absent(value))
        return {};
    if (!value->is_string())
        failField(field, " must be a string.");
    const std::string_view text = texts.text(value->get_ref<const std::string &>());
    if (texts.holds(text))
        return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool readFlag(const Json &object, const char *key, const char *field, bool fallback)
{
    const Json *value = member(object, key);
    if (absent(value))
        return fallback;
    if (!value->is_boolean())
        failField(field, " must be true or false.");
    return value->get<bool>();
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard Base64 with padding and nothing else: no line breaks, no blanks,
// no missing padding and no stray bits in the last character.
std::optional<QByteArray> decodeStrictBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    const size_t dataEnd = text.size() - padding;
    for (size_t i = 0; i < dataEnd; ++i) {
        if (base64Value(text[i]) < 0)
            return std::nullopt;
    }
    if (padding > 0) {
        const int last = base64Value(text[dataEnd - 1]);
        const int unusedBits = padding == 1 ? 0x03 : 0x0F;
        if ((last & unusedBits) != 0)
            return std::nullopt;
    }
    return QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

std::optional<QByteArray> readBase64(const Json &object, const LongStrings &texts, const char *key,
                                     const char *field, const char *invalidMessage)
{
    const Json *value = member(object, key);
    if (absent(value))
        return std::nullopt;
    if (!value->is_string())
        failField(field, " must be a string.");
    auto bytes = decodeStrictBase64(texts.text(value->get_ref<const std::string &>()));
    if (!bytes)
        fail(QString::fromLatin1(invalidMessage));
    return bytes;
}

// Pictures of a file are judged as the image import judges a picked file
// (BookImageProcessor's limits), from the header alone: a raster format
// (PNG, JPEG, GIF, WebP, BMP; no drawing or container format that could carry
// more than pixels) and a size within the limits. Answers that size.
QSize requireReadableImage(const QByteArray &bytes)
{
    if (bytes.size() > BookImageProcessor::kMaxFileBytes)
        fail(QStringLiteral("An imported image is too large."));
    QByteArray data = bytes; // QBuffer needs a non-const array; shares the bytes
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    static const QByteArray accepted[] = {"png", "jpeg", "jpg", "gif", "webp", "bmp"};
    if (std::find(std::begin(accepted), std::end(accepted), reader.format()) == std::end(accepted))
        fail(QStringLiteral("An imported image cannot be read."));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        fail(QStringLiteral("An imported image cannot be read."));
    if (!BookImageProcessor::fitsLimits(size, reader.imageFormat()))
        fail(QStringLiteral("An imported image is too large."));
    return size;
}

// Decodes a picture the import stores, whose header was read by
// requireReadableImage; a decoder that fails or disagrees with the header is
// not trusted.
QImage requireDecodableImage(const QByteArray &bytes, const QSize &declared)
{
    BookImageProcessor::configureAllocationLimit();
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = readLargeImage(reader);
    if (image.isNull() || image.size() != declared)
        fail(QStringLiteral("An imported image cannot be read."));
    return image;
}

// Nesting depth, the number of values and the members of each object,
// counted on the raw bytes so that a hostile file is refused before the
// parser builds anything (the parser's ordered objects look up every new key
// among the earlier ones). Notes the long strings on the way.
void checkJsonShape(const QByteArray &bytes, LongStrings &longStrings)
{
    // Per open container: whether it is an object, and its members so far.
    std::vector<std::pair<bool, qint64>> open;
    qint64 values = 1;
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    while (at < end) {
        const char c = *at++;
        switch (c) {
        case '"': {
            // A string ends at the next quote that an even run of
            // backslashes precedes; its text is skipped at the speed of a
            // search for a byte, which matters for a text of megabytes.
            const char *const opening = at - 1;
            for (;;) {
                const auto *quote = static_cast<const char *>(std::memchr(at, '"', size_t(end - at)));
                if (quote == nullptr) {
                    at = end;
                    break;
                }
                const char *run = quote;
                while (run > at && run[-1] == '\\')
                    --run;
                at = quote + 1;
                if ((quote - run) % 2 == 0) {
                    if (quote - opening - 1 >= LongStrings::kMinBytes)
                        longStrings.add(opening - bytes.constData(), quote - bytes.constData());
                    break;
                }
            }
            break;
        }
        case '[':
        case '{':
            if (qsizetype(open.size()) >= IdeaMapExchangeService::kMaxNesting)
                fail(QStringLiteral("Idea map JSON is nested too deeply."));
            open.emplace_back(c == '{', 1);
            ++values;
            break;
        case ']':
        case '}':
            if (!open.empty())
                open.pop_back();
            break;
        case ',':
            if (++values > kMaxJsonValues)
                fail(QStringLiteral("Idea map JSON holds too many values."));
            if (!open.empty() && open.back().first && ++open.back().second > kMaxObjectMembers)
                fail(QStringLiteral("Idea map JSON holds an object with too many members."));
            break;
        default:
            break;
        }
    }
}

const Json &listOrEmpty(const Json &root, const char *key, qsizetype limit, const char *tooMany)
{
    static const Json empty = Json::array();
    const Json *value = member(root, key);
    if (value == nullptr || !value->is_array())
        return empty;
    if (qsizetype(value->size()) > limit)
        fail(QString::fromLatin1(tooMany));
    return *value;
}

TransferCard readCard(const Json &json, const LongStrings &texts)
{
    if (!json.is_object())
        failInvalidObject();
    TransferCard card;
    card.id = readInteger(json, "id", "card.id");
    const QString kind = readText(json, texts, "kind", "card.kind", QStringLiteral("note"));
    card.kind = enumFromName<IdeaMapCardKind>(kind).value_or(IdeaMapCardKind::note);
    card.bookNodeId = readNullableInteger(json, "bookNodeId");
    card.planningItemId = readNullableInteger(json, "planningItemId");
    card.referenceTitle = readOptionalText(json, texts, "referenceTitle", "card.referenceTitle");
    card.imageId = readNullableInteger(json, "imageId");
    card.x = readNumber(json, "x", "card.x");
    card.y = readNumber(json, "y", "card.y");
    card.width = readPositiveNumber(json, "width", "card.width");
    card.height = readPositiveNumber(json, "height", "card.height");
    card.title = readUtf8Text(json, texts, "title", "card.title");
    card.body = readUtf8Text(json, texts, "body", "card.body");
    card.colorValue = readColor(json, "colorValue", kDefaultIdeaMapCardColor);
    return card;
}

TransferConnection readConnection(const Json &json, const LongStrings &texts)
{
    if (!json.is_object())
        failInvalidObject();
    TransferConnection connection;
    connection.from = readInteger(json, "from", "connection.from");
    connection.to = readInteger(json, "to", "connection.to");
    connection.directed = readFlag(json, "directed", "connection.directed", true);
    connection.label = readText(json, texts, "label", "connection.label", QString());
    return connection;
}

TransferGroup readGroup(const Json &json, const LongStrings &texts)
{
    if (!json.is_object())
        failInvalidObject();
    TransferGroup group;
    // A blank title reads like a missing one instead of failing the import.
    group.title = ecma::trim(readText(json, texts, "title", "group.title", kDefaultGroupTitle));
    if (group.title.isEmpty())
        group.title = kDefaultGroupTitle;
    group.x = readNumber(json, "x", "group.x");
    group.y = readNumber(json, "y", "group.y");
    group.width = readPositiveNumber(json, "width", "group.width");
    group.height = readPositiveNumber(json, "height", "group.height");
    group.colorValue = readColor(json, "colorValue", kDefaultIdeaMapGroupColor);
    group.collapsed = readFlag(json, "collapsed", "group.collapsed", false);
    return group;
}

TransferImage readImage(const Json &json, const LongStrings &texts)
{
    if (!json.is_object())
        failInvalidObject();
    TransferImage image;
    // The data comes first, so an empty image is reported even without an id.
    const auto data = readBase64(json, texts, "data", "image.data", "An imported image is not valid Base64.");
    if (!data || data->isEmpty())
        fail(QStringLiteral("An imported image is empty."));
    image.dataSize = requireReadableImage(*data);
    image.data = *data;
    image.id = readInteger(json, "id", "image.id");
    image.name = readText(json, texts, "name", "image.name", QStringLiteral("image.png"));
    image.mimeType = readText(json, texts, "mimeType", "image.mimeType", QStringLiteral("image/png"));
    const auto thumbnail =
        readBase64(json, texts, "thumbnail", "image.thumbnail", "An imported thumbnail is not valid Base64.");
    if (thumbnail && !thumbnail->isEmpty()) {
        image.thumbnailSize = *thumbnail == image.data ? image.dataSize : requireReadableImage(*thumbnail);
        image.thumbnail = *thumbnail;
    } else {
        image.thumbnail = image.data;
        image.thumbnailSize = image.dataSize;
    }
    image.width = readPixelSize(json, "width");
    image.height = readPixelSize(json, "height");
    image.altText = readOptionalText(json, texts, "altText", "image.altText");
    image.caption = readOptionalText(json, texts, "caption", "image.caption");
    image.rights = readOptionalText(json, texts, "rights", "image.rights");
    return image;
}

// Builds the parsed value as the parser's own builder does (a repeated key
// keeps its last value), but takes each string over from the parser instead
// of copying it, and puts a marker of the decoded text in place of each long
// string the parser was led past.
class TakingJsonBuilder
{
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    TakingJsonBuilder(Json &root, LongStrings &longStrings) : m_root(root), m_longStrings(longStrings) {}

    bool null() { return place(Json(nullptr)); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return place(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return place(Json(value)); }
    bool string(string_t &value)
    {
        if (const std::ptrdiff_t skipped = m_longStrings.takeSkipped(); skipped >= 0)
            return place(Json(LongStrings::marker(std::size_t(skipped))));
        return place(Json(std::move(value)));
    }
    bool binary(binary_t &value) { return place(Json::binary(std::move(value))); }
    bool start_object(std::size_t)
    {
        // Room for every key of a record: an object that grows moves its
        // members by copying them (their keys are constant), a text of
        // megabytes included.
        Json object = Json::object();
        object.get_ptr<Json::object_t *>()->reserve(kObjectRoom);
        return open(std::move(object));
    }
    bool key(string_t &name)
    {
        if (const std::ptrdiff_t skipped = m_longStrings.takeSkipped(); skipped >= 0)
            name = string_t(m_longStrings.decoded(std::size_t(skipped)));
        m_member = &(*m_open.back())[std::move(name)];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    template<class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &error)
    {
        throw error;
    }

private:
    static constexpr size_t kObjectRoom = 16;

    Json *placed(Json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json &container = *m_open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        *m_member = std::move(value);
        return m_member;
    }
    bool place(Json value)
    {
        placed(std::move(value));
        return true;
    }
    bool open(Json container)
    {
        m_open.push_back(placed(std::move(container)));
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    Json &m_root;
    LongStrings &m_longStrings;
    // The containers being filled, innermost last; an open container is the
    // last value of its own container, which therefore does not grow
    // (and move it) until it is closed.
    std::vector<Json *> m_open;
    Json *m_member = nullptr;
};

// The first failure ends the parse: size, shape, JSON, format, board, cards,
// connections, groups, images. The long strings are decoded in the bytes
// handed over (the caller keeps no second copy of a large file meanwhile),
// which the document keeps when the cards' texts are most of them and lets
// go otherwise.
TransferDocument parse(QByteArray bytes, qsizetype maxFileBytes)
{
    if (bytes.size() > maxFileBytes)
        fail(QStringLiteral("The idea map file is too large."));
    LongStrings longStrings;
    checkJsonShape(bytes, longStrings);
    longStrings.decodeIn(bytes);

    Json root;
    try {
        TakingJsonBuilder builder(root, longStrings);
        Json::sax_parse(longStrings.begin(bytes), longStrings.end(bytes), &builder);
    } catch (const Json::parse_error &error) {
        fail(QStringLiteral("Idea map JSON is malformed near byte %1.")
                 .arg(qulonglong(longStrings.fileByte(error.byte))));
    } catch (const Json::exception &) {
        fail(QStringLiteral("Idea map JSON holds a number out of range."));
    }

    if (!root.is_object())
        fail(QStringLiteral("Idea map JSON must contain an object."));
    const LongStrings &texts = longStrings;
    const QString format = readText(root, texts, "format", "format", QString());
    if (format != QLatin1String(kWrittenFormat) && format != QLatin1String(kOlderFormat))
        fail(QStringLiteral("Unsupported idea map format."));
    const Json *board = member(root, "board");
    if (board == nullptr || !board->is_object())
        failInvalidObject();

    TransferDocument document;
    document.title = ecma::trim(readText(*board, texts, "title", "board.title", kImportedTitle));
    if (document.title.isEmpty())
        document.title = kImportedTitle;

    const Json &cards = listOrEmpty(root, "cards", IdeaMapExchangeService::kMaxCards,
                                    "An idea map file may hold at most 10000 cards.");
    document.cards.reserve(cards.size());
    for (const Json &card : cards)
        document.cards.push_back(readCard(card, texts));
    std::unordered_set<qint64> cardIds;
    for (const TransferCard &card : document.cards) {
        if (!cardIds.insert(card.id).second)
            fail(QStringLiteral("Idea map card IDs must be unique."));
    }

    // Kept: connections whose two ends are different cards of the file, each
    // (ends, direction, trimmed label) once; an undirected one has no order
    // of its ends. The others would be refused by the store or make nothing.
    const Json &connections = listOrEmpty(root, "connections", IdeaMapExchangeService::kMaxConnections,
                                          "An idea map file may hold at most 100000 connections.");
    std::set<std::tuple<qint64, qint64, bool, QString>> seen;
    for (const Json &json : connections) {
        TransferConnection connection = readConnection(json, texts);
        if (!cardIds.contains(connection.from) || !cardIds.contains(connection.to)
            || connection.from == connection.to)
            continue;
        const qint64 first = connection.directed ? connection.from : std::min(connection.from, connection.to);
        const qint64 second = connection.directed ? connection.to : std::max(connection.from, connection.to);
        if (!seen.emplace(first, second, connection.directed, ecma::trim(connection.label)).second)
            continue;
        document.connections.push_back(std::move(connection));
    }

    const Json &groups = listOrEmpty(root, "groups", IdeaMapExchangeService::kMaxGroups,
                                     "An idea map file may hold at most 10000 groups.");
    document.groups.reserve(groups.size());
    for (const Json &group : groups)
        document.groups.push_back(readGroup(group, texts));

    const Json &images = listOrEmpty(root, "images", IdeaMapExchangeService::kMaxImages,
                                     "An idea map file may hold at most 10000 images.");
    document.images.reserve(images.size());
    for (const Json &image : images)
        document.images.push_back(readImage(image, texts));

    // The long texts of the cards stay where they were decoded when they
    // make most of the file; else they are copied out and the file goes.
    qsizetype inFile = 0;
    for (const TransferCard &card : document.cards) {
        for (const QByteArray *text : {&card.title, &card.body}) {
            if (longStrings.holds(std::string_view(text->constData(), std::size_t(text->size()))))
                inFile += text->size();
        }
    }
    if (inFile > 0 && inFile >= bytes.size() / 2) {
        document.source = std::move(bytes);
    } else if (inFile > 0) {
        for (TransferCard &card : document.cards) {
            for (QByteArray *text : {&card.title, &card.body}) {
                if (longStrings.holds(std::string_view(text->constData(), std::size_t(text->size()))))
                    *text = QByteArray(text->constData(), text->size());
            }
        }
    }
    return document;
}

// ----- References -----

QString comparable(const QString &title)
{
    return ecma::trim(title).toLower();
}

// The book's nodes (not in the trash) and the planning items, indexed once
// per call so that resolving a card costs no pass over the project.
class ReferenceIndex
{
public:
    ReferenceIndex(const std::vector<BookNode> &nodes, const std::vector<PlanningItem> &planningItems)
    {
        for (const BookNode &node : nodes) {
            if (!node.trashedAt)
                m_nodes.add(node.id, node.title);
        }
        for (const PlanningItem &item : planningItems)
            m_items.add(item.id, item.name);
    }

    // The project item a reference card stands for in this project: the item
    // with the exported id when its title still matches the wanted one (or
    // none is wanted), else the only item bearing the wanted title.
    std::optional<qint64> resolve(const TransferCard &card) const
    {
        if (card.kind == IdeaMapCardKind::note)
            return std::nullopt;
        const QString wanted =
            ecma::trim(card.referenceTitle ? *card.referenceTitle : QString::fromUtf8(card.title));
        switch (card.kind) {
        case IdeaMapCardKind::note:
            return std::nullopt;
        case IdeaMapCardKind::bookNode:
            return m_nodes.resolve(card.bookNodeId, wanted);
        case IdeaMapCardKind::planningItem:
            return m_items.resolve(card.planningItemId, wanted);
        }
        return std::nullopt;
    }

private:
    struct Table
    {
        std::unordered_map<qint64, QString> titleById;
        // A title borne by several items maps to none.
        std::unordered_map<QString, std::optional<qint64>> idByTitle;

        void add(qint64 id, const QString &title)
        {
            const QString key = comparable(title);
            titleById.emplace(id, key);
            const auto [entry, added] = idByTitle.emplace(key, id);
            if (!added)
                entry->second.reset();
        }

        std::optional<qint64> resolve(std::optional<qint64> exportedId, const QString &wanted) const
        {
            const QString wantedLower = wanted.toLower();
            if (exportedId) {
                const auto found = titleById.find(*exportedId);
                if (found != titleById.end() && (wanted.isEmpty() || found->second == wantedLower))
                    return *exportedId;
            }
            const auto byTitle = idByTitle.find(wantedLower);
            return byTitle == idByTitle.end() ? std::nullopt : byTitle->second;
        }
    };

    Table m_nodes;
    Table m_items;
};

// ----- Import steps -----

// The pictures of a parsed file, each decoded once (all of them bounded as a
// whole before the first is decoded). A thumbnail that is missing, cannot be
// read or is larger than the media library's is made from the picture, as
// the media library makes its own.
void preparePictures(std::vector<TransferImage> &images, const WorkProgress &progress)
{
    qint64 pixels = 0;
    for (const TransferImage &image : images) {
        pixels += qint64(image.dataSize.width()) * image.dataSize.height();
        if (image.thumbnail != image.data)
            pixels += qint64(image.thumbnailSize.width()) * image.thumbnailSize.height();
    }
    if (pixels > IdeaMapExchangeService::kMaxDecodedPixels)
        fail(QStringLiteral("The images of the idea map file are too large to import."));

    const qint64 total = qint64(images.size());
    for (qint64 i = 0; i < total; ++i) {
        progress.step(i, total);
        TransferImage &image = images[std::size_t(i)];
        const QImage picture = requireDecodableImage(image.data, image.dataSize);
        const bool ownThumbnail = image.thumbnail != image.data
                                  && std::max(image.thumbnailSize.width(), image.thumbnailSize.height())
                                         <= BookImageProcessor::kThumbnailSide;
        if (ownThumbnail)
            requireDecodableImage(image.thumbnail, image.thumbnailSize);
        else
            image.thumbnail = BookImageProcessor::thumbnailOf(picture);
    }
    progress.step(total, total);
}

// File image id -> project image id. An image whose trimmed name and bytes
// equal a project image's is reused; any other is created from its prepared
// picture and thumbnail.
std::unordered_map<qint64, qint64> restoreImages(ProjectIdeaMapRepository &database,
                                                 const std::vector<TransferImage> &images)
{
    std::unordered_map<qint64, qint64> ids;
    if (images.empty())
        return ids;
    const std::vector<BookImageAsset> existing = database.listImages();
    for (const TransferImage &image : images) {
        const QString name = ecma::trim(image.name);
        const auto found = std::find_if(existing.begin(), existing.end(), [&](const BookImageAsset &asset) {
            return ecma::trim(asset.name) == name && asset.data == image.data;
        });
        if (found != existing.end()) {
            ids[image.id] = found->id;
            continue;
        }
        ids[image.id] = database.createImage(image.name, image.mimeType, image.data, image.thumbnail, image.width,
                                             image.height, image.altText, image.caption, image.rights, false);
    }
    return ids;
}

// Where imported cards and groups go: moved right and down as a whole when
// any of them lies left of or above the canvas, so that the file's
// arrangement stays, and each stopped at kMaxImportedPosition.
struct Placement
{
    double dx = 0;
    double dy = 0;

    static Placement of(const TransferDocument &document, double offset)
    {
        double left = 0;
        double top = 0;
        for (const TransferCard &card : document.cards) {
            left = std::min(left, card.x);
            top = std::min(top, card.y);
        }
        for (const TransferGroup &group : document.groups) {
            left = std::min(left, group.x);
            top = std::min(top, group.y);
        }
        return {offset - left, offset - top};
    }

    QPointF at(double x, double y) const
    {
        return {std::clamp(x + dx, 0.0, IdeaMapExchangeService::kMaxImportedPosition),
                std::clamp(y + dy, 0.0, IdeaMapExchangeService::kMaxImportedPosition)};
    }
};

std::optional<qint64> referenceOf(const IdeaMapCard &card)
{
    switch (card.kind) {
    case IdeaMapCardKind::note:
        return std::nullopt;
    case IdeaMapCardKind::bookNode:
        return card.bookNodeId;
    case IdeaMapCardKind::planningItem:
        return card.planningItemId;
    }
    return std::nullopt;
}

} // namespace

QByteArray IdeaMapExchangeService::exportJson(const IdeaMapBoard &board, const std::vector<IdeaMapCard> &cards,
                                              const std::vector<IdeaMapConnection> &connections,
                                              const std::vector<IdeaMapGroup> &groups,
                                              const std::map<qint64, BookImageAsset> &images,
                                              const std::vector<BookNode> &nodes,
                                              const std::vector<PlanningItem> &planningItems) const
{
    std::unordered_map<qint64, const BookNode *> nodesById;
    for (const BookNode &node : nodes)
        nodesById.emplace(node.id, &node);
    std::unordered_map<qint64, const PlanningItem *> itemsById;
    for (const PlanningItem &item : planningItems)
        itemsById.emplace(item.id, &item);

    std::vector<qint64> imageIds;
    std::unordered_set<qint64> seenImages;
    for (const IdeaMapCard &card : cards) {
        if (card.imageId && seenImages.insert(*card.imageId).second)
            imageIds.push_back(*card.imageId);
    }
    // What the reader would refuse is not written: more records than it
    // takes, or (below) more bytes.
    if (qsizetype(cards.size()) > kMaxCards || qsizetype(groups.size()) > kMaxGroups
        || qsizetype(connections.size()) > kMaxConnections || qsizetype(imageIds.size()) > kMaxImages)
        throw FormatError(QStringLiteral("The idea map holds more cards, groups or connections than its file may "
                                         "carry."));
    // The pictures make most of a large file: refused before they are encoded.
    qint64 pictureBytes = 0;
    for (const qint64 id : imageIds) {
        if (const auto found = images.find(id); found != images.end())
            pictureBytes += base64Size(found->second.data.size()) + base64Size(found->second.thumbnail.size());
    }
    if (pictureBytes > qint64(m_maxFileBytes))
        failTooLargeToExport();

    Json root = Json::object();
    root["format"] = kWrittenFormat;
    root["board"] = Json::object();
    root["board"]["title"] = jsonText(board.title);

    Json groupList = Json::array();
    for (const IdeaMapGroup &group : groups) {
        Json record = Json::object();
        record["id"] = group.id;
        record["title"] = jsonText(group.title);
        record["x"] = jsonReal(group.x);
        record["y"] = jsonReal(group.y);
        record["width"] = jsonReal(group.width);
        record["height"] = jsonReal(group.height);
        record["colorValue"] = jsonColor(group.colorValue);
        record["collapsed"] = group.collapsed;
        groupList.push_back(std::move(record));
    }
    root["groups"] = std::move(groupList);

    Json cardList = Json::array();
    for (const IdeaMapCard &card : cards) {
        Json referenceTitle = nullptr;
        if (card.kind == IdeaMapCardKind::bookNode) {
            const auto node = card.bookNodeId ? nodesById.find(*card.bookNodeId) : nodesById.end();
            referenceTitle = jsonText(node != nodesById.end() ? node->second->title : card.title);
        } else if (card.kind == IdeaMapCardKind::planningItem) {
            const auto item = card.planningItemId ? itemsById.find(*card.planningItemId) : itemsById.end();
            referenceTitle = jsonText(item != itemsById.end() ? item->second->name : card.title);
        }
        Json record = Json::object();
        record["id"] = card.id;
        record["kind"] = enumName(card.kind).toStdString();
        record["bookNodeId"] = jsonOptionalInteger(card.bookNodeId);
        record["planningItemId"] = jsonOptionalInteger(card.planningItemId);
        record["referenceTitle"] = std::move(referenceTitle);
        record["imageId"] = jsonOptionalInteger(card.imageId);
        record["x"] = jsonReal(card.x);
        record["y"] = jsonReal(card.y);
        record["width"] = jsonReal(card.width);
        record["height"] = jsonReal(card.height);
        record["title"] = jsonText(card.title);
        record["body"] = jsonText(card.body);
        record["colorValue"] = jsonColor(card.colorValue);
        cardList.push_back(std::move(record));
    }
    root["cards"] = std::move(cardList);

    Json connectionList = Json::array();
    for (const IdeaMapConnection &connection : connections) {
        Json record = Json::object();
        record["id"] = connection.id;
        record["from"] = connection.fromCardId;
        record["to"] = connection.toCardId;
        record["directed"] = connection.directed;
        record["label"] = jsonText(connection.label);
        connectionList.push_back(std::move(record));
    }
    root["connections"] = std::move(connectionList);

    Json imageList = Json::array();
    for (const qint64 id : imageIds) {
        const auto found = images.find(id);
        if (found == images.end())
            continue;
        const BookImageAsset &image = found->second;
        Json record = Json::object();
        record["id"] = image.id;
        record["name"] = jsonText(image.name);
        record["mimeType"] = jsonText(image.mimeType);
        record["data"] = jsonBase64(image.data);
        record["thumbnail"] = jsonBase64(image.thumbnail);
        record["width"] = image.width;
        record["height"] = image.height;
        record["altText"] = jsonOptionalText(image.altText);
        record["caption"] = jsonOptionalText(image.caption);
        record["rights"] = jsonOptionalText(image.rights);
        imageList.push_back(std::move(record));
    }
    root["images"] = std::move(imageList);

    const std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace);
    if (qint64(text.size()) > qint64(m_maxFileBytes))
        failTooLargeToExport();
    return QByteArray::fromStdString(text);
}

IdeaMapPreparedFile IdeaMapExchangeService::prepare(QByteArray bytes, const WorkProgress &progress) const
{
    // Parsing takes about as long as decoding the pictures.
    progress.step(0, 1);
    auto document = std::make_shared<TransferDocument>(parse(std::move(bytes), m_maxFileBytes));
    preparePictures(document->images, progress.part(0.5, 1));
    return document;
}

IdeaMapImportAnalysis IdeaMapExchangeService::analyze(const QByteArray &bytes, const std::vector<BookNode> &nodes,
                                                      const std::vector<PlanningItem> &planningItems) const
{
    return analyze(std::make_shared<const TransferDocument>(parse(bytes, m_maxFileBytes)), nodes, planningItems);
}

IdeaMapImportAnalysis IdeaMapExchangeService::analyze(const IdeaMapPreparedFile &file,
                                                      const std::vector<BookNode> &nodes,
                                                      const std::vector<PlanningItem> &planningItems) const
{
    const TransferDocument &document = *file;
    IdeaMapImportAnalysis analysis;
    analysis.title = document.title;
    analysis.cards = qint64(document.cards.size());
    analysis.groups = qint64(document.groups.size());
    analysis.connections = qint64(document.connections.size());
    analysis.images = qint64(document.images.size());
    const ReferenceIndex references(nodes, planningItems);
    for (const TransferCard &card : document.cards) {
        if (card.kind == IdeaMapCardKind::note)
            continue;
        if (references.resolve(card))
            ++analysis.resolved;
        else
            ++analysis.unresolved;
    }
    return analysis;
}

IdeaMapImportResult IdeaMapExchangeService::importJson(const QByteArray &bytes, IdeaMapImportMode mode,
                                                       const std::vector<BookNode> &nodes,
                                                       const std::vector<PlanningItem> &planningItems,
                                                       ProjectIdeaMapRepository &database, qint64 boardId) const
{
    // A file that does not parse ends the import before anything is written.
    return importPrepared(prepare(bytes, WorkProgress()), mode, nodes, planningItems, database, boardId);
}

IdeaMapImportResult IdeaMapExchangeService::importPrepared(const IdeaMapPreparedFile &file, IdeaMapImportMode mode,
                                                           const std::vector<BookNode> &nodes,
                                                           const std::vector<PlanningItem> &planningItems,
                                                           ProjectIdeaMapRepository &database, qint64 boardId) const
{
    const TransferDocument &document = *file;
    const ReferenceIndex references(nodes, planningItems);
    IdeaMapImportResult result;
    // One transaction holds every write below, so a failure anywhere leaves
    // the boards and images as they were, with no repair steps that could
    // themselves fail half-way.
    database.inIdeaMapTransaction([&] {
        qint64 target = boardId;
        if (mode == IdeaMapImportMode::newBoard) {
            target = database.createIdeaMapBoard(document.title).id;
        } else {
            const auto boards = database.listIdeaMapBoards();
            if (std::none_of(boards.begin(), boards.end(),
                             [&](const IdeaMapBoard &board) { return board.id == boardId; }))
                throw StateError(QStringLiteral("Idea map board does not exist."));
            if (mode == IdeaMapImportMode::replace)
                database.replaceIdeaMapState(target, {}, {}, {});
        }

        const auto imageIds = restoreImages(database, document.images);

        std::set<std::pair<IdeaMapCardKind, qint64>> taken;
        for (const IdeaMapCard &card : database.listIdeaMapCards(target)) {
            if (const auto reference = referenceOf(card))
                taken.emplace(card.kind, *reference);
        }

        const Placement placement =
            Placement::of(document, mode == IdeaMapImportMode::merge ? kMergeOffset : 0);
        std::unordered_map<qint64, qint64> cardIds;
        for (const TransferCard &card : document.cards) {
            IdeaMapCardKind kind = card.kind;
            std::optional<qint64> reference = references.resolve(card);
            if (kind != IdeaMapCardKind::note && (!reference || !taken.emplace(kind, *reference).second)) {
                kind = IdeaMapCardKind::note;
                reference.reset();
            }
            std::optional<qint64> imageId;
            if (card.imageId) {
                if (const auto found = imageIds.find(*card.imageId); found != imageIds.end())
                    imageId = found->second;
            }
            const QPointF at = placement.at(card.x, card.y);
            cardIds[card.id] = database.createIdeaMapCard(
                target, kind, QUtf8StringView(card.title.constData(), card.title.size()),
                QUtf8StringView(card.body.constData(), card.body.size()), at.x(), at.y(),
                std::clamp(card.width, idea_map_board::kCardMinWidth, idea_map_board::kCardMaxWidth),
                std::clamp(card.height, idea_map_board::kCardMinHeight,
                           idea_map_board::kCardMaxHeight),
                reference, imageId, card.colorValue);
        }

        for (const TransferGroup &group : document.groups) {
            const QPointF at = placement.at(group.x, group.y);
            const qint64 id = database.createIdeaMapGroup(
                target, group.title, at.x(), at.y(),
                std::clamp(group.width, idea_map_board::kGroupMinWidth, idea_map_board::kGroupMaxWidth),
                std::clamp(group.height, idea_map_board::kGroupMinHeight,
                           idea_map_board::kGroupMaxHeight),
                group.colorValue);
            if (group.collapsed)
                database.updateIdeaMapGroup(id, {.collapsed = true});
        }

        for (const TransferConnection &connection : document.connections) {
            database.createIdeaMapConnection(target, cardIds.at(connection.from), cardIds.at(connection.to),
                                             connection.label, connection.directed);
        }

        result = {target, qint64(document.cards.size()), qint64(document.groups.size())};
    });
    return result;
}

} // namespace zembra
