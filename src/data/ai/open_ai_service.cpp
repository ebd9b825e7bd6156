/*
 * Builds JSON requests for the Responses service, posts them, and turns the answers into trimmed
 * text, token counts or an OpenAiException. The request methods validate the settings first,
 * assemble a body and hand its bytes to send, which checks the endpoint and key and applies the
 * deadline, the size limit and cancellation. send also returns error statuses, so its callers test
 * for success before they decode. Server text passes through maskSecret before it leaves as a
 * result or a message. Once close has run, send throws StateError.
 */
#include "data/ai/open_ai_service.h"

#include "data/ai/secret_mask.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/bounded_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <limits>

namespace zembra {

namespace {

using Json = nlohmann::ordered_json;

// The whole "instructions" field of reviseText; the caller's own editing instructions travel in
// the input, next to the manuscript. It asks for no code fences, yet the answer still goes through
// stripOuterCodeFence, since a model may add one.
const QString editorInstruction = QStringLiteral(
    "You are an expert book and long-form editor. Revise only the manuscript supplied by the user, "
    "or create the requested structure when the manuscript is empty. Follow every editing instruction, "
    "preserve the manuscript language, facts, point of view, names, and Markdown structure unless "
    "explicitly asked to change them. Return only the revised manuscript body without commentary, "
    "code fences, or repetition of the separate section title.");

// The JSON library expects UTF-8 in its strings and its dump throws on anything else, so text
// enters a body through this conversion.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

const QString cancelledMessage = QStringLiteral("The AI request was cancelled.");

[[noreturn]] void fail(const QString &message)
{
    throw OpenAiException(message);
}

[[noreturn]] void failInvalidResponse()
{
    fail(QStringLiteral("OpenAI returned an invalid response."));
}

void validateOrFail(const AiSettings &settings)
{
    if (const auto problem = settings.validate())
        fail(*problem);
}

// "reasoning" is left out for the model's own default.
void addReasoning(Json &body, const AiSettings &settings)
{
    if (const auto effort = storageValue(settings.reasoningEffort))
        body["reasoning"] = Json{{"effort", utf8(*effort)}};
}

QByteArray encode(const Json &body)
{
    return QByteArray::fromStdString(body.dump());
}

// Strict: the body must be UTF-8 JSON as a whole (the parser also refuses
// malformed UTF-8 inside strings).
std::optional<Json> tryDecode(const QByteArray &body)
{
    // The last argument turns parse exceptions off: broken JSON comes back as a discarded value,
    // which becomes none here.
    Json decoded = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (decoded.is_discarded())
        return std::nullopt;
    return decoded;
}

Json decodeResponse(const QByteArray &body)
{
    auto decoded = tryDecode(body);
    if (!decoded)
        failInvalidResponse();
    // Moving out of the optional avoids a copy of the whole decoded tree.
    return std::move(*decoded);
}

// "output_text" when the answer has it as a string (even an empty one);
// otherwise the "output_text" parts of the "output" items, joined as they come.
QString outputTextFromDecoded(const Json &decoded)
{
    // JSON that is not an object, such as a bare list, gives empty text, so the two generating
    // methods report an empty answer rather than an invalid one.
    if (!decoded.is_object())
        return QString();
    const auto direct = decoded.find("output_text");
    if (direct != decoded.end() && direct->is_string())
        return fromUtf8(direct->get_ref<const std::string &>());
    const auto output = decoded.find("output");
    if (output == decoded.end() || !output->is_array())
        return QString();
    QString text;
    for (const Json &item : *output) {
        if (!item.is_object())
            continue;
        // Items and parts of another shape are skipped, not refused, so an item without a content
        // list does not spoil the text of the others.
        const auto content = item.find("content");
        if (content == item.end() || !content->is_array())
            continue;
        for (const Json &part : *content) {
            if (!part.is_object())
                continue;
            const auto type = part.find("type");
            const auto partText = part.find("text");
            if (type != part.end() && *type == "output_text" && partText != part.end() && partText->is_string())
                text += fromUtf8(partText->get_ref<const std::string &>());
        }
    }
    return text;
}

// A token count: an integer or absent (null counts as absent). Anything else,
// a count written as a string or a real included, makes the answer invalid.
std::optional<qint64> tokenCount(const Json &usage, const char *key)
{
    const auto value = usage.find(key);
    if (value == usage.end() || value->is_null())
        return std::nullopt;
    // The parser stores a non-negative integer such as 12 as unsigned, so this branch takes the
    // negative ones and the next branch the rest.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return value->get<qint64>();
    if (value->is_number_unsigned()) {
        const auto count = value->get<quint64>();
        // A count above the largest qint64 falls through to the failure below instead of wrapping
        // to a negative number.
        if (count <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(count);
    }
    failInvalidResponse();
}

// The key sent with the request, to be hidden in every text that comes back.
QString sentKey(const AiSettings &settings)
{
    // Trimmed exactly as send trims it for the header, so the mask looks for the characters that
    // really went out.
    return ecma::trim(settings.apiKey);
}

// The server's own message when it gives one, with the key hidden: a server
// that echoes the key it refused must not put it on the screen or in a log.
QString errorMessage(int status, const QByteArray &body, const QString &key)
{
    // With status 401, a body whose error message is "Bad key" gives "OpenAI returned 401: Bad
    // key"; a body that is not JSON, such as a web page, gives "OpenAI returned HTTP 401."
    if (const auto decoded = tryDecode(body); decoded && decoded->is_object()) {
        const auto error = decoded->find("error");
        if (error != decoded->end() && error->is_object()) {
            const auto message = error->find("message");
            // The server's message is filled in last, so a marker such as %1 inside it is not
            // replaced by a later arg call.
            if (message != error->end() && message->is_string())
                return QStringLiteral("OpenAI returned %1: %2")
                    .arg(status)
                    .arg(maskSecret(fromUtf8(message->get_ref<const std::string &>()), key));
        }
    }
    return QStringLiteral("OpenAI returned HTTP %1.").arg(status);
}

bool isSuccess(int status)
{
    // A redirect such as 302 counts as a failure, because send does not follow it.
    return status >= 200 && status <= 299;
}

// Errors of the reply that stand for an HTTP status the server sent (and so
// are reported by that status), as opposed to failures of the connection.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    // These ranges are Qt's own error codes, not HTTP statuses: a 404 from the server arrives as
    // ContentNotFoundError, which is 203, and a 500 as InternalServerError, which is 401.
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

} // namespace

OpenAiService::OpenAiService(AiCancellation cancellation)
    : m_client(std::make_unique<QNetworkAccessManager>())
    , m_cancellation(std::move(cancellation))
{
}

// Defined here because the unique_ptr needs the complete QNetworkAccessManager to delete it, and
// the header only declares that class.
OpenAiService::~OpenAiService() = default;

void OpenAiService::close()
{
    // send reads this flag before anything else, so a later call fails without reaching the
    // network.
    m_closed = true;
    m_client->clearConnectionCache();
}

QString OpenAiService::stripOuterCodeFence(const QString &text)
{
    // The pattern is anchored at both ends, so text before or after the block leaves the reply as
    // it is, and so does another tag such as python. The inner match is lazy but must end at the
    // last fence: a reply holding A, a fence line and B between its outer fences keeps all three.
    static const QRegularExpression fence = ecma::regex(
        u"\\A```(?:markdown|md|text|json)?\\s*\\n([\\s\\S]*?)\\n```\\z",
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = fence.match(text);
    if (!match.hasMatch())
        return text;
    return ecma::trim(match.capturedView(1));
}

QCoro::Task<AiTextResult> OpenAiService::generateTextResult(AiSettings settings, QString input,
                                                            QString instructions, int outputTokens)
{
    validateOrFail(settings);
    const QString trimmedInstructions = ecma::trim(instructions);
    const QString trimmedInput = ecma::trim(input);
    // Checked after trimming, so instructions or input made of whitespace alone are refused before
    // a request is sent.
    if (trimmedInstructions.isEmpty() || trimmedInput.isEmpty())
        fail(QStringLiteral("AI instructions and input cannot be empty."));

    Json body;
    body["model"] = utf8(ecma::trim(settings.model));
    body["instructions"] = utf8(trimmedInstructions);
    body["input"] = utf8(trimmedInput);
    // A budget of 100 is raised to 256, and one of 50000 is lowered to 32768.
    body["max_output_tokens"] = std::clamp(outputTokens, minOutputTokens, maxOutputTokens);
    addReasoning(body, settings);

    const QByteArray encoded = encode(body);
    const Response response = co_await send(settings, encoded);
    if (!isSuccess(response.status))
        fail(errorMessage(response.status, response.body, sentKey(settings)));
    const Json decoded = decodeResponse(response.body);
    // Trimming comes first because stripOuterCodeFence below finds a fence only at the very start
    // and end of the text.
    const QString text = maskSecret(ecma::trim(outputTextFromDecoded(decoded)), sentKey(settings));
    if (text.isEmpty())
        fail(QStringLiteral("OpenAI returned an empty response."));

    AiTextResult result;
    if (decoded.is_object()) {
        const auto usage = decoded.find("usage");
        if (usage != decoded.end() && !usage->is_null()) {
            // A missing or null "usage" just leaves the three counts empty, but one of another
            // type makes the whole answer invalid, even though its text was readable.
            if (!usage->is_object())
                failInvalidResponse();
            result.inputTokens = tokenCount(*usage, "input_tokens");
            result.outputTokens = tokenCount(*usage, "output_tokens");
            result.totalTokens = tokenCount(*usage, "total_tokens");
        }
    }
    result.text = stripOuterCodeFence(text);
    co_return result;
}

// Drops the token counts but fails in the same cases as generateTextResult, a malformed count
// included.
QCoro::Task<QString> OpenAiService::generateText(AiSettings settings, QString input, QString instructions,
                                                 int outputTokens)
{
    const AiTextResult result = co_await generateTextResult(std::move(settings), std::move(input),
                                                            std::move(instructions), outputTokens);
    co_return result.text;
}

// Sends instructions, title and manuscript as one user message. The output budget is half the
// manuscript's length within fixed limits: 10000 code units allow 5000 tokens, 1000 units are
// raised to 1024 tokens, and 40000 units are held to 16384.
QCoro::Task<QString> OpenAiService::reviseText(AiSettings settings, QStringList instructions,
                                               QString sectionTitle, QString sourceText)
{
    validateOrFail(settings);
    QStringList lines{QStringLiteral("Editing instructions:")};
    for (const QString &instruction : instructions) {
        const QString trimmed = ecma::trim(instruction);
        if (!trimmed.isEmpty())
            lines.append(QStringLiteral("- ") + trimmed);
    }
    // The heading is always the first line, so a size of one means that no instruction was left
    // after the blank ones were dropped.
    if (lines.size() == 1)
        fail(QStringLiteral("Choose or enter an editing instruction."));
    const QString title = ecma::trim(sectionTitle);
    if (!title.isEmpty())
        lines << QString() << QStringLiteral("Section title: ") + title;
    // The tags show the model where the manuscript begins and ends. Its text goes in untrimmed; a
    // blank one is replaced by a note, which the fixed instruction answers by creating the
    // requested structure.
    lines << QString() << QStringLiteral("Manuscript:") << QStringLiteral("<manuscript>")
          << (ecma::isBlank(sourceText) ? QStringLiteral("(empty manuscript)") : sourceText)
          << QStringLiteral("</manuscript>");

    // The brace lists of name and value pairs become JSON objects, while Json::array keeps
    // "content" a list although it holds a single part.
    const Json message = {
        {"role", "user"},
        {"content", Json::array({Json{{"type", "input_text"}, {"text", utf8(lines.join(u'\n'))}}})},
    };
    Json body;
    body["model"] = utf8(ecma::trim(settings.model));
    body["instructions"] = utf8(editorInstruction);
    body["input"] = Json::array({message});
    // The budget follows the manuscript's size, counted in UTF-16 code units.
    body["max_output_tokens"] =
        std::clamp<qsizetype>(sourceText.size() / 2, minRevisionTokens, maxRevisionTokens);
    addReasoning(body, settings);

    const QByteArray encoded = encode(body);
    const Response response = co_await send(settings, encoded);
    if (!isSuccess(response.status))
        fail(errorMessage(response.status, response.body, sentKey(settings)));
    const QString text = maskSecret(ecma::trim(outputTextFromDecoded(decodeResponse(response.body))), sentKey(settings));
    if (text.isEmpty())
        fail(QStringLiteral("OpenAI returned an empty revision."));
    co_return stripOuterCodeFence(text);
}

QCoro::Task<> OpenAiService::testConnection(AiSettings settings)
{
    validateOrFail(settings);
    Json body;
    body["model"] = utf8(ecma::trim(settings.model));
    body["input"] = "Reply only with OK.";
    // This is below the minimum that generateTextResult would enforce, so the test builds its own
    // body.
    body["max_output_tokens"] = connectionTestTokens;
    addReasoning(body, settings);

    const QByteArray encoded = encode(body);
    const Response response = co_await send(settings, encoded);
    if (!isSuccess(response.status))
        fail(errorMessage(response.status, response.body, sentKey(settings)));
    // A success status alone proves little (a web page answers 200 too): the
    // answer must be the service's JSON, read as a generation reads it. Its
    // text may be empty, since a reasoning model can spend the test's small
    // budget before it writes anything.
    const Json decoded = decodeResponse(response.body);
    // contains has to come before the subscript: on a const object, the subscript may only be used
    // with a key that exists. An empty "output" list passes the test, while an object with neither
    // field fails it.
    const bool hasText = decoded.is_object() && decoded.contains("output_text") && decoded["output_text"].is_string();
    const bool hasOutput = decoded.is_object() && decoded.contains("output") && decoded["output"].is_array();
    if (!hasText && !hasOutput)
        failInvalidResponse();
}

// Posts one body and waits for the whole reply. The settings and body are taken by value so that
// the coroutine owns them while it is suspended. The address and the key are checked before a
// request exists.
QCoro::Task<OpenAiService::Response> OpenAiService::send(AiSettings settings, QByteArray body)
{
    if (m_closed)
        throw StateError(QStringLiteral("The AI service was closed."));
    // Strict mode refuses malformed addresses instead of repairing them, and an endpoint without a
    // scheme parses as relative and fails below.
    const QUrl url(ecma::trim(settings.endpoint), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        fail(QStringLiteral("The endpoint URL is invalid."));
    const QString key = sentKey(settings);
    // A line break in the key would end the header and start another one.
    if (std::any_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        fail(QStringLiteral("The API key contains characters that cannot be sent."));

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    // The key must never travel to an address the endpoint points elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // A task cancelled before this point fails without opening a connection.
    if (m_cancellation.isCancelled())
        fail(cancelledMessage);
    QNetworkReply *reply = m_client->post(request, body);
    // Registered before the wait, so that a cancellation during the transfer can reach the reply.
    m_cancellation.watch(reply);
    const BoundedFetchLimits limits{maxResponseBytes, std::chrono::seconds(settings.timeoutSeconds)};
    const BoundedFetchResult fetched = co_await fetchBounded(reply, limits);
    // Tested before the other outcomes, because an aborted reply also carries a network error and
    // would otherwise be reported as a failed connection.
    if (m_cancellation.isCancelled())
        fail(cancelledMessage);
    if (fetched.outcome == BoundedFetchResult::Outcome::timedOut)
        fail(QStringLiteral("The server did not respond within %1 seconds.").arg(settings.timeoutSeconds));
    if (fetched.outcome == BoundedFetchResult::Outcome::tooLarge)
        fail(QStringLiteral("The server's response is too large."));
    // Both conditions are needed: a connection that breaks off after the server sent 200 has a
    // status but also a network error, and must not pass as a complete answer.
    if (!fetched.httpStatus || !isHttpStatusError(fetched.error))
        fail(QStringLiteral("Connection failed: ") + maskSecret(fetched.errorString, key));
    co_return Response{*fetched.httpStatus, fetched.body};
}

} // namespace zembra
