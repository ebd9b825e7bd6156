/*
 * Turns a mood into its colours, its name and icon, and its line pattern. The colours come from a
 * fixed light and dark table, except for the neutral mood, which borrows them from the scheme. A
 * pattern is built by working out the x of each motif and adding the motifs one after another to a
 * single path. The motifs keep fixed horizontal measures, while many of their heights follow the
 * area's height. Nothing is stored between calls, so equal arguments give equal results.
 */
#include "features/workspace/writing_mood_header_palette.h"

#include "l10n/app_localizations.h"

#include <cmath>
#include <numbers>

namespace zembra {

namespace {

// The values are written as 0xRRGGBB without alpha; QColor's constructor for a QRgb ignores the
// alpha byte and makes the colour opaque.
struct MoodColors
{
    QRgb background;
    QRgb foreground;
    QRgb secondary;
    QRgb accent;
};

// Light, then dark colours of each mood.
std::pair<MoodColors, MoodColors> moodColors(WritingMood mood)
{
    switch (mood) {
    case WritingMood::novel:
        return {{0xF2E8E7, 0x40292C, 0x72575B, 0x8E4B54}, {0x2C181D, 0xF7E8EB, 0xD9BBC1, 0xD98B96}};
    case WritingMood::romance:
        return {{0xF7E9ED, 0x482A34, 0x74515D, 0xB24D70}, {0x301720, 0xFFEAF0, 0xDAB8C3, 0xE187A5}};
    case WritingMood::detective:
        return {{0xE8ECE9, 0x27332D, 0x516159, 0x496958}, {0x131D18, 0xE6EEE9, 0xB8CABF, 0x79A68B}};
    case WritingMood::horror:
        // Dark in both modes.
        return {{0x2B1017, 0xF9E9EC, 0xD9B7BF, 0xB94B63}, {0x2B1017, 0xF9E9EC, 0xD9B7BF, 0xB94B63}};
    case WritingMood::fantasy:
        return {{0xECE9F2, 0x2E2940, 0x625A78, 0x71649E}, {0x191426, 0xF0E9FF, 0xC9BDE2, 0x9B88D1}};
    case WritingMood::articles:
        return {{0xEEF1F3, 0x263238, 0x53646B, 0x526D82}, {0x172126, 0xE9F0F2, 0xB8C7CC, 0x86B0C6}};
    case WritingMood::research:
        return {{0xE7F0EF, 0x173B3B, 0x426564, 0x27807D}, {0x0E2424, 0xE1F3F1, 0xAFCBCA, 0x50B5B1}};
    case WritingMood::technology:
        return {{0xE8F0F6, 0x163047, 0x49687F, 0x2B73A7}, {0x0B1C2A, 0xE4F3FF, 0xAFCADE, 0x4EB5E5}};
    case WritingMood::history:
        return {{0xF1ECE2, 0x3B3022, 0x6A5840, 0x8A682F}, {0x241C12, 0xF4E8D2, 0xCCB995, 0xB89251}};
    case WritingMood::poetry:
        return {{0xF1EDF4, 0x392F43, 0x66576F, 0x81669A}, {0x211726, 0xF2E9F7, 0xCCBED5, 0xA889BD}};
    case WritingMood::neutral:
        break;
    }
    // Reached for the neutral mood, whose colours would all be zero here; resolve() answers for
    // that mood before it asks this table.
    return {};
}

// The longer motifs, each at x.
void addDetectiveMotif(QPainterPath &p, double x, double h)
{
    // The radii are fixed while the centre follows the height. With h = 60 the centre lies at
    // 31.2, and the largest arc reaches down to 68.2, past the area's lower edge.
    const double cy = 0.52 * h;
    for (const double r : {10.0, 19.0, 28.0, 37.0}) {
        // Start at -1.2 rad and sweep 4.8 rad (clockwise on screen, where
        // y grows downwards); QPainterPath counts degrees the other way.
        const QRectF box(x - r, cy - r, 2 * r, 2 * r);
        // About 68.75 degrees, with a sweep of about -275, which leaves some 85 degrees of each
        // circle open at the top left.
        const double startDegrees = -(-1.2) * 180.0 / std::numbers::pi;
        const double sweepDegrees = -4.8 * 180.0 / std::numbers::pi;
        // Moves to the arc's start without drawing; arcTo alone would join it to the end of the
        // previous arc with a straight line.
        p.arcMoveTo(box, startDegrees);
        p.arcTo(box, startDegrees, sweepDegrees);
    }
    p.moveTo(x + 28, cy + 25);
    p.lineTo(x + 48, cy + 43);
}

void addResearchMotif(QPainterPath &p, double x, double h)
{
    // With h = 60 the corners lie at heights 50, 18, 37.2 and 9.
    const QPointF points[] = {{x, h - 10}, {x + 28, 18}, {x + 62, 0.62 * h}, {x + 94, 9}};
    p.moveTo(points[0]);
    for (int i = 1; i < 4; ++i)
        p.lineTo(points[i]);
    // The circles come after the finished line, because each one is a closed subpath of its own
    // and would break the line if added between its corners.
    for (const QPointF &point : points)
        p.addEllipse(point, 3.5, 3.5);
}

void addTechnologyMotif(QPainterPath &p, double x, double h)
{
    p.moveTo(x, 8);
    p.lineTo(x + 32, 8);
    p.lineTo(x + 32, 27);
    p.lineTo(x + 70, 27);
    p.lineTo(x + 70, h - 8);
    p.lineTo(x + 102, h - 8);
    // The squares are 5 wide and sit centred on two corners of the line, hence the shift by 2.5.
    // They repeat the coordinates used above and must move together with them.
    p.addRect(QRectF(x + 32 - 2.5, 27 - 2.5, 5, 5));
    p.addRect(QRectF(x + 70 - 2.5, h - 8 - 2.5, 5, 5));
}

// One motif of the mood at x, added to the path.
void addMotif(QPainterPath &p, WritingMood mood, double x, double h)
{
    // All motifs share one path, so each case opens with a move or a closed shape. A case that
    // began with a line would be tied to the end of the motif before it.
    switch (mood) {
    case WritingMood::novel:
        // The wave is 144 wide and repeats every 150, which leaves a gap of 6: the first ends at
        // 184 and the next starts at 190.
        p.moveTo(x, 0.72 * h);
        p.quadTo(x + 36, 0.2 * h, x + 72, 0.64 * h);
        p.quadTo(x + 108, 0.2 * h, x + 144, 0.72 * h);
        break;
    case WritingMood::romance:
        // The curves do not reach their control points: the arch rising from the bottom edge peaks
        // at 0.385 h, and the one hanging from the top, 34 further right, dips to 0.615 h.
        p.moveTo(x, h);
        p.cubicTo(x + 8, 0.18 * h, x + 48, 0.18 * h, x + 56, h);
        p.moveTo(x + 34, 0);
        p.cubicTo(x + 42, 0.82 * h, x + 82, 0.82 * h, x + 90, 0);
        break;
    case WritingMood::detective:
        addDetectiveMotif(p, x, h);
        break;
    case WritingMood::horror:
        p.moveTo(x, 6);
        p.lineTo(x + 28, h - 5);
        p.moveTo(x + 10, 3);
        p.lineTo(x + 45, h - 14);
        p.moveTo(x + 50, 11);
        p.lineTo(x + 63, h - 2);
        break;
    case WritingMood::fantasy: {
        // Alternates the height from one motif to the next. The motifs stand at 34, 126, 218, 310
        // and so on, and 184 is twice their step of 92, so the remainder is 34, 126, 34, 126. The
        // exact comparison holds because these are whole numbers; a new first position or step in
        // motifPositions() must be carried over here.
        const double y = std::fmod(x, 184.0) == 34.0 ? 18.0 : 38.0;
        p.moveTo(x - 8, y);
        p.lineTo(x + 8, y);
        p.moveTo(x, y - 8);
        p.lineTo(x, y + 8);
        p.addEllipse(QPointF(x + 42, y - 8), 2.5, 2.5);
        break;
    }
    case WritingMood::articles:
        p.moveTo(x, 12);
        p.lineTo(x, h - 10);
        // As many rows as the height allows: for h = 60 they lie at 17, 28, 39 and 50, and 61 is
        // past the limit of 55.
        for (double y = 17; y < h - 5; y += 11) {
            p.moveTo(x + 9, y);
            p.lineTo(x + 76, y);
        }
        break;
    case WritingMood::research:
        addResearchMotif(p, x, h);
        break;
    case WritingMood::technology:
        addTechnologyMotif(p, x, h);
        break;
    case WritingMood::history: {
        // Must be the same height as the timeline in path(), since the circle sits on that line.
        // The stroke then runs from the circle's top to y = 10.
        const double y = 0.58 * h;
        p.addEllipse(QPointF(x, y), 5, 5);
        p.moveTo(x, y - 5);
        p.lineTo(x, 10);
        break;
    }
    case WritingMood::poetry: {
        // These heights do not follow h; in an area less than 48 high the last row falls below it.
        const double heights[] = {12, 24, 36, 48};
        const double lengths[] = {52, 82, 34, 68};
        for (int i = 0; i < 4; ++i) {
            p.moveTo(x, heights[i]);
            p.lineTo(x + lengths[i], heights[i]);
        }
        break;
    }
    case WritingMood::neutral:
        break;
    }
}

} // namespace

WritingMoodHeaderPalette WritingMoodHeaderPalette::resolve(WritingMood mood, const ColorScheme &scheme)
{
    if (mood == WritingMood::neutral) {
        // The accent is fully transparent, as the neutral mood has no pattern to stroke.
        return {scheme.color(ColorRole::surfaceContainerLow), scheme.color(ColorRole::onSurface),
                scheme.color(ColorRole::onSurfaceVariant), QColor(0, 0, 0, 0)};
    }
    const auto [light, dark] = moodColors(mood);
    const MoodColors &c = scheme.brightness() == Brightness::dark ? dark : light;
    return {QColor(c.background), QColor(c.foreground), QColor(c.secondary), QColor(c.accent)};
}

// There is no default case: a mood without an entry would get the empty description at the end,
// and its card would show no text.
WritingMoodDescription describeWritingMood(WritingMood mood)
{
    switch (mood) {
    case WritingMood::neutral:
        return {QString::fromUtf8(uiKey("No atmosphere")), QString::fromUtf8(uiKey("Use the current color theme")),
                QStringLiteral("texture")};
    case WritingMood::novel:
        return {QString::fromUtf8(uiKey("Novel")), QString::fromUtf8(uiKey("Warm literary rhythm")),
                QStringLiteral("menu_book")};
    case WritingMood::romance:
        return {QString::fromUtf8(uiKey("Romance")), QString::fromUtf8(uiKey("Soft intimate cadence")),
                QStringLiteral("favorite_border")};
    case WritingMood::detective:
        return {QString::fromUtf8(uiKey("Detective")), QString::fromUtf8(uiKey("Clues, shadows, and precision")),
                QStringLiteral("manage_search")};
    case WritingMood::horror:
        return {QString::fromUtf8(uiKey("Horror")), QString::fromUtf8(uiKey("Dark restrained tension")),
                QStringLiteral("nights_stay")};
    case WritingMood::fantasy:
        return {QString::fromUtf8(uiKey("Fantasy")), QString::fromUtf8(uiKey("Mythic night accents")),
                QStringLiteral("auto_awesome")};
    case WritingMood::articles:
        return {QString::fromUtf8(uiKey("Articles")), QString::fromUtf8(uiKey("Clean editorial columns")),
                QStringLiteral("article")};
    case WritingMood::research:
        return {QString::fromUtf8(uiKey("Research")), QString::fromUtf8(uiKey("Calm analytical focus")),
                QStringLiteral("science")};
    case WritingMood::technology:
        return {QString::fromUtf8(uiKey("Technology")), QString::fromUtf8(uiKey("Precise digital pulse")),
                QStringLiteral("memory")};
    case WritingMood::history:
        return {QString::fromUtf8(uiKey("History")), QString::fromUtf8(uiKey("Archive and timeline warmth")),
                QStringLiteral("account_balance")};
    case WritingMood::poetry:
        return {QString::fromUtf8(uiKey("Poetry")), QString::fromUtf8(uiKey("Airy lines and pauses")),
                QStringLiteral("format_quote")};
    }
    return {};
}

namespace writing_mood_pattern {

double lineWidth(WritingMood mood)
{
    return mood == WritingMood::horror ? 1.5 : 1.2;
}

std::vector<double> motifPositions(WritingMood mood, double w)
{
    struct Repeat
    {
        double first;
        double step;
        double beyond; // repeat while x < w + beyond
    };
    // Every mood but neutral has to set a step above zero, because the loop below moves on by that
    // step alone.
    Repeat r{};
    switch (mood) {
    case WritingMood::neutral: return {};
    case WritingMood::novel: r = {40, 150, 100}; break;
    case WritingMood::romance: r = {18, 110, 80}; break;
    case WritingMood::detective: r = {30, 115, 90}; break;
    case WritingMood::horror: r = {30, 125, 80}; break;
    case WritingMood::fantasy: r = {34, 92, 0}; break;
    case WritingMood::articles: r = {24, 96, 0}; break;
    case WritingMood::research: r = {20, 120, 100}; break;
    case WritingMood::technology: r = {20, 120, 100}; break;
    case WritingMood::history: r = {28, 86, 0}; break;
    case WritingMood::poetry: r = {18, 125, 0}; break;
    }
    std::vector<double> positions;
    // For the novel mood and w = 400 this gives 40, 190, 340 and 490, the last one past the right
    // edge. Positions count from the left, so a wider area keeps its motifs in place and gains new
    // ones on the right.
    for (double x = r.first; x < w + r.beyond; x += r.step)
        positions.push_back(x);
    return positions;
}

QPainterPath path(WritingMood mood, double w, double h)
{
    QPainterPath p;
    if (mood == WritingMood::neutral)
        return p;
    if (mood == WritingMood::history) {
        // The timeline runs once across the whole width.
        p.moveTo(0, 0.58 * h);
        p.lineTo(w, 0.58 * h);
    }
    for (const double x : motifPositions(mood, w))
        addMotif(p, mood, x, h);
    return p;
}

} // namespace writing_mood_pattern

} // namespace zembra
