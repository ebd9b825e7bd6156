/*
 * Checks the connection settings and translates reasoning efforts between the enum, their storage
 * names and their labels. Validation goes through the fields in a fixed order and returns the
 * first problem as a message for the user, or nothing. The efforts share one table, indexed by
 * enum value one way and searched by storage name the other way.
 */
#include "data/ai/ai_settings.h"

#include "data/util/ecma_whitespace.h"

#include <QHostAddress>
#include <QUrl>

namespace zembra {

namespace {

struct EffortNames
{
    AiReasoningEffort effort;
    const char16_t *storage; // null for the model's default
    const char16_t *label;
};

// Row order must match the declaration order of AiReasoningEffort, since namesOf indexes with the
// enum value; high has the value 5 and reads the sixth row.
constexpr std::array<EffortNames, 8> effortNames{{
    {AiReasoningEffort::modelDefault, nullptr, u"Model default"},
    {AiReasoningEffort::none, u"none", u"None"},
    {AiReasoningEffort::minimal, u"minimal", u"Minimal"},
    {AiReasoningEffort::low, u"low", u"Low"},
    {AiReasoningEffort::medium, u"medium", u"Medium"},
    {AiReasoningEffort::high, u"high", u"High"},
    {AiReasoningEffort::xhigh, u"xhigh", u"Very high"},
    {AiReasoningEffort::max, u"max", u"Maximum"},
}};

const EffortNames &namesOf(AiReasoningEffort effort)
{
    return effortNames.at(size_t(effort));
}

// The key travels in the clear over plain HTTP, which is acceptable only when
// it never leaves this computer.
bool isLoopbackHost(const QString &host)
{
    // The name is compared as text because QHostAddress parses numeric addresses and resolves no
    // host names.
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> endpointProblem(const QString &endpoint)
{
    const QString invalid = QStringLiteral("Enter a valid HTTP or HTTPS endpoint.");
    // Strict mode makes malformed input invalid instead of having Qt repair it.
    const QUrl url(ecma::trim(endpoint), QUrl::StrictMode);
    // A relative URL can be valid for QUrl, hence the separate tests for scheme and host.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return invalid;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        return invalid;
    if (!url.userInfo().isEmpty())
        return QStringLiteral("Remove the user name and password from the endpoint.");
    if (scheme == u"http" && !isLoopbackHost(url.host()))
        return QStringLiteral("Use an HTTPS endpoint; plain HTTP is accepted only for this computer (localhost).");
    return std::nullopt;
}

} // namespace

std::optional<QString> storageValue(AiReasoningEffort effort)
{
    const char16_t *storage = namesOf(effort).storage;
    if (!storage)
        return std::nullopt;
    return QString::fromUtf16(storage);
}

QString label(AiReasoningEffort effort)
{
    return QString::fromUtf16(namesOf(effort).label);
}

AiReasoningEffort aiReasoningEffortFromStorage(const std::optional<QString> &value)
{
    if (!value)
        return AiReasoningEffort::modelDefault;
    for (const EffortNames &names : effortNames) {
        // The null test comes first: the row of modelDefault has no name to compare with.
        if (names.storage && *value == QStringView(names.storage))
            return names.effort;
    }
    return AiReasoningEffort::modelDefault;
}

std::optional<QString> AiSettings::validate() const
{
    if (auto problem = endpointProblem(endpoint))
        return problem;
    if (ecma::isBlank(model))
        return QStringLiteral("Enter a model name.");
    if (!hasApiKey())
        return QStringLiteral("Enter an API key.");
    // Both ends are accepted: 5 and 300 pass, 4 and 301 fail.
    if (timeoutSeconds < minTimeoutSeconds || timeoutSeconds > maxTimeoutSeconds)
        return QStringLiteral("Timeout must be between 5 and 300 seconds.");
    return std::nullopt;
}

bool AiSettings::hasApiKey() const
{
    return !ecma::isBlank(apiKey);
}

AiSettings AiSettings::copyWith(const QString &newModel, AiReasoningEffort newEffort) const
{
    AiSettings copy = *this;
    copy.model = newModel;
    copy.reasoningEffort = newEffort;
    return copy;
}

} // namespace zembra
