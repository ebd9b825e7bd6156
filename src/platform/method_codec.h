#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace zembra {

// A call on a method channel: the method's name and its one argument.
// Arguments and results are channel values: a null QVariant, bool, integer
// (qint64), real (double), QString, QByteArray, QVariantList or QVariantMap
// (string keys). Nothing else crosses a channel.
struct MethodCall
{
    QString method;
    QVariant arguments;
};

// The answer of the side that handled a call.
struct MethodResult
{
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::success;
    QVariant value;        // success
    QString errorCode;     // error
    QString errorMessage;  // error; empty when none was given
    QVariant errorDetails; // error; null when none were given

    static MethodResult success(QVariant value = {});
    static MethodResult error(QString code, QString message = {}, QVariant details = {});
    static MethodResult notImplemented();
};

// Turns calls and results into bytes and back (CBOR). Every value is checked
// on the way in and on the way out, so both sides see exactly the same types:
// an integer stays an integer, a real stays a real, a map keeps string keys.
namespace method_codec {

// Throws ArgumentError for a value of a type that cannot cross a channel.
QByteArray encodeCall(const MethodCall &call);
// Throws FormatError for bytes that are not a call.
MethodCall decodeCall(const QByteArray &bytes);

// A not-implemented answer is encoded as no bytes at all; the messenger tells
// "no handler" apart by delivering no reply (std::nullopt) instead.
QByteArray encodeResult(const MethodResult &result);
// Throws FormatError for bytes that are not a result.
MethodResult decodeResult(const QByteArray &bytes);

// One value alone; the same rules as inside calls and results.
QByteArray encodeValue(const QVariant &value);
QVariant decodeValue(const QByteArray &bytes);

} // namespace method_codec
} // namespace zembra
