/*
 * Turns calls, results and single values into CBOR bytes and back. Encoding goes through toCbor,
 * which maps a QVariant to a CBOR value and throws ArgumentError for a type it does not list;
 * decoding goes through parse and then fromCbor, which throw FormatError. A call travels as the
 * array [method, arguments], a result as [0, value] or [1, code, message, details]. No state is
 * kept between calls, so an encoder and its decoder agree only through these shapes and must be
 * changed together.
 */
#include "platform/method_codec.h"

#include "data/util/errors.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QStringList>

#include <cmath>
#include <limits>

namespace zembra {

MethodResult MethodResult::success(QVariant value)
{
    MethodResult result;
    result.kind = Kind::success;
    result.value = std::move(value);
    return result;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult result;
    result.kind = Kind::error;
    result.errorCode = std::move(code);
    result.errorMessage = std::move(message);
    result.errorDetails = std::move(details);
    return result;
}

MethodResult MethodResult::notImplemented()
{
    MethodResult result;
    result.kind = Kind::notImplemented;
    return result;
}

namespace method_codec {
namespace {

// Envelope tags of a result.
constexpr qint64 successTag = 0;
constexpr qint64 errorTag = 1;

// Recurses through lists and maps, so one unsupported element deep inside makes the whole encoding
// throw and no partial bytes come out.
QCborValue toCbor(const QVariant &value)
{
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr)
        return QCborValue(QCborValue::Null);

    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QCborValue(value.toLongLong());
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // CBOR integers are held as qint64 here: 9223372036854775807 still passes, while
        // 9223372036854775808 throws, where a plain cast would make it negative.
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            throw ArgumentError(QStringLiteral("An integer is too large for a channel message."));
        return QCborValue(qint64(number));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QString:
        return QCborValue(value.toString());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    // The list's own type is not kept: a QStringList is decoded as a QVariantList of strings.
    case QMetaType::QStringList: {
        QCborArray array;
        for (const QString &text : value.toStringList())
            array.append(text);
        return array;
    }
    case QMetaType::QVariantList: {
        QCborArray array;
        for (const QVariant &element : value.toList())
            array.append(toCbor(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        QCborMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), toCbor(it.value()));
        return map;
    }
    // Decoded as a QVariantMap. The entries go in by hash order, which is arbitrary, so equal
    // hashes need not give equal bytes.
    case QMetaType::QVariantHash: {
        QCborMap map;
        const QVariantHash source = value.toHash();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), toCbor(it.value()));
        return map;
    }
    default:
        break;
    }
    throw ArgumentError(QStringLiteral("A value of this type cannot be sent over a channel."));
}

QVariant fromCbor(const QCborValue &value)
{
    switch (value.type()) {
    // Both become an invalid QVariant, so a nullptr that was sent also comes back as an invalid
    // value.
    case QCborValue::Null:
    case QCborValue::Undefined:
        return {};
    case QCborValue::False:
        return false;
    case QCborValue::True:
        return true;
    case QCborValue::Integer:
        // Every integer arrives as qlonglong, whatever its width when sent. Receivers that test
        // for QMetaType::LongLong, as the menu code does, rely on this.
        return QVariant(qlonglong(value.toInteger()));
    case QCborValue::Double:
        return QVariant(value.toDouble());
    case QCborValue::String:
        return value.toString();
    case QCborValue::ByteArray:
        return value.toByteArray();
    case QCborValue::Array: {
        QVariantList list;
        const QCborArray array = value.toArray();
        list.reserve(array.size());
        for (const QCborValue &element : array)
            list.append(fromCbor(element));
        return list;
    }
    case QCborValue::Map: {
        QVariantMap map;
        const QCborMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            // CBOR allows keys of any type. Without this check toString() would turn an integer
            // key into an empty string, and several such entries would overwrite one another.
            if (!it.key().isString())
                throw FormatError(QStringLiteral("A channel message holds a map with a key that is not a string."));
            map.insert(it.key().toString(), fromCbor(it.value()));
        }
        return map;
    }
    // Tagged values end here, as do the dates, URLs and similar types Qt builds from known tags:
    // toCbor produces none of them.
    default:
        break;
    }
    throw FormatError(QStringLiteral("A channel message holds a value of an unknown type."));
}

// Empty input counts as an error here, which is why decodeResult deals with an answer of no bytes
// before it calls this.
QCborValue parse(const QByteArray &bytes)
{
    QCborParserError error;
    QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError)
        throw FormatError(QStringLiteral("A channel message is not readable."));
    return value;
}

// Accepts null for a text that was not given; the caller's toString() then turns the invalid
// QVariant into an empty string.
QVariant optionalText(const QCborValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    if (!value.isString())
        throw FormatError(QStringLiteral("A channel result is not readable."));
    return value.toString();
}

} // namespace

QByteArray encodeValue(const QVariant &value)
{
    return toCbor(value).toCbor();
}

QVariant decodeValue(const QByteArray &bytes)
{
    return fromCbor(parse(bytes));
}

QByteArray encodeCall(const MethodCall &call)
{
    QCborArray envelope;
    envelope.append(call.method);
    envelope.append(toCbor(call.arguments));
    return QCborValue(envelope).toCbor();
}

MethodCall decodeCall(const QByteArray &bytes)
{
    const QCborValue value = parse(bytes);
    // toArray() gives an empty array for a value that is no array, so it can stand before the
    // isArray() test.
    const QCborArray envelope = value.toArray();
    if (!value.isArray() || envelope.size() != 2 || !envelope.at(0).isString())
        throw FormatError(QStringLiteral("A channel message is not a method call."));
    return MethodCall{envelope.at(0).toString(), fromCbor(envelope.at(1))};
}

QByteArray encodeResult(const MethodResult &result)
{
    QCborArray envelope;
    switch (result.kind) {
    case MethodResult::Kind::notImplemented:
        // Even an empty CBOR array takes one byte, so this cannot be mistaken for a success
        // without a value, which is sent as [0, null].
        return {};
    case MethodResult::Kind::success:
        envelope.append(successTag);
        envelope.append(toCbor(result.value));
        break;
    case MethodResult::Kind::error:
        envelope.append(errorTag);
        envelope.append(result.errorCode);
        // An empty message goes out as null and comes back empty, so error("x") alone is sent as
        // [1, "x", null, null].
        envelope.append(result.errorMessage.isEmpty() ? QCborValue(QCborValue::Null)
                                                      : QCborValue(result.errorMessage));
        envelope.append(toCbor(result.errorDetails));
        break;
    }
    return QCborValue(envelope).toCbor();
}

MethodResult decodeResult(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    const QCborValue value = parse(bytes);
    const QCborArray envelope = value.toArray();
    // Tag and length must both match: [0] or [0, 1, 2] is not cut or padded but falls through to
    // the FormatError at the end.
    if (value.isArray() && envelope.size() == 2 && envelope.at(0) == QCborValue(successTag))
        return MethodResult::success(fromCbor(envelope.at(1)));
    if (value.isArray() && envelope.size() == 4 && envelope.at(0) == QCborValue(errorTag)
        && envelope.at(1).isString()) {
        return MethodResult::error(envelope.at(1).toString(), optionalText(envelope.at(2)).toString(),
                                   fromCbor(envelope.at(3)));
    }
    throw FormatError(QStringLiteral("A channel result is not readable."));
}

} // namespace method_codec
} // namespace zembra
