#pragma once

#include "data/records/image_records.h"
#include "data/text/manuscript_text_model.h"

#include <QString>
#include <optional>

namespace zembra {

// Writes image references ("![alt](zembra-image:ID \"caption\")") into
// stored text.
class BookImageMarkdown
{
public:
    // The alternative text is the image's own, or its name when it has none
    // (an empty alternative text stays empty); the caption part is written only
    // when the caption is not empty.
    static QString reference(qint64 id, const QString &name, const std::optional<QString> &altText,
                             const std::optional<QString> &caption);

    static QString reference(const BookImageAsset &image)
    {
        return reference(image.id, image.name, image.altText, image.caption);
    }

    // Replaces the selection by the reference on a paragraph of its own and
    // puts the caret after it.
    static ManuscriptTextEdit insert(const BookImageAsset &image, const QString &text, int start, int end)
    {
        return insertReference(reference(image), text, start, end);
    }

    static ManuscriptTextEdit insertReference(const QString &reference, const QString &text, int start, int end);
};

} // namespace zembra
