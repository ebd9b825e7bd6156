// Readable failure messages for texts and rich documents.
#pragma once

#include "features/editor/rich/rich_document.h"

#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zembra {

inline void PrintTo(const RichDocument &document, std::ostream *out)
{
    *out << "\n" << document.debugString().toStdString();
}

} // namespace zembra
