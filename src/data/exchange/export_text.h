#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zembra::exporttext {

// The text without the characters XML 1.0 cannot carry (controls other than
// tab, line feed and carriage return; U+FFFE and U+FFFF; surrogates that are
// not part of a pair). Answers the same string, not a copy, when nothing had
// to go, which is the usual case.
QString xmlSafe(const QString &text);
bool isXmlSafe(const QString &text);

// The link address an export writes for a run, or none when the run is to be
// written as plain text: the trimmed link when it is an http, https or mailto
// address, with every character outside the URL character set (spaces,
// letters beyond ASCII, as UTF-8) written as a percent escape and the escapes
// already present kept. Anything else (relative paths, other schemes, blank
// links) gives none.
std::optional<QString> exportLink(const std::optional<QString> &link);

// FNV-1a, 32 bits, over the bytes.
quint32 fnv1a32(const QByteArray &bytes);

// A language tag fit for publication metadata: the code with "_" as "-" when
// it has the form of a language tag, else "und" (undetermined).
QString languageTag(const QString &code);

} // namespace zembra::exporttext
