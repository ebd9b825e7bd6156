#pragma once

#include "data/records/image_records.h"
#include "data/util/enum_names.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zembra {

// One section of a manuscript as it leaves or enters the project.
struct ManuscriptSection
{
    QString title;
    // Heading level of the title, 1 to 6.
    int level = 1;
    // Body in the stored text format; may be empty.
    QString text;
    bool includeTitle = true;
    bool startsOnNewPage = false;

    // The level the title prints at.
    int titleLevel() const { return std::clamp(level, 1, 6); }
    // The level a heading of the section's own text prints at: it ranks below
    // the section's title by its own level, so "#" is one step below the
    // title. The title's rank counts even when the title is not printed, so
    // a section's headings keep their place in the book's outline either way.
    int textHeadingLevel(int ownLevel) const { return std::min(titleLevel() + std::clamp(ownLevel, 1, 6), 6); }

    bool operator==(const ManuscriptSection &) const = default;
};

// The one in-memory form of a manuscript: importers build it from a file, the
// project builds it for export and preview, and the writers turn it into
// file bytes. Whoever builds it owns it; readers never change it.
struct ManuscriptDocument
{
    QString title;
    QString languageCode = QStringLiteral("ru");
    std::vector<ManuscriptSection> sections;
    // Images the texts may reference, keyed by image id, in insertion order.
    std::vector<std::pair<qint64, BookImageAsset>> images;
    // Printed before the first section; none for imports and subtree exports.
    std::optional<BookImageAsset> cover;

    const BookImageAsset *findImage(qint64 id) const
    {
        for (const auto &[key, image] : images) {
            if (key == id)
                return &image;
        }
        return nullptr;
    }
    bool operator==(const ManuscriptDocument &) const = default;
};

// The three export templates; writers pick their constants by this order.
enum class ManuscriptTemplate { manuscript, classic, compact };
// PDF page sizes; A4 is the default.
enum class ManuscriptPageSize { a4, a5 };

template<> struct EnumNames<ManuscriptTemplate> {
    static constexpr const char *typeName = "ManuscriptTemplate";
    static constexpr std::array<const char *, 3> names{"manuscript", "classic", "compact"};
};
template<> struct EnumNames<ManuscriptPageSize> {
    static constexpr const char *typeName = "ManuscriptPageSize";
    static constexpr std::array<const char *, 2> names{"a4", "a5"};
};

} // namespace zembra
