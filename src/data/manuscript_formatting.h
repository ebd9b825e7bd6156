#pragma once

#include <QString>

namespace zembra {

// The static operations of the stored text format (Markdown with comment
// markers and image references).
class ManuscriptFormatting
{
public:
    // The text on which every word and character count rests.
    static QString toContentText(const QString &storedText);
};

} // namespace zembra
