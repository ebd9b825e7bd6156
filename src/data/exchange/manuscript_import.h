#pragma once

// The readers behind ManuscriptExchange::importBytes, for the exchange's own
// use and its tests.

#include "data/exchange/manuscript_document.h"

#include <QByteArray>
#include <QString>

namespace zembra::detail {

// Decodes bytes as UTF-8, refusing anything that is not well-formed UTF-8
// (overlong forms, surrogates, code points past U+10FFFF, cut-off sequences).
// A leading byte order mark is dropped. Throws FormatError naming the offset
// of the first bad byte.
QString decodeStrictUtf8(const QByteArray &bytes);

// True when bytes are well-formed UTF-8; otherwise false with the offset of
// the first byte that is not.
bool isStrictUtf8(const QByteArray &bytes, qsizetype *badOffset = nullptr);

// The error of a file without any text: importing it would make an empty book.
QString noSections();

// One section named after the file holding the whole text.
ManuscriptDocument manuscriptFromPlainText(const QString &text, const QString &baseName);

// Sections from ATX headings ("#" to "######", a blank, the title).
ManuscriptDocument manuscriptFromMarkdown(const QString &text, const QString &baseName);

// A Word document (Office Open XML package); see docx_paragraphs.h.
ManuscriptDocument manuscriptFromDocx(const QByteArray &bytes, const QString &baseName);

} // namespace zembra::detail
