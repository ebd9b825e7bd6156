/*
 * Maps writing statuses and node types to their colours, labels and icon names through plain
 * switches. The part with logic is the foreground colour, which tries candidates in order of
 * preference and returns the first that stands out enough from the background. It keeps no state,
 * so the result depends only on the arguments.
 */
#include "features/structure/book_node_status_style.h"

#include "theme/app_theme.h"

#include <algorithm>
#include <array>

namespace zembra {

namespace {

// A status colour must reach this contrast with its background to be used.
constexpr double kMinimumContrast = 3.0;

// Solves the contrast formula for L: white against black has ratio 21, giving 21 * 0.05 - 0.05 =
// 1, and black against itself has ratio 1, giving 0.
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
    // A value outside the enum gets the same grey as a planned node.
    return QColor(0x64, 0x72, 0x7A);
}

// Planned on pure white has a contrast of about 5, so its base colour is returned at the first
// test. The later steps matter for backgrounds close to the base colour in brightness.
QColor bookNodeStatusForeground(BookNodeStatus status, const QColor &background, const QColor &fallback)
{
    const QColor base = bookNodeStatusBaseColor(status);
    if (contrastRatio(base, background) >= kMinimumContrast)
        return base;

    // The same hue, dark on a light background and light on a dark one.
    const double lightness = luminance(background) > 0.35 ? 0.24 : 0.82;
    // The lower bound keeps the hue visible in greyish colours: planned has a saturation of about
    // 0.10 and is raised to 0.35, while drafting, at about 0.42, is left as it is.
    const double saturation = std::clamp(base.hslSaturationF(), 0.35f, 0.8f);
    // Qt reports a hue of -1 for a colour without one; max() turns that into 0.
    const QColor variant = QColor::fromHslF(std::max(base.hslHueF(), 0.0f), float(saturation), float(lightness))
                               .toRgb();
    if (contrastRatio(variant, background) >= kMinimumContrast)
        return variant;
    // An invalid QColor means there is no fallback, and the choice goes on to the last step.
    if (fallback.isValid() && contrastRatio(fallback, background) >= kMinimumContrast)
        return fallback;

    const QColor dark(0x17, 0x19, 0x1A);
    const QColor light(0xF8, 0xFA, 0xFB);
    // The last step has no minimum: the better of the two is taken even below 3.0, and a tie goes
    // to the dark one.
    return contrastRatio(light, background) > contrastRatio(dark, background) ? light : dark;
}

QString bookNodeStatusLabel(BookNodeStatus status)
{
    switch (status) {
    case BookNodeStatus::planned:
        return QStringLiteral("Planned");
    case BookNodeStatus::drafting:
        return QStringLiteral("Drafting");
    case BookNodeStatus::needsRevision:
        return QStringLiteral("Needs revision");
    case BookNodeStatus::ready:
        return QStringLiteral("Ready");
    case BookNodeStatus::hidden:
        return QStringLiteral("Hidden");
    }
    // The switch has no default, so compilers can warn when a new status lacks a case; a value
    // outside the enum gives an empty label.
    return QString();
}

QString bookNodeStatusIcon(BookNodeStatus status)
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

QString bookNodeTypeIcon(BookNodeType type)
{
    switch (type) {
    case BookNodeType::book:
        return QStringLiteral("menu_book");
    case BookNodeType::folder:
        return QStringLiteral("folder");
    case BookNodeType::part:
        return QStringLiteral("folder_copy");
    case BookNodeType::introduction:
        return QStringLiteral("subject");
    case BookNodeType::authorNote:
        return QStringLiteral("history_edu");
    case BookNodeType::section:
        return QStringLiteral("segment");
    case BookNodeType::chapter:
        return QStringLiteral("description");
    case BookNodeType::subchapter:
        return QStringLiteral("notes");
    case BookNodeType::scene:
        return QStringLiteral("movie");
    case BookNodeType::note:
        return QStringLiteral("sticky_note_2");
    case BookNodeType::appendix:
        return QStringLiteral("attach_file");
    }
    // Unlike the status icons, an unlisted type still gets an icon, the same one as a chapter.
    return QStringLiteral("description");
}

} // namespace zembra
