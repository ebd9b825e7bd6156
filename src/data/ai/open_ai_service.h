#pragma once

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

// The one client of the Responses service. Each AI task makes a fresh service
// (and with it a fresh HTTP client), makes one call and closes it, whether
// the call succeeded or failed; a service is never shared between tasks and
// must outlive its call.
//
// The key goes only to the configured endpoint: redirects are never followed
// (a redirect is reported as the status it is), TLS errors are never ignored,
// and no message or answer ever holds the key: where a server echoes it (or
// any run of eight of its characters), a mask stands in its place (see
// maskSecret). The time limit covers the whole exchange,
// and answers larger than maxResponseBytes are refused.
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

    OpenAiService();
    ~OpenAiService();
    OpenAiService(const OpenAiService &) = delete;
    OpenAiService &operator=(const OpenAiService &) = delete;

    // Free generation with the caller's instructions; the budget is held
    // within minOutputTokens..maxOutputTokens.
    QCoro::Task<AiTextResult> generateTextResult(AiSettings settings, QString input, QString instructions,
                                                 int maxOutputTokens);
    QCoro::Task<QString> generateText(AiSettings settings, QString input, QString instructions,
                                      int maxOutputTokens);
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
    bool m_closed = false;
};

} // namespace zembra
