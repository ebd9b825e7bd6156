/*
 * Returns the stored text unchanged, so Markdown and comment markers count too.
 */
#include "data/manuscript_formatting.h"

namespace zembra {

QString ManuscriptFormatting::toContentText(const QString &storedText)
{
    return storedText;
}

} // namespace zembra
