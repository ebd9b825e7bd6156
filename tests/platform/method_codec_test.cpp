/*
 * Checks the byte format that channels use for values, calls and results. Most checks encode
 * something and decode it again, comparing what comes out with what went in. The others make sure
 * that a value with no channel form is refused with ArgumentError while encoding, and that
 * unusable bytes are refused with FormatError while decoding.
 */
#include "data/util/errors.h"
#include "platform/method_codec.h"

#include <QCborMap>
#include <QCborValue>
#include <QDate>

#include <gtest/gtest.h>

#include <limits>

namespace zembra {
namespace {

// Both the value and its exact type must survive: the host tells a boolean
// from an integer and an integer from a real.
TEST(MethodCodec, RoundTripsEveryValueTypeExactly)
{
    const QVariantMap nested{{QStringLiteral("inner"), QVariantList{1, QVariant(), QStringLiteral("x")}}};
    const struct {
        const char *name;
        QVariant value;
        // The type after decoding, which may differ from the one put in: the int 0 comes back as a
        // LongLong, since integers have a single, 64-bit form on the channel.
        int expectedType;
    } cases[] = {
        {"null", QVariant(), QMetaType::UnknownType},
        {"true", true, QMetaType::Bool},
        {"false", false, QMetaType::Bool},
        {"zero", 0, QMetaType::LongLong},
        {"negative", -42, QMetaType::LongLong},
        {"largest integer", std::numeric_limits<qint64>::max(), QMetaType::LongLong},
        {"whole real stays real", 1.0, QMetaType::Double},
        {"real", 0.25, QMetaType::Double},
        {"empty text", QString(""), QMetaType::QString},
        {"text", QStringLiteral("Глава 1 — «Начало» 📖"), QMetaType::QString},
        {"bytes with zeros", QByteArray("a\0b\xff", 4), QMetaType::QByteArray},
        {"empty list", QVariantList{}, QMetaType::QVariantList},
        {"list with null", QVariantList{QVariant(), true, 2, 3.5}, QMetaType::QVariantList},
        {"nested map", QVariantMap{{QStringLiteral("a"), nested}, {QStringLiteral("b"), false}},
         QMetaType::QVariantMap},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant decoded = method_codec::decodeValue(method_codec::encodeValue(c.value));
        // The type needs its own check because QVariant compares numbers by value: a real 1.0 that
        // came back as the integer 1 would still pass the equality below.
        EXPECT_EQ(decoded.metaType().id(), c.expectedType);
        EXPECT_EQ(decoded, c.value);
    }
}

TEST(MethodCodec, RoundTripsCallsAndEveryKindOfResult)
{
    const MethodCall call = method_codec::decodeCall(method_codec::encodeCall(
        MethodCall{QStringLiteral("setMenuState"), QVariantMap{{QStringLiteral("canSave"), true}}}));
    EXPECT_EQ(call.method, QStringLiteral("setMenuState"));
    EXPECT_EQ(call.arguments, QVariant(QVariantMap{{QStringLiteral("canSave"), true}}));

    const MethodResult success =
        method_codec::decodeResult(method_codec::encodeResult(MethodResult::success(QStringLiteral("/a.zembra"))));
    EXPECT_EQ(success.kind, MethodResult::Kind::success);
    EXPECT_EQ(success.value, QVariant(QStringLiteral("/a.zembra")));

    // Only a code is given here. The message left out comes back as an empty text and the details
    // as an invalid variant, not as some placeholder.
    const MethodResult bare = method_codec::decodeResult(
        method_codec::encodeResult(MethodResult::error(QStringLiteral("invalid-language"))));
    EXPECT_EQ(bare.kind, MethodResult::Kind::error);
    EXPECT_EQ(bare.errorCode, QStringLiteral("invalid-language"));
    EXPECT_TRUE(bare.errorMessage.isEmpty());
    EXPECT_FALSE(bare.errorDetails.isValid());

    const MethodResult full = method_codec::decodeResult(method_codec::encodeResult(
        MethodResult::error(QStringLiteral("code"), QStringLiteral("message"), QVariantList{1, 2})));
    EXPECT_EQ(full.errorMessage, QStringLiteral("message"));
    EXPECT_EQ(full.errorDetails, QVariant(QVariantList{1, 2}));

    // Not implemented travels as no bytes at all.
    EXPECT_TRUE(method_codec::encodeResult(MethodResult::notImplemented()).isEmpty());
    EXPECT_EQ(method_codec::decodeResult({}).kind, MethodResult::Kind::notImplemented);
}

TEST(MethodCodec, RefusesValuesThatCannotCrossAChannel)
{
    EXPECT_THROW(method_codec::encodeValue(QDate(2024, 1, 1)), ArgumentError);
    // The date sits inside a list, so the encoder has to examine the elements and not just the
    // outermost type.
    EXPECT_THROW(method_codec::encodeValue(QVariantList{QVariant::fromValue(QDate(2024, 1, 1))}), ArgumentError);
    // The largest unsigned 64-bit number, 2^64 - 1, is above the largest signed one, 2^63 - 1. It
    // must be refused, not wrapped round to a negative number.
    EXPECT_THROW(method_codec::encodeValue(QVariant(std::numeric_limits<qulonglong>::max())), ArgumentError);
}

TEST(MethodCodec, RefusesUnreadableBytes)
{
    // Built directly as CBOR because a QVariantMap can only have text keys, so encodeValue could
    // not produce this input.
    QCborMap integerKeys;
    integerKeys.insert(1, QStringLiteral("one"));
    const QByteArray cases[] = {
        QByteArray("\xff\xff\x00", 3),                         // not CBOR
        QCborValue(integerKeys).toCbor(),                      // a map whose key is no string
        QCborValue(QCborSimpleType(99)).toCbor(),       // a value of no channel type
    };
    for (const QByteArray &bytes : cases)
        EXPECT_THROW(method_codec::decodeValue(bytes), FormatError);

    // These four inputs are well-formed channel values that decodeValue would accept. They are
    // refused because their shape is not that of a call or a result: a bare text, for instance,
    // has no place for a method name and its arguments.
    EXPECT_THROW(method_codec::decodeCall(method_codec::encodeValue(QStringLiteral("no envelope"))), FormatError);
    EXPECT_THROW(method_codec::decodeCall(method_codec::encodeValue(QVariantList{1, 2})), FormatError);
    EXPECT_THROW(method_codec::decodeResult(method_codec::encodeValue(QVariantList{7, 1})), FormatError);
    EXPECT_THROW(method_codec::decodeResult(method_codec::encodeValue(QVariantList{1, 5, QVariant(), QVariant()})),
                 FormatError);
}

} // namespace
} // namespace zembra
