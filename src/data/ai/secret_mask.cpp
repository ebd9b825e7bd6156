#include "data/ai/secret_mask.h"

#include <QSet>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace zembra {

namespace {

constexpr qsizetype kShortestRun = 8;

} // namespace

QString maskSecret(const QString &text, const QString &secret)
{
    if (secret.isEmpty())
        return text;
    // The spans to hide, in order of their starts.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const auto hide = [&spans](qsizetype start, qsizetype end) {
        if (!spans.empty() && start <= spans.back().second)
            spans.back().second = std::max(spans.back().second, end);
        else
            spans.emplace_back(start, end);
    };
    if (secret.size() < kShortestRun) {
        for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at + 1))
            hide(at, at + secret.size());
    } else {
        // A run of eight or more characters of the secret is covered by the
        // runs of exactly eight that it holds.
        QSet<QStringView> runs;
        const QStringView whole(secret);
        for (qsizetype at = 0; at + kShortestRun <= whole.size(); ++at)
            runs.insert(whole.mid(at, kShortestRun));
        const QStringView view(text);
        for (qsizetype at = 0; at + kShortestRun <= view.size(); ++at) {
            if (runs.contains(view.mid(at, kShortestRun)))
                hide(at, at + kShortestRun);
        }
    }
    if (spans.empty())
        return text;
    QString masked;
    masked.reserve(text.size());
    qsizetype shown = 0;
    for (const auto &[start, end] : spans) {
        masked += QStringView(text).mid(shown, start - shown);
        masked += QStringView(kHiddenSecret);
        shown = end;
    }
    masked += QStringView(text).mid(shown);
    return masked;
}

} // namespace zembra
