/*
 * Chooses the colours and icon names that stand for the writing status and the type of a book
 * node. A status colour starts from a fixed base and passes through a chain of contrast checks
 * against the given background until a candidate passes. Icons come from plain lookups: one name
 * per status, and one table row per icon set for node types.
 */
#include "theme/book_node_style.h"

#include "theme/app_theme.h"

#include <algorithm>
#include <array>

namespace zembra {

namespace {

// A status colour must reach this contrast with its background to be used.
constexpr double kMinimumContrast = 3.0;

// Holds only while appendix is the last enumerator; a type added after it would fall outside the
// rows below and show as a chapter.
constexpr size_t kBookNodeTypeCount = size_t(BookNodeType::appendix) + 1;

// Recovers the relative luminance from the contrast ratio, so the formula stays in one place.
// White on black has ratio 21, giving 21 * 0.05 - 0.05 = 1; black on black has ratio 1, giving 0.
double luminance(const QColor &color)
{
    // contrastRatio against black is (L + 0.05) / 0.05.
    return contrastRatio(color, QColor(0, 0, 0)) * 0.05 - 0.05;
}

} // namespace

QColor bookNodeStatusBaseColor(BookNodeStatus status)
{
    switch (status) {
    case BookNodeStatus::planned:
        return QColor(0x64, 0x72, 0x7A);
    case BookNodeStatus::drafting:
        return QColor(0x2F, 0x6F, 0x73);
    case BookNodeStatus::needsRevision:
        return QColor(0x9A, 0x6B, 0x16);
    case BookNodeStatus::ready:
        return QColor(0x4E, 0x76, 0x51);
    case BookNodeStatus::hidden:
        return QColor(0x9A, 0x4F, 0x55);
    }
    return QColor(0x64, 0x72, 0x7A);
}

QColor bookNodeStatusForeground(BookNodeStatus status, const QColor &background, const QColor &fallback)
{
    const QColor base = bookNodeStatusBaseColor(status);
    if (contrastRatio(base, background) >= kMinimumContrast)
        return base;

    // The same hue, dark on a light background and light on a dark one.
    const double lightness = luminance(background) > 0.35 ? 0.24 : 0.82;
    // Keeps the hue visible without making it garish. The planned grey has a saturation of about
    // 0.10 (22 / 222), which is raised to 0.35. Qt reports hue -1 for a colour without hue, so the
    // next step lifts it to 0.
    const double saturation = std::clamp(base.hslSaturationF(), 0.35f, 0.8f);
    const QColor variant = QColor::fromHslF(std::max(base.hslHueF(), 0.0f), float(saturation), float(lightness))
                               .toRgb();
    if (contrastRatio(variant, background) >= kMinimumContrast)
        return variant;
    // An invalid fallback is passed over, so a caller without one may hand in a default QColor.
    if (fallback.isValid() && contrastRatio(fallback, background) >= kMinimumContrast)
        return fallback;

    // The last resort is not held to the minimum: the one with more contrast wins, and a tie goes
    // to the dark one.
    const QColor dark(0x17, 0x19, 0x1A);
    const QColor light(0xF8, 0xFA, 0xFB);
    return contrastRatio(light, background) > contrastRatio(dark, background) ? light : dark;
}

QString nodeStatusIcon(BookNodeStatus status)
{
    switch (status) {
    case BookNodeStatus::planned:
        return QStringLiteral("event_note");
    case BookNodeStatus::drafting:
        return QStringLiteral("edit_note");
    case BookNodeStatus::needsRevision:
        return QStringLiteral("rate_review");
    case BookNodeStatus::ready:
        return QStringLiteral("task_alt");
    case BookNodeStatus::hidden:
        return QStringLiteral("visibility_off");
    }
    return QString();
}

QString nodeTypeIcon(BookNodeType type, BookNodeIconSet set)
{
    // One row per set, one column per type in the order of BookNodeType: book,
    // folder, part, introduction, authorNote, section, chapter, subchapter,
    // scene, note, appendix.
    using Row = std::array<const char *, kBookNodeTypeCount>;
    // Columns follow the enumerators' order, so reordering BookNodeType means reordering each row.
    // A row one name short still compiles and ends in a null pointer.
    static constexpr Row structureTree{"menu_book", "folder", "folder_copy", "subject", "history_edu", "segment",
                                       "description", "notes", "movie", "sticky_note_2", "attach_file"};
    static constexpr Row sceneBoard{"menu_book", "folder", "folder", "subject", "history_edu", "segment",
                                    "description", "notes", "movie_filter", "sticky_note_2", "attach_file"};
    static constexpr Row analytics{"book", "folder", "folder", "subject", "history_edu", "segment",
                                   "description", "notes", "movie", "sticky_note_2", "attach_file"};
    static constexpr Row collections{"menu_book", "folder", "segment", "login", "person", "view_agenda",
                                     "article", "subject", "movie", "sticky_note_2", "attach_file"};
    static constexpr Row ideaMap{"menu_book", "folder", "folder_copy", "first_page", "rate_review", "segment",
                                 "article", "subject", "movie_filter", "sticky_note_2", "library_add"};

    const Row *row = &structureTree;
    switch (set) {
    case BookNodeIconSet::structureTree:
        break;
    case BookNodeIconSet::sceneBoard:
        row = &sceneBoard;
        break;
    case BookNodeIconSet::analytics:
        row = &analytics;
        break;
    case BookNodeIconSet::collections:
        row = &collections;
        break;
    case BookNodeIconSet::ideaMap:
        row = &ideaMap;
        break;
    }
    // A negative value turns into a huge unsigned one here, so the single upper bound check below
    // covers both ends.
    const auto column = size_t(type);
    // A value outside the enumeration shows as a chapter.
    return QString::fromLatin1((*row)[column < row->size() ? column : size_t(BookNodeType::chapter)]);
}

} // namespace zembra
