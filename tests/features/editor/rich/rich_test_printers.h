// Readable failure messages for rich documents.
#pragma once

#include "features/editor/rich/rich_document.h"

#include <ostream>

namespace zembra {

inline void PrintTo(const RichDocument &document, std::ostream *out)
{
    *out << "\n" << document.debugString().toStdString();
}

} // namespace zembra
