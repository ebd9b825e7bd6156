#pragma once

#include "data/ai/ai_cancellation.h"
#include "data/ai/ai_settings.h"
#include "data/util/errors.h"

#include <QByteArray>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zembra {

// Every failure of a call to the Responses service. The message is the whole
// text shown to the user, without any prefix.
class OpenAiException : public ZembraError
{
public:
    using ZembraError::ZembraError;
};

// The generated text (trimmed, without an outer code fence) and the token
// counts of the answer's "usage", each none when the answer has none.
struct AiTextResult
{
    QString text;
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    std::optional<qint64> totalTokens;

    bool operator==(const AiTextResult &) const = default;
};

// HTTP client for the AI service. It is single-use: every AI task creates one
// (with its own network manager), performs one call and closes it, success or
// not, and keeps it alive until the call has returned.
//
// The key is sent to the configured endpoint only: redirects come back as
// their status instead of being followed, and TLS errors fail the call. No
// message or answer ever holds the key: where a server echoes it (or any run
// of eight of its characters), maskSecret puts a mask in its place. A
// deadline bounds the whole exchange, and an answer over maxResponseBytes is
// refused. A cancelled task's request is aborted and its connection closed.
class OpenAiService
{
public:
    static constexpr qint64 maxResponseBytes = 8 * 1024 * 1024;

    // Output budgets: a caller's own budget, a revision's (half the source
    // length) and the connection test's.
    static constexpr int minOutputTokens = 256;
    static constexpr int maxOutputTokens = 32768;
    static constexpr int minRevisionTokens = 1024;
    static constexpr int maxRevisionTokens = 16384;
    static constexpr int connectionTestTokens = 32;

    explicit OpenAiService(AiCancellation cancellation = {});
    ~OpenAiService();
    OpenAiService(const OpenAiService &) = delete;
    OpenAiService &operator=(const OpenAiService &) = delete;

    // Free generation with the caller's instructions; the budget is held
    // within minOutputTokens..maxOutputTokens.
    QCoro::Task<AiTextResult> generateTextResult(AiSettings settings, QString input, QString instructions,
                                                 int outputTokens);
    QCoro::Task<QString> generateText(AiSettings settings, QString input, QString instructions,
                                      int outputTokens);
    // Revision of a manuscript with the fixed editor instruction.
    QCoro::Task<QString> reviseText(AiSettings settings, QStringList instructions, QString sectionTitle,
                                    QString sourceText);
    // Completes when the service accepts a minimal request.
    QCoro::Task<> testConnection(AiSettings settings);

    // Releases the client's connections; the service is not used again.
    void close();

    // A reply that is one fenced block (no tag, or markdown, md, text or json
    // in any letter case) gives its inner text trimmed; anything else is
    // returned unchanged. The text is expected trimmed.
    static QString stripOuterCodeFence(const QString &text);

private:
    struct Response
    {
        int status = 0;
        QByteArray body;
    };

    QCoro::Task<Response> send(AiSettings settings, QByteArray body);

    std::unique_ptr<QNetworkAccessManager> m_client;
    AiCancellation m_cancellation;
    bool m_closed = false;
};

} // namespace zembra
