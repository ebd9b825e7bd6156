#pragma once

#include <QString>

namespace zembra {

// What stands in the place of a hidden secret.
inline constexpr char16_t kHiddenSecret[] = u"[hidden key]";

// The text with every occurrence of the secret, and every run of eight or
// more characters that also occurs in the secret, replaced by kHiddenSecret
// (one mask per run). A secret shorter than eight characters is hidden where
// it occurs whole. Linear in the lengths of the text and the secret.
QString maskSecret(const QString &text, const QString &secret);

} // namespace zembra
