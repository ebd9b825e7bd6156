/*
 * Draws the idea map in layers: grid, groups, connections with their labels, then cards, so that
 * later layers cover earlier ones. A frame starts with beginFrame(); setFrameArea() collects the
 * items once, prepareFrame() fills the caches, paint() may then run for several exposed parts, and
 * endFrame() drops card pictures over the budget. Cards and labels are drawn into images at the
 * current scale and copied from there. While m_shared is set, paint() reads the caches without
 * changing them, so the frame has to be prepared first. Between frames, sharpen() and
 * prepareAround() use a time allowance to draw card pictures ahead of the next paint.
 */
#include "features/idea_map/idea_map_painter.h"

#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas_geometry.h"
#include "l10n/number_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zembra {

namespace idea_map_layout {

// Stands half a padding in from the top and right edges, closer to the corner than the card's
// text; cardText() counts on this offset when it works out where the content below may start.
QRectF cardMenuButton(const QRectF &card)
{
    return {card.right() - kCardPadding / 2 - kCardMenuSize, card.top() + kCardPadding / 2, kCardMenuSize, kCardMenuSize};
}

QRectF cardResizeHandle(const QRectF &card)
{
    return {card.right() - kCardResizeSize, card.bottom() - kCardResizeSize, kCardResizeSize, kCardResizeSize};
}

// A group lower than kGroupHeaderHeight gets a band of its own height, so the band does not reach
// below the group.
QRectF groupHeader(const QRectF &group)
{
    return {group.left(), group.top(), group.width(), std::min(kGroupHeaderHeight, group.height())};
}

// Centred in the full kGroupHeaderHeight even where groupHeader() returns a shorter band, so the
// button keeps its distance from the top whatever the group's height.
QRectF groupCollapseButton(const QRectF &group)
{
    return {group.left() + 8, group.top() + (kGroupHeaderHeight - kGroupButtonSize) / 2, kGroupButtonSize,
            kGroupButtonSize};
}

// Mirrors groupCollapseButton(): the same 8 units from the opposite edge. The title and the card
// count share the room between the two buttons.
QRectF groupMenuButton(const QRectF &group)
{
    return {group.right() - 8 - kGroupButtonSize, group.top() + (kGroupHeaderHeight - kGroupButtonSize) / 2,
            kGroupButtonSize, kGroupButtonSize};
}

QRectF groupResizeHandle(const QRectF &group)
{
    return {group.right() - kGroupResizeSize, group.bottom() - kGroupResizeSize, kGroupResizeSize, kGroupResizeSize};
}

} // namespace idea_map_layout

namespace {

using namespace idea_map_layout;

constexpr double kGridOpacity = 0.32;
constexpr double kLineWidth = 2;
constexpr double kLabelFontSize = 12;
// Limits the text alone. The box adds kLabelPaddingX on both sides, so a text of the full 180
// units gives a box 190 wide.
constexpr double kLabelMaxWidth = 180;
constexpr double kLabelPaddingX = 5;
constexpr double kLabelPaddingY = 3;
constexpr double kLabelRadius = 4;
constexpr double kShadowOpacity = 0.22;
constexpr double kGap = 8;
constexpr int kTitleLines = 2;
constexpr int kBodyLines = 8;
// The thumbnail takes the height that the title and body leave over, so fewer body lines mean a
// taller picture.
constexpr int kBodyLinesWithImage = 4;
constexpr double kThumbnailRadius = 8;
constexpr double kThumbnailWaitingOpacity = 0.12;
constexpr double kGroupFillOpacity = 0.16;
constexpr double kGroupHeaderOpacity = 0.34;
constexpr double kGroupFrameOpacity = 0.78;
// An int, unlike the sizes around it, because icon() takes whole sizes and uses them in its cache
// key.
constexpr int kGroupIconSize = 22;
// Pictures kept per thumbnail at different zooms before they are dropped.
constexpr int kScaledPerThumbnail = 6;
// On reaching this limit icon() empties the whole cache rather than dropping single entries;
// labelText() treats kLabelCacheLimit the same way.
constexpr qsizetype kIconCacheLimit = 512;
constexpr size_t kLabelCacheLimit = 4096;
// Room around a label's picture for the antialiased edge of its box, in
// device pixels.
constexpr int kLabelPictureMargin = 1;
// Room around a card's picture for its shadow.
constexpr double kCardPictureMargin = 8;

// Replaces the color's own alpha instead of multiplying it: a theme color that is half transparent
// and is given 0.32 ends at 0.32, not 0.16.
QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// "..." rather than the single ellipsis character, as the labels show it.
QString elideLabel(const QString &text, const QFontMetricsF &metrics, double maxWidth)
{
    if (metrics.horizontalAdvance(text) <= maxWidth)
        return text;
    const QString dots = QStringLiteral("...");
    QString cut = text;
    // One UTF-16 unit goes per pass and the rest is measured again together with the dots. If
    // nothing is left, the result is the dots alone, even where they are wider than maxWidth.
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + dots) > maxWidth)
        cut.chop(1);
    return cut + dots;
}

// One line laid out once, drawn with its top-left at the point given.
QStaticText preparedText(const QString &text, const QFont &font)
{
    QStaticText prepared(text);
    // By default QStaticText guesses the format, and a title that looks like markup would be drawn
    // as rich text.
    prepared.setTextFormat(Qt::PlainText);
    // The painter must have this same font set when the text is drawn, or Qt lays the text out
    // again; that is why the drawing code calls setFont() before drawStaticText().
    prepared.prepare(QTransform(), font);
    return prepared;
}

// The widths of a card's title and text lines.
double titleLineWidth(const IdeaMapCard &card)
{
    // The title starts after the padding, icon and gap, and stops one padding plus the menu button
    // short of the right edge. As the button stands half a padding from that edge, another half
    // padding stays free between the two. The result is negative on a very narrow card;
    // shownPart() and wrapLines() both allow for that.
    return card.width - 2 * kCardPadding - kCardIconSize - kGap - kCardMenuSize;
}

double bodyLineWidth(const IdeaMapCard &card)
{
    return card.width - 2 * kCardPadding;
}

// Lines of text wrapped to a width, at most maxLines, the last one cut with
// an ellipsis when text remains (in the text or, cut, beyond it); positions
// relative to the text's top-left.
std::vector<std::pair<QPointF, QStaticText>> wrapLines(const IdeaMapPainter::ShownText &part, const QFont &font,
                                                       double width, int maxLines, double maxHeight)
{
    const QString &text = part.text;
    std::vector<std::pair<QPointF, QStaticText>> lines;
    // A card narrower than its paddings and buttons gives a width of zero or less, and simply gets
    // no text.
    if (width <= 0 || maxLines <= 0)
        return lines;
    QString laid = text;
    // QTextLayout does not break a line at a plain newline, but does at a line separator. One
    // character replaces one, so the positions in the text stay the same.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const QFontMetricsF metrics(font);
    const double lineHeight = metrics.lineSpacing();
    // Whole lines only. With a maxHeight of 50 and a line height of 16, three lines fit if
    // maxLines allows them. A negative maxHeight, as on a card too low for its title, ends at 0
    // and yields no lines.
    const int fitting = std::max(0, std::min(maxLines, int(std::floor(maxHeight / lineHeight))));
    layout.beginLayout();
    double y = 0;
    for (int i = 0; i < fitting; ++i) {
        QTextLine line = layout.createLine();
        // All the text is laid out; fewer lines than would fit were needed.
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString shown = laid.mid(line.textStart(), line.textLength());
        const bool last = i == fitting - 1;
        // This is the last line there is room for and text remains, either later in laid or beyond
        // the part shownPart() kept. The text is taken from this line's start to the end, not just
        // to the line's own end, so that the elided line is filled up to the width.
        if (last && (line.textStart() + line.textLength() < laid.size() || part.cut)) {
            QString rest = laid.mid(line.textStart());
            // The elided text is one line, so the breaks inside it turn into spaces.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            shown = metrics.elidedText(rest, Qt::ElideRight, width);
        }
        // The length of a line that ends in a break can include the separator itself, which is not
        // to be drawn.
        shown.remove(QChar::LineSeparator);
        // A blank line gives an empty text but still gets its entry, so the lines after it keep
        // their distance and the count of lines still tells the height.
        QStaticText staticText(shown.trimmed().isEmpty() ? QString() : shown);
        staticText.setTextFormat(Qt::PlainText);
        staticText.prepare(QTransform(), font);
        lines.emplace_back(QPointF(0, y), std::move(staticText));
        // Steps by the font's line spacing, not by the height of the laid out line. cardText()
        // relies on this when it takes the text's height as lines times lineSpacing().
        y += lineHeight;
    }
    layout.endLayout();
    return lines;
}

} // namespace

// Cuts a long text before it is laid out, so that the cost depends on the card's size rather than
// on the text's length. A change lying wholly beyond the cut leaves the result equal, and
// therefore does not cause the card to be laid out or drawn again.
IdeaMapPainter::ShownText IdeaMapPainter::shownPart(const QString &text, double lineWidth, int maxLines)
{
    // Allows one UTF-16 unit per unit of width and one more, for each line: 8 lines of width 200
    // keep 8 × 201 = 1608. Negative widths and line counts are taken as 0 before the
    // multiplication.
    const qsizetype room = qsizetype(std::max(0, maxLines)) * (qsizetype(std::ceil(std::max(0.0, lineWidth))) + 1);
    if (text.size() <= room)
        return {text, false};
    // Never half of a surrogate pair.
    const qsizetype end = room > 0 && text.at(room - 1).isHighSurrogate() ? room - 1 : room;
    return {text.left(end), true};
}

IdeaMapColors IdeaMapColors::from(const AppTheme &theme)
{
    // A role that the theme does not set comes back as an invalid QColor, and the fallback role
    // takes its place. The roles read without this helper, such as surface, primary and onSurface,
    // have to come from the theme itself.
    const auto orElse = [&theme](ColorRole role, ColorRole fallback) {
        const QColor color = theme.color(role);
        return color.isValid() ? color : theme.color(fallback);
    };
    IdeaMapColors colors;
    colors.surface = theme.color(ColorRole::surface);
    colors.grid = orElse(ColorRole::outlineVariant, ColorRole::onSurface);
    colors.line = orElse(ColorRole::outline, ColorRole::onSurface);
    colors.accent = theme.color(ColorRole::primary);
    colors.labelBackground = orElse(ColorRole::surfaceContainerHighest, ColorRole::surface);
    colors.labelText = theme.color(ColorRole::onSurface);
    colors.outlineVariant = orElse(ColorRole::outlineVariant, ColorRole::onSurface);
    // Falls back to plain black instead of another role: the shadow is drawn with its alpha
    // replaced, so black still gives a soft shade.
    colors.shadow = theme.color(ColorRole::shadow).isValid() ? theme.color(ColorRole::shadow) : QColor(Qt::black);
    colors.scheme = theme.scheme();
    return colors;
}

void IdeaMapPainter::clearCaches()
{
    m_texts.clear();
    m_labels.clear();
    m_groupHeaders.clear();
    // This also forgets which sizes were requested, so a thumbnail that arrives for an earlier
    // request is not stored unless the same size has been asked for again.
    m_thumbnails.clear();
    m_icons.clear();
    m_cardPictures.clear();
    // The slots hold pointers to entries of m_cardPictures, so the two have to be emptied
    // together. The pixel count goes back to 0 with them, as it is the sum of the sizes of the
    // pictures just dropped.
    m_pictureSlots.clear();
    m_cardPicturePixels = 0;
    m_unsharp.clear();
    m_fontsReady = false;
}

// Drops what contains text set in the old font. Icons and thumbnails contain none and stay. The
// fonts themselves are built again by ensureFonts() at the next unshared paint or prepared frame.
void IdeaMapPainter::setBaseFont(const QFont &font)
{
    m_baseFont = font;
    m_texts.clear();
    m_labels.clear();
    m_groupHeaders.clear();
    m_cardPictures.clear();
    m_pictureSlots.clear();
    m_cardPicturePixels = 0;
    m_fontsReady = false;
}

// Has to run before any text is measured or laid out. After the first run it does nothing until
// clearCaches() or setBaseFont() resets m_fontsReady.
void IdeaMapPainter::ensureFonts()
{
    if (!m_fontsReady) {
        const auto styled = [this](AppTextStyle style) {
            return m_baseFont ? textFont(style, *m_baseFont) : textFont(style);
        };
        m_titleFont = styled(AppTextStyle::titleSmall);
        m_titleFont.setBold(true);
        m_bodyFont = styled(AppTextStyle::bodySmall);
        // Labels take the family and weight of the body font, then a fixed pixel size, so a body
        // style of another size does not change them.
        m_labelFont = m_bodyFont;
        m_labelFont.setPixelSize(int(kLabelFontSize));
        m_countFont = styled(AppTextStyle::labelMedium);
        m_fontsReady = true;
    }
}

void IdeaMapPainter::paint(QPainter &painter, const QRectF &exposed, const IdeaMapBoardController &board,
                           const IdeaMapColors &colors, double scale)
{
    // While shared, the frame was prepared and the fonts with it.
    if (!m_shared)
        ensureFonts();
    const IdeaMapScene &scene = board.document().scene();
    // The lists from setFrameArea() hold for the current frame and for areas inside the one they
    // were made for. In any other case the scene is asked directly, which gives the same items at
    // more cost.
    const bool framed = m_frameItems.frame == m_frame && m_frameItems.area.contains(exposed);
    painter.save();
    // Comes before the render hints below: for a rotated view paintGrid() switches antialiasing
    // off and leaves it off, and the shapes that follow need it on.
    paintGrid(painter, exposed, scene.canvasSize(), colors);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const std::vector<IdeaMapGroup> &groups = board.document().groups();
    const std::vector<IdeaMapCard> &cards = board.document().cards();
    for (int index : framed ? scene.groupsIn(m_frameItems.groups, exposed) : scene.groupsIn(exposed)) {
        const IdeaMapGroup &group = groups[size_t(index)];
        // Handed over as a function, so that a group whose header lies outside the exposed area is
        // not counted at all.
        const auto count = [&] {
            if (framed) {
                const auto found = m_frameItems.groupCounts.find(group.id);
                if (found != m_frameItems.groupCounts.end())
                    return found->second;
            }
            int inside = 0;
            // The scene narrows the cards down to those near the group's rectangle;
            // groupContains() then decides which of them belong to it.
            for (int c : scene.cardsIn(IdeaMapCanvasGeometry::groupRect(group)))
                inside += idea_map_rules::groupContains(group, cards[size_t(c)]) ? 1 : 0;
            // Not stored while shared, because other painters may be reading the map at that
            // moment; prepareFrame() has filled it by then.
            if (framed && !m_shared)
                m_frameItems.groupCounts.emplace(group.id, inside);
            return inside;
        };
        paintGroup(painter, group, board.selection().selectedGroupId == group.id, count, exposed, colors, scale);
    }
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QTransform world = painter.worldTransform();
    // Applies the painter's transform first and the pixel ratio second, giving real device pixels:
    // at a ratio of 2, a point that the world transform puts at 10 lies at pixel 20.
    const QTransform device = world * QTransform::fromScale(ratio, ratio);
    // Moving and scaling keep a picture's pixels in line with those of the device, so it can be
    // copied as it is. With rotation or shear this stays empty, and labels and cards go through
    // the painter's transform instead.
    const std::optional<QTransform> toDevice =
        device.type() <= QTransform::TxScale ? std::optional<QTransform>(device) : std::nullopt;
    // Connections run over the group frames: under them, a connection
    // between two cards of one group would not show at all.
    painter.setPen(QPen(colors.line, kLineWidth));
    // Lines at most one device pixel wide are drawn one by one whatever
    // the call, so those of many connections go in one; a label still
    // covers every line drawn before it and none after.
    const bool thin = kLineWidth * scale <= 1;
    // A line that stays farther than its antialiased edge from the exposed
    // area leaves no pixel in it: one whose connection reaches the area
    // only through its arrow head or label is left out.
    const double lineEdge = 2 / std::max(scale, 1e-3);
    // Compares the line's bounding box, so a slanted line that merely passes a corner of the area
    // may be kept, which costs a little time and changes nothing visible. The margin is two device
    // pixels in canvas units: 4 units at a scale of 0.5.
    const auto reaches = [&](const QPointF &a, const QPointF &b) {
        return std::max(a.x(), b.x()) + lineEdge >= exposed.left()
               && std::min(a.x(), b.x()) - lineEdge <= exposed.right()
               && std::max(a.y(), b.y()) + lineEdge >= exposed.top()
               && std::min(a.y(), b.y()) - lineEdge <= exposed.bottom();
    };
    std::vector<QLineF> lines;
    // Empties the list after drawing, so that the next run starts afresh and no line is drawn
    // twice.
    const auto drawLines = [&] {
        if (!lines.empty())
            painter.drawLines(lines.data(), int(lines.size()));
        lines.clear();
    };
    for (int index : framed ? scene.segmentsIn(m_frameItems.segments, exposed) : scene.segmentsIn(exposed)) {
        const IdeaMapSegment &segment = scene.segment(index);
        if (!thin) {
            paintSegment(painter, segment);
        } else {
            if (reaches(segment.start, segment.end))
                lines.emplace_back(segment.start, segment.end);
            // The two strokes of the arrow head are tested on their own, as they can reach into
            // the area where the line itself does not, and the other way round.
            if (segment.head) {
                if (reaches(segment.end, segment.head->first))
                    lines.emplace_back(segment.end, segment.head->first);
                if (reaches(segment.end, segment.head->second))
                    lines.emplace_back(segment.end, segment.head->second);
            }
        }
        if (!segment.label.isEmpty()) {
            drawLines();
            // The painter's pen is the same after this call as before it, so the connections that
            // follow still use the line pen set before the loop.
            paintLabel(painter, segment, exposed, colors, scale, toDevice, ratio);
        }
    }
    // Draws the lines left over after the last label; without it, connections behind that label in
    // the order would not show.
    drawLines();
    // Pictures drawn at the scale shown (cards, labels) are copied in device
    // pixels, at the whole pixel nearest their place: a plain copy rather
    // than a transformed one, which costs several times more per card.
    // Runs of such copies share one switch of the painter to device pixels.
    bool inDevice = false;
    for (int index : framed ? scene.cardsIn(m_frameItems.cards, exposed) : scene.cardsIn(exposed)) {
        if (!scene.isVisible(index))
            continue;
        const IdeaMapCard &card = cards[size_t(index)];
        // Unshared, the card's picture may be drawn or refreshed right here. Shared, it is merely
        // looked up, since drawing would change the caches.
        if (!m_shared) {
            paintCard(painter, index, card, board, colors, scale, toDevice, ratio, world, inDevice);
            continue;
        }
        // Settled when the frame was prepared.
        const auto found = m_cardPictures.find(card.id);
        // An entry can exist with a null image: settleCard() makes the entry first and may then
        // put off the drawing. Both cases end in showCard() drawing the plain card.
        const CardPicture *picture =
            found != m_cardPictures.end() && !found->second.image.isNull() ? &found->second : nullptr;
        showCard(painter, card, picture, board, colors, scale, toDevice, ratio, world, inDevice);
    }
    if (inDevice)
        painter.setWorldTransform(world);
    painter.restore();
}

void IdeaMapPainter::beginFrame()
{
    // The new number alone makes the lists of m_frameItems and the slots marked as checked out of
    // date; nothing has to be reset one by one.
    ++m_frame;
    // The refresh limit counts per frame, so the time used by the frame before is forgotten.
    m_refreshSpent = 0;
}

// Call it after beginFrame(), whose number it stores. The lists hold indexes into the document's
// groups, segments and cards, so the document must stay unchanged until the frame has been
// painted.
void IdeaMapPainter::setFrameArea(const IdeaMapBoardController &board, const QRectF &area)
{
    const IdeaMapScene &scene = board.document().scene();
    m_frameItems.frame = m_frame;
    m_frameItems.area = area;
    m_frameItems.groups = scene.groupsIn(area);
    m_frameItems.segments = scene.segmentsIn(area);
    m_frameItems.cards = scene.cardsIn(area);
    // Counts kept for an earlier frame may be wrong after cards have moved; they are worked out
    // again as needed.
    m_frameItems.groupCounts.clear();
}

void IdeaMapPainter::prepareFrame(const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale,
                                  const QTransform &world, double ratio)
{
    // Shared painting skips this step, so the fonts have to be ready when preparation ends.
    ensureFonts();
    const IdeaMapScene &scene = board.document().scene();
    const QRectF area = m_frameItems.area;
    const std::vector<IdeaMapGroup> &groups = board.document().groups();
    const std::vector<IdeaMapCard> &cards = board.document().cards();
    // The group headers as paintGroup() shows them.
    for (int index : m_frameItems.groups) {
        const IdeaMapGroup &group = groups[size_t(index)];
        int inside = 0;
        for (int c : scene.cardsIn(IdeaMapCanvasGeometry::groupRect(group)))
            inside += idea_map_rules::groupContains(group, cards[size_t(c)]) ? 1 : 0;
        m_frameItems.groupCounts.insert_or_assign(group.id, inside);
        // The rectangle, tint and foreground must be worked out just as in paintGroup(). The icon
        // cache compares the exact color, so a difference here would make every shared paint
        // render its icons anew.
        const QRectF rect = IdeaMapScene::placedGroupRect(group);
        const QColor base = idea_map_rules::argbColor(group.colorValue);
        const QColor header = idea_map_rules::tintOver(base, kGroupHeaderOpacity, colors.surface);
        const QColor foreground = idea_map_rules::readableForeground(header);
        icon(group.collapsed ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"), kGroupIconSize,
             foreground, scale);
        icon(QStringLiteral("more_vert"), kGroupIconSize, foreground, scale);
        if (!group.collapsed)
            icon(QStringLiteral("drag_handle"), int(kGroupResizeIconSize), foreground, scale);
        // The same sums as in paintGroup(): the room for the title is compared for exact equality
        // when the header is looked up.
        const double countRight = groupMenuButton(rect).left() - 4;
        const double titleLeft = groupCollapseButton(rect).right() + 4;
        groupHeaderText(group, inside, countRight - titleLeft);
    }
    // The labels' pictures, where the bands copy them.
    const QTransform device = world * QTransform::fromScale(ratio, ratio);
    // In a rotated view labels are not copied from pictures, so none are drawn here.
    const bool toDevice = device.type() <= QTransform::TxScale;
    const double edge = 2 / std::max(scale, 1e-3);
    for (int index : m_frameItems.segments) {
        const IdeaMapSegment &segment = scene.segment(index);
        if (segment.label.isEmpty())
            continue;
        LabelText &label = labelText(segment.label);
        const QPointF middle = (segment.start + segment.end) / 2;
        const QRectF box(middle.x() - label.width / 2, middle.y() - label.height / 2, label.width, label.height);
        // The margin and the test are those of paintLabel(), which skips labels beyond it; a
        // picture for them would go unused. A picture that still fits the scale and colors is
        // kept.
        if (toDevice && box.adjusted(-edge, -edge, edge, edge).intersects(area)
            && !hasLabelPicture(label, colors, scale)) {
            labelPicture(label, colors, scale, m_labelFont);
            ++m_work.labelPictures;
        }
    }
    // The cards' pictures, drawn or kept as the first band showing each
    // would (the refresh limit takes them in the scene's order).
    for (int index : m_frameItems.cards) {
        // Has to happen before shared painting starts, where the pictures are looked up but not
        // drawn.
        if (scene.isVisible(index))
            settleCard(index, cards[size_t(index)], board, colors, scale);
    }
}

// Trims the card pictures once their pixels exceed the budget. It then drops every picture not
// marked with the current frame, so the total may end far below the budget, or stay above it when
// the marked ones alone exceed it.
void IdeaMapPainter::endFrame(const IdeaMapBoardController &board, const QRectF &kept)
{
    if (m_cardPicturePixels <= m_cardPictureBudget)
        return;
    // Keep what is shown and prepared; the rest is drawn again when needed.
    const std::vector<IdeaMapCard> &cards = board.document().cards();
    for (int index : board.document().scene().cardsIn(kept)) {
        const auto found = m_cardPictures.find(cards[size_t(index)].id);
        // Marks cards in the kept area as used, including those that no paint touched in this
        // frame, such as the ones prepareAround() drew earlier.
        if (found != m_cardPictures.end())
            found->second.frame = m_frame;
    }
    for (auto it = m_cardPictures.begin(); it != m_cardPictures.end();) {
        if (it->second.frame == m_frame) {
            ++it;
            continue;
        }
        // Taken off before the entry goes, as the image's size is not known afterwards.
        m_cardPicturePixels -= qint64(it->second.image.width()) * it->second.image.height();
        it = m_cardPictures.erase(it);
        // A slot may point to the entry just erased. Emptying the list makes settleCard() build it
        // again and look the pictures up anew.
        m_pictureSlots.clear();
    }
}

void IdeaMapPainter::paintGrid(QPainter &painter, const QRectF &exposed, const QSizeF &canvas,
                               const IdeaMapColors &colors)
{
    // The canvas starts at (0, 0); no grid is drawn where the view reaches past its edges.
    const QRectF area = exposed & QRectF(QPointF(0, 0), canvas);
    if (area.isEmpty())
        return;
    const double step = IdeaMapCanvasGeometry::kGridSpacing;
    const QColor color = withAlpha(colors.grid, kGridOpacity);
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QTransform device = painter.worldTransform() * QTransform::fromScale(ratio, ratio);
    // A rotated, sheared or mirrored view has no straight pixel columns and rows in the expected
    // order, so plain lines are drawn there.
    if (device.type() > QTransform::TxScale || !(device.m11() > 0) || !(device.m22() > 0)) {
        std::vector<QLineF> lines;
        // Starts at the first multiple of the step inside the area. For a step of 40 and a left
        // edge at 90, ceil(2.25) × 40 gives 120.
        for (double x = std::ceil(area.left() / step) * step; x <= area.right(); x += step)
            lines.emplace_back(x, area.top(), x, area.bottom());
        for (double y = std::ceil(area.top() / step) * step; y <= area.bottom(); y += step)
            lines.emplace_back(area.left(), y, area.right(), y);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(color, 1));
        painter.drawLines(lines.data(), int(lines.size()));
        return;
    }
    // In device pixels, each line one pixel wide in the pixel column or row
    // its position falls in. Where a line starts and ends depends on the
    // canvas only, never on the exposed area, so areas painted apart join
    // up exactly. The vertical lines of a row are one row of pixels, tiled
    // down the area: one fill rather than a short line per row and column.
    const auto column = [&device](double x) { return int(std::floor(device.m11() * x + device.dx())); };
    const auto row = [&device](double y) { return int(std::floor(device.m22() * y + device.dy())); };
    // Widened by a pixel on each side, so that rounding at the border loses no line; the canvas
    // then limits it.
    const QRect shownDevice = device.mapRect(area).toAlignedRect().adjusted(-1, -1, 1, 1);
    // A QRect built from two points includes both corners, so the pixel column and row of the
    // canvas's far edges belong to it and a grid line there is drawn.
    const QRect canvasDevice(QPoint(column(0), row(0)), QPoint(column(canvas.width()), row(canvas.height())));
    const QRect cover = shownDevice & canvasDevice;
    if (cover.isEmpty())
        return;
    painter.save();
    // Undoes the pixel ratio, so that one unit of the painter is one device pixel.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Number of the first grid line at or after the left edge, less one in case rounding in the
    // inverse transform skips a line. Lines that turn out to lie left of the cover are dropped by
    // the test on at.
    const double first = std::ceil(device.inverted().map(QPointF(cover.left(), 0)).x() / step) - 1;
    QImage verticals(cover.width(), 1, QImage::Format_ARGB32_Premultiplied);
    verticals.fill(Qt::transparent);
    // The pixels are written straight into a premultiplied image, so the color has to be
    // premultiplied by its alpha beforehand.
    const QRgb pixel = qPremultiply(color.rgba());
    auto *line = reinterpret_cast<QRgb *>(verticals.scanLine(0));
    bool anyVertical = false;
    // Each position is k times the step, not a running sum, so rounding errors do not build up
    // across a wide canvas and areas painted apart get the same columns.
    for (double k = std::max(0.0, first);; ++k) {
        const double x = k * step;
        if (x > canvas.width())
            break;
        const int at = column(x) - cover.left();
        if (at >= cover.width())
            break;
        if (at >= 0) {
            // In a view zoomed far out several lines may fall in one column; the pixel is then set
            // again to the same value and does not grow darker.
            line[at] = pixel;
            anyVertical = true;
        }
    }
    if (anyVertical) {
        // A texture brush repeats from the brush origin, not from the rectangle it fills. Moving
        // the origin to the cover's left edge puts the first pixel of the row there; the vertical
        // origin does not matter for an image one pixel high.
        painter.setBrushOrigin(cover.left(), 0);
        painter.fillRect(cover, QBrush(verticals));
    }
    // Found in the same way as the first vertical line, again one step early; rows above the cover
    // are skipped in the loop.
    const double firstRow = std::ceil(device.inverted().map(QPointF(0, cover.top())).y() / step) - 1;
    for (double k = std::max(0.0, firstRow);; ++k) {
        const double y = k * step;
        if (y > canvas.height())
            break;
        const int at = row(y);
        if (at > cover.bottom())
            break;
        if (at >= cover.top())
            painter.fillRect(QRect(cover.left(), at, cover.width(), 1), color);
    }
    painter.restore();
}

void IdeaMapPainter::paintSegment(QPainter &painter, const IdeaMapSegment &segment)
{
    // Stroked with the pen: where a repaint of part of the view cuts a line,
    // the raster engine clips the stroke before it works out the cover of
    // the pixels along the cut, so those edge pixels may take a slightly
    // other shade of antialiasing than with the line painted whole; the
    // line itself lies where it did. Filling exact outlines instead cost
    // several times the frame.
    painter.drawLine(segment.start, segment.end);
    if (segment.head) {
        const QLineF strokes[] = {{segment.end, segment.head->first}, {segment.end, segment.head->second}};
        painter.drawLines(strokes, 2);
    }
}

void IdeaMapPainter::paintLabel(QPainter &painter, const IdeaMapSegment &segment, const QRectF &exposed,
                                const IdeaMapColors &colors, double scale, const std::optional<QTransform> &toDevice,
                                double ratio)
{
    // While shared, only a label's picture is taken from the cache (its
    // text would be laid out again by the painter of each thread drawing
    // it); a label the frame's preparation did not draw (none should) is
    // laid out and drawn for this paint alone.
    std::optional<LabelText> own;
    LabelText *cached = nullptr;
    const LabelText *shared = nullptr;
    if (!m_shared) {
        cached = &labelText(segment.label);
    } else {
        const auto found = m_labels.find(segment.label);
        if (found != m_labels.end() && toDevice && hasLabelPicture(found->second, colors, scale))
            shared = &found->second;
        else
            own.emplace(makeLabelText(segment.label, m_labelFont));
    }
    // One of the three is set at this point: cached when not shared, otherwise either shared or
    // own.
    const LabelText &label = cached ? *cached : shared ? *shared : *own;
    // The label sits centred on the middle of its line. A line from 100 to 300 with a label 60
    // wide puts the box from 170 to 230.
    const QPointF middle = (segment.start + segment.end) / 2;
    const QRectF box(middle.x() - label.width / 2, middle.y() - label.height / 2, label.width, label.height);
    // A label outside the exposed area (by more than its antialiased edge)
    // would be clipped away whole.
    const double edge = 2 / std::max(scale, 1e-3);
    if (!box.adjusted(-edge, -edge, edge, edge).intersects(exposed))
        return;
    if (toDevice) {
        // The box and its text drawn once per scale, then copied: a fraction
        // of the cost of filling the rounded box and setting the text.
        if (cached && !hasLabelPicture(*cached, colors, scale))
            ++m_work.labelPictures;
        // A label laid out for this paint alone gets its picture inside own, which leaves the
        // cache untouched. One taken from the shared cache is known to have a fitting picture, as
        // that was tested when it was looked up.
        const QImage &picture = cached ? labelPicture(*cached, colors, scale, m_labelFont)
                                : own  ? labelPicture(*own, colors, scale, m_labelFont)
                                       : shared->picture;
        // The box's corner goes to the nearest whole pixel, and the picture starts a margin before
        // it. With the corner at 10.6 and a margin of 1, the box begins at pixel 11 and the
        // picture at 10.
        const QPointF at = toDevice->map(box.topLeft());
        const QTransform world = painter.worldTransform();
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        painter.drawImage(QPoint(int(std::lround(at.x())) - kLabelPictureMargin,
                                  int(std::lround(at.y())) - kLabelPictureMargin),
                           picture);
        painter.setWorldTransform(world);
        return;
    }
    // Reached when the view is rotated or sheared: the label is drawn through the painter's own
    // transform. save() protects the line pen, which drawLabel() replaces.
    painter.save();
    drawLabel(painter, label, box, colors, m_labelFont);
    painter.restore();
}

// Serves paintLabel(), where the box lies on the canvas, and labelPicture(), where it starts at
// (0, 0). The text's place depends on the same paddings that makeLabelText() added to the size.
void IdeaMapPainter::drawLabel(QPainter &painter, const LabelText &label, const QRectF &box,
                               const IdeaMapColors &colors, const QFont &font)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.labelBackground);
    painter.drawRoundedRect(box, kLabelRadius, kLabelRadius);
    painter.setPen(colors.labelText);
    painter.setFont(font);
    painter.drawStaticText(QPointF(box.left() + kLabelPaddingX, box.top() + kLabelPaddingY), label.text);
}

// Tells whether the picture can be copied as it stands. The scale is compared exactly, as a
// picture made for 1.0 has the wrong number of pixels at 1.01.
bool IdeaMapPainter::hasLabelPicture(const LabelText &label, const IdeaMapColors &colors, double scale)
{
    return !label.picture.isNull() && label.pictureScale == scale
           && label.pictureBackground == colors.labelBackground.rgba() && label.pictureText == colors.labelText.rgba();
}

// Returns the picture held in the label itself, drawing it first if the scale or a color has
// changed. The reference is good for as long as the label stays in place and is not drawn again.
const QImage &IdeaMapPainter::labelPicture(LabelText &label, const IdeaMapColors &colors, double scale,
                                           const QFont &font)
{
    const QRgb background = colors.labelBackground.rgba();
    const QRgb text = colors.labelText.rgba();
    if (hasLabelPicture(label, colors, scale))
        return label.picture;
    // Rounded up so that the far edge is not cut off: a label 50.2 wide at a scale of 1.5 needs
    // 75.3, so 76 pixels plus 2 of margin make 78.
    const QSize device(int(std::ceil(label.width * scale)) + 2 * kLabelPictureMargin,
                       int(std::ceil(label.height * scale)) + 2 * kLabelPictureMargin);
    label.picture = QImage(device, QImage::Format_ARGB32_Premultiplied);
    label.picture.fill(Qt::transparent);
    QPainter picturePainter(&label.picture);
    picturePainter.setRenderHint(QPainter::Antialiasing);
    picturePainter.setRenderHint(QPainter::TextAntialiasing);
    // Moved before scaling, so the margin counts in device pixels and not in canvas units.
    picturePainter.translate(kLabelPictureMargin, kLabelPictureMargin);
    picturePainter.scale(scale, scale);
    drawLabel(picturePainter, label, QRectF(0, 0, label.width, label.height), colors, font);
    picturePainter.end();
    // Stored with the picture for hasLabelPicture() to compare later; leaving one out would show
    // an old picture after that value changes.
    label.pictureScale = scale;
    label.pictureBackground = background;
    label.pictureText = text;
    return label.picture;
}

// Entries go by the text, so connections with the same label share one layout and one picture. A
// call that finds the cache full empties it, so a reference returned earlier must not be used
// after calling this again.
IdeaMapPainter::LabelText &IdeaMapPainter::labelText(const QString &label)
{
    auto found = m_labels.find(label);
    if (found != m_labels.end())
        return found->second;
    if (m_labels.size() >= kLabelCacheLimit)
        m_labels.clear();
    ++m_work.labels;
    return m_labels.emplace(label, makeLabelText(label, m_labelFont)).first->second;
}

IdeaMapPainter::LabelText IdeaMapPainter::makeLabelText(const QString &label, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const QString shown = elideLabel(label, metrics, kLabelMaxWidth);
    // Sizes are in canvas units, whatever the zoom, and measure the shortened text rather than the
    // full label.
    return {preparedText(shown, font), metrics.horizontalAdvance(shown) + 2 * kLabelPaddingX,
            metrics.height() + 2 * kLabelPaddingY};
}

const IdeaMapPainter::GroupHeaderText &IdeaMapPainter::groupHeaderText(const IdeaMapGroup &group, int cardCount,
                                                                       double titleRoom)
{
    // For a group not seen before this makes an empty entry, which the comparison below has to
    // tell from a filled one: an untitled group without cards could match it in title and count,
    // but an entry that was filled has a count text.
    GroupHeaderText &header = m_groupHeaders[group.id];
    if (header.title == group.title && header.count == cardCount && header.titleRoom == titleRoom
        && !header.countText.text().isEmpty())
        return header;
    ++m_work.groupHeaders;
    setGroupHeaderText(header, group, cardCount, titleRoom, m_countFont, m_titleFont);
    return header;
}

void IdeaMapPainter::setGroupHeaderText(GroupHeaderText &header, const IdeaMapGroup &group, int cardCount,
                                        double titleRoom, const QFont &countFont, const QFont &titleFont)
{
    const QFontMetricsF countMetrics(countFont);
    const QString count = formatGroupedInteger(qint64(cardCount));
    header.title = group.title;
    header.count = cardCount;
    header.titleRoom = titleRoom;
    header.countText = preparedText(count, countFont);
    header.countWidth = countMetrics.horizontalAdvance(count);
    // The count comes first and the title gets the rest. With a room of 200 and a count 20 wide,
    // 200 − 20 − 8 leaves 172. If nothing is left, the title text stays empty and paintGroup()
    // draws the count alone.
    const double titleWidth = titleRoom - header.countWidth - kGap;
    header.titleText = titleWidth > 0 ? preparedText(QFontMetricsF(titleFont).elidedText(group.title, Qt::ElideRight,
                                                                                         titleWidth),
                                                     titleFont)
                                      : QStaticText();
}

// Looks the glyph up by name, size, color and scale, and renders it on the first use. The
// reference points into the cache, which a later call may empty, so draw the image before asking
// for the next one.
const QImage &IdeaMapPainter::icon(const QString &name, int size, const QColor &color, double scale)
{
    // Scales a thousandth apart share a glyph.
    const IconKey key{name, size, color.rgba(), qint64(std::llround(scale * 1000))};
    auto found = m_icons.find(key);
    if (found == m_icons.end()) {
        // Every zoom step draws the glyphs at a new size: keep only recent ones.
        if (m_icons.size() >= kIconCacheLimit)
            m_icons.clear();
        // Drawn at the size it is shown, never smaller than one device pixel.
        found = m_icons.insert(key, app_icons::image(name, size, color, std::max(scale, 0.05)));
    }
    return *found;
}

// Picks the lookup that suits the moment: the filling one, or the reading one while shared.
// Returning a QImage by value is cheap, as its pixels are shared until one side writes.
QImage IdeaMapPainter::glyph(const QString &name, int size, const QColor &color, double scale)
{
    return m_shared ? sharedIcon(name, size, color, scale) : icon(name, size, color, scale);
}

// Builds its key exactly as icon() does, or it would miss what prepareFrame() stored. A glyph not
// found is rendered for this call and not kept, because other painters may be reading the cache.
QImage IdeaMapPainter::sharedIcon(const QString &name, int size, const QColor &color, double scale) const
{
    const auto found = m_icons.constFind(IconKey{name, size, color.rgba(), qint64(std::llround(scale * 1000))});
    if (found != m_icons.constEnd())
        return *found;
    return app_icons::image(name, size, color, std::max(scale, 0.05));
}

// Draws the fill, the header with its buttons and texts, the resize handle, and last the frame
// over their edges. Parts outside the exposed area are left out, and the cards are counted only if
// the header shows.
void IdeaMapPainter::paintGroup(QPainter &painter, const IdeaMapGroup &group, bool selected,
                                const std::function<int()> &cardCount, const QRectF &exposed,
                                const IdeaMapColors &colors, double scale)
{
    const QRectF rect = IdeaMapScene::placedGroupRect(group);
    const QColor base = idea_map_rules::argbColor(group.colorValue);
    const QColor fill = idea_map_rules::tintOver(base, kGroupFillOpacity, colors.surface);
    const QColor header = idea_map_rules::tintOver(base, kGroupHeaderOpacity, colors.surface);
    const QColor foreground = idea_map_rules::readableForeground(header);

    // Shapes rather than a clip path: a rounded clip costs far more per paint.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, kGroupRadius, kGroupRadius);
    const QRectF band = groupHeader(rect);
    // The header and the resize handle are drawn where the exposed area
    // reaches them (by more than an antialiased edge), the rest would be
    // clipped away whole.
    const double edge = 2 / std::max(scale, 1e-3);
    const auto reaches = [&](const QRectF &part) {
        return part.adjusted(-edge, -edge, edge, edge).intersects(exposed);
    };
    const bool collapsed = group.collapsed;
    const QRectF handle = groupResizeHandle(rect);
    const bool withHandle = !collapsed && reaches(handle);
    // Without a visible header the fill, the frame and perhaps the handle remain. This also saves
    // the count of the cards and the layout of the texts.
    if (!reaches(band)) {
        if (withHandle)
            drawGroupHandle(painter, handle, foreground, scale);
        painter.restore();
        drawGroupFrame(painter, rect, base, fill, selected, colors);
        return;
    }
    painter.setBrush(header);
    painter.drawRoundedRect(band, kGroupRadius, kGroupRadius);
    // The band was drawn with four round corners. Where the group goes on below it, the lowest
    // kGroupRadius of the band is filled again as a plain rectangle, which squares the two lower
    // corners. A group hardly higher than its header keeps them round.
    if (band.height() > kGroupRadius && rect.height() > band.height() + kGroupRadius)
        painter.fillRect(QRectF(band.left(), band.bottom() - kGroupRadius, band.width(), kGroupRadius), header);

    const QRectF collapse = groupCollapseButton(rect);
    // Centres the icon in its button: in a button 32 wide, (32 − 22) / 2 would leave 5 on each
    // side.
    const double iconOffset = (kGroupButtonSize - kGroupIconSize) / 2;
    painter.drawImage(collapse.topLeft() + QPointF(iconOffset, iconOffset),
                       glyph(collapsed ? QStringLiteral("chevron_right") : QStringLiteral("expand_more"),
                            kGroupIconSize, foreground, scale));
    const QRectF menu = groupMenuButton(rect);
    painter.drawImage(menu.topLeft() + QPointF(iconOffset, iconOffset),
                       glyph(QStringLiteral("more_vert"), kGroupIconSize, foreground, scale));

    const double countRight = menu.left() - 4;
    const double titleLeft = collapse.right() + 4;
    // While shared, the header's texts are laid out again for this painter:
    // a text is laid out anew by every painter of another thread drawing it.
    GroupHeaderText laid;
    if (m_shared) {
        const double room = countRight - titleLeft;
        const int count = cardCount();
        const auto found = m_groupHeaders.find(group.id);
        // All that the layout depends on has to agree with this paint. The cached strings are
        // already shortened to the room, so they are set again without measuring; otherwise the
        // header is worked out from the group, outside the cache.
        if (found != m_groupHeaders.end() && found->second.title == group.title && found->second.count == count
            && found->second.titleRoom == room && !found->second.countText.text().isEmpty()) {
            laid.countWidth = found->second.countWidth;
            laid.countText = preparedText(found->second.countText.text(), m_countFont);
            if (!found->second.titleText.text().isEmpty())
                laid.titleText = preparedText(found->second.titleText.text(), m_titleFont);
        } else {
            setGroupHeaderText(laid, group, count, room, m_countFont, m_titleFont);
        }
    }
    const GroupHeaderText &text = m_shared ? laid : groupHeaderText(group, cardCount(), countRight - titleLeft);
    const QFontMetricsF countMetrics(m_countFont);
    const QFontMetricsF titleMetrics(m_titleFont);
    painter.setPen(foreground);
    painter.setFont(m_countFont);
    // Centres the text on the band by its ascent and descent. drawStaticText() takes the top of
    // the text, not the baseline: with the centre at 20, an ascent of 12 and a descent of 4, the
    // baseline lies at 24 and the top at 12, so the text runs from 12 to 28.
    painter.drawStaticText(QPointF(countRight - text.countWidth, band.center().y()
                                                                     + (countMetrics.ascent() - countMetrics.descent()) / 2
                                                                     - countMetrics.ascent()),
                           text.countText);
    if (!text.titleText.text().isEmpty()) {
        painter.setFont(m_titleFont);
        painter.drawStaticText(QPointF(titleLeft, band.center().y() + (titleMetrics.ascent() - titleMetrics.descent()) / 2
                                                      - titleMetrics.ascent()),
                               text.titleText);
    }
    if (withHandle)
        drawGroupHandle(painter, handle, foreground, scale);
    painter.restore();
    drawGroupFrame(painter, rect, base, fill, selected, colors);
}

void IdeaMapPainter::drawGroupHandle(QPainter &painter, const QRectF &handle, const QColor &foreground, double scale)
{
    const double offset = (kGroupResizeSize - kGroupResizeIconSize) / 2;
    painter.drawImage(handle.topLeft() + QPointF(offset, offset),
                       glyph(QStringLiteral("drag_handle"), int(kGroupResizeIconSize), foreground, scale));
}

void IdeaMapPainter::drawGroupFrame(QPainter &painter, const QRectF &rect, const QColor &base, const QColor &fill,
                                    bool selected, const IdeaMapColors &colors)
{
    const double frameWidth = selected ? 3 : 2;
    const QColor frame = selected ? idea_map_rules::selectionColor(fill, colors.scheme)
                                  : idea_map_rules::tintOver(base, kGroupFrameOpacity, colors.surface);
    painter.save();
    painter.setPen(QPen(frame, frameWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen draws half its width on each side of the outline. Moving the outline in by that half
    // keeps the frame inside the group, and taking the same off the radius leaves the outer edge
    // with kGroupRadius. For a selected group the frame is 3 wide and the inset 1.5.
    const double inset = frameWidth / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), kGroupRadius - inset, kGroupRadius - inset);
    painter.restore();
}

// Lays a card's title and body out once and keeps the lines per card id. Title and body are
// fetched on each call and compared with the stored ones, so a changed card or reference is
// noticed without being announced.
const IdeaMapPainter::CardText &IdeaMapPainter::cardText(const IdeaMapCard &card, const IdeaMapBoardController &board)
{
    const ShownText title =
        shownPart(idea_map_rules::cardTitle(card, board.document().references()), titleLineWidth(card), kTitleLines);
    const ShownText body =
        shownPart(idea_map_rules::cardBody(card, board.document().references()), bodyLineWidth(card), kBodyLines);
    // True only while the document holds the picture's bytes; an image id alone does not reserve
    // room or shorten the body.
    const bool hasImage = card.imageId.has_value() && board.document().thumbnail(*card.imageId);
    CardText &text = m_texts[card.id];
    if (text.title == title && text.body == body && text.width == card.width && text.height == card.height
        && text.hasImage == hasImage && (!text.titleLines.empty() || title.text.isEmpty()))
        return text;
    ++m_work.cardTexts;
    text = CardText{title, body, card.width, card.height, hasImage, {}, {}, 0, 0};
    const double inner = bodyLineWidth(card);
    text.titleLines = wrapLines(title, m_titleFont, titleLineWidth(card), kTitleLines, card.height);
    const double titleHeight = double(text.titleLines.size()) * QFontMetricsF(m_titleFont).lineSpacing();
    // Measured from the card's top to the bottom of the lowest of menu button, icon and title. The
    // button starts half a padding down: with a padding of 12 and a button of 32 it ends at 6 + 32
    // = 38, written here as 12 + (32 − 6).
    text.contentBottom = kCardPadding + std::max({kCardMenuSize - kCardPadding / 2, kCardIconSize, titleHeight});
    // A body of nothing but white space takes no room, unless it was cut: then there may be more
    // to it than the part seen here.
    if (body.cut || !body.text.trimmed().isEmpty()) {
        // What is left under the title, less a gap and the lower padding. It can be negative on a
        // low card, and wrapLines() then returns no lines.
        const double room = card.height - text.contentBottom - kGap - kCardPadding;
        text.bodyLines = wrapLines(body, m_bodyFont, inner, hasImage ? kBodyLinesWithImage : kBodyLines, room);
        text.bodyHeight = double(text.bodyLines.size()) * QFontMetricsF(m_bodyFont).lineSpacing();
    }
    return text;
}

// Turns a decoded image into a picture of exactly the size asked for, in device pixels, with
// rounded corners. The radius is in device pixels as well. A null result means that there is
// nothing to show, and thumbnailArrived() treats it so.
QImage IdeaMapPainter::fitThumbnail(const QImage &decoded, const QSize &size, double radius)
{
    if (decoded.isNull() || size.isEmpty())
        return {};
    // Cropped to cover the area, then scaled once to its device size.
    const QSize source = decoded.size();
    const double aspect = double(size.width()) / size.height();
    QSize crop = source;
    // Cuts off the longer side, evenly at both ends. A 400 × 300 image for a square area is
    // cropped to 300 × 300, starting at x = 50. The crop already has the right proportions, so
    // scaling it without regard to them does not distort it.
    if (double(source.width()) / source.height() > aspect)
        crop.setWidth(std::max(1, int(std::lround(source.height() * aspect))));
    else
        crop.setHeight(std::max(1, int(std::lround(source.width() / aspect))));
    const QImage scaled = decoded
                              .copy((source.width() - crop.width()) / 2, (source.height() - crop.height()) / 2,
                                    crop.width(), crop.height())
                              .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage fitted(size, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(Qt::transparent);
    QPainter painter(&fitted);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The image fills the rounded rectangle as a texture, which gives antialiased corners over the
    // transparent ground; a clip path would leave them jagged.
    painter.setBrush(QBrush(scaled));
    painter.drawRoundedRect(QRectF(fitted.rect()), radius, radius);
    painter.end();
    return fitted;
}

namespace {

// Packs both sides into one number, width in the upper 32 bits and height in the lower: 2 × 3
// becomes 0x0000000200000003. So 2 × 3 and 3 × 2 get different keys.
quint64 sizeKey(const QSize &size)
{
    return (quint64(quint32(size.width())) << 32) | quint32(size.height());
}

} // namespace

// Finds a card's picture at the given size. Null with waiting unset means there is none to show;
// null with waiting set means it has been asked for. With waiting set a picture may be returned
// too, made for another size. The pointer leads into the cache and is meant to be used at once.
const QImage *IdeaMapPainter::thumbnail(const IdeaMapCard &card, const IdeaMapBoardController &board,
                                         const QSize &deviceSize, double radius, bool &waiting)
{
    waiting = false;
    const QByteArray *bytes = card.imageId ? board.document().thumbnail(*card.imageId) : nullptr;
    if (!bytes || deviceSize.isEmpty())
        return nullptr;
    Thumbnail &entry = m_thumbnails[*card.imageId];
    // Starts over when the stored bytes differ, which also drops the sizes made from the old
    // image. The second half covers an image not decoded yet while no request function is set: it
    // is decoded right here.
    if (entry.bytes != *bytes || (entry.image.isNull() && !entry.broken && !m_thumbnailRequest)) {
        entry = Thumbnail{*bytes, {}, {}, {}, false};
        if (!m_thumbnailRequest) {
            entry.image = QImage::fromData(*bytes);
            // Remembered so that bytes which cannot be decoded are not tried again at each paint;
            // new bytes replace the entry and clear it.
            entry.broken = entry.image.isNull();
            ++m_work.thumbnailsDecoded;
        }
    }
    if (entry.broken)
        return nullptr;
    const quint64 key = sizeKey(deviceSize);
    auto found = entry.scaled.find(key);
    if (found != entry.scaled.end())
        return &*found;
    if (m_thumbnailRequest) {
        // Noted before the request goes out, so that repeated drawing asks for a size once while
        // the answer is pending.
        if (!entry.requested.contains(key)) {
            entry.requested.insert(key);
            // The decoded image is still null on the first request; once an answer has brought it,
            // later sizes are asked for with it at hand.
            m_thumbnailRequest(*card.imageId, entry.bytes, entry.image, deviceSize, radius);
        }
        waiting = true;
        // Until it arrives, one of another size shows stretched.
        return entry.scaled.isEmpty() ? nullptr : &*entry.scaled.begin();
    }
    if (entry.scaled.size() >= kScaledPerThumbnail)
        entry.scaled.clear();
    found = entry.scaled.insert(key, fitThumbnail(entry.image, deviceSize, radius));
    ++m_work.thumbnailsScaled;
    return &*found;
}

// Takes in the answer to a thumbnail request and returns the canvas areas to paint again. Those
// are the cards whose picture was drawn while waiting for this image; a card never drawn has
// nothing to renew.
std::vector<QRectF> IdeaMapPainter::thumbnailArrived(const IdeaMapBoardController &board, qint64 imageId,
                                                     const QByteArray &bytes, const QImage &decoded, QSize size,
                                                     const QImage &fitted)
{
    std::vector<QRectF> areas;
    const auto found = m_thumbnails.find(imageId);
    // Unless the pictures were dropped or the image stored anew since it was
    // asked for, it is kept; either way the cards waiting for it are drawn
    // again, and ask anew for what they still lack.
    if (found != m_thumbnails.end() && found->second.bytes == bytes && found->second.requested.remove(sizeKey(size))) {
        Thumbnail &entry = found->second;
        ++m_work.thumbnailsArrived;
        // Kept for requests of further sizes, which then carry the decoded image along.
        if (entry.image.isNull())
            entry.image = decoded;
        if (decoded.isNull() || fitted.isNull()) {
            // thumbnail() returns nothing for this image from here on, until its bytes change, and
            // the cards show the broken image icon.
            entry.broken = true;
        } else {
            // Makes room by dropping one size, whichever comes first in the container, so the
            // others can still be shown while a new one is awaited.
            if (entry.scaled.size() >= kScaledPerThumbnail)
                entry.scaled.erase(entry.scaled.begin());
            entry.scaled.insert(sizeKey(size), fitted);
        }
    }
    for (const IdeaMapCard &card : board.document().cards()) {
        if (card.imageId != imageId)
            continue;
        const auto picture = m_cardPictures.find(card.id);
        if (picture == m_cardPictures.end() || picture->second.waitsFor != imageId)
            continue;
        // The card's look has not changed, so the comparison in settleCard() would keep the old
        // picture; this mark makes it draw a new one.
        picture->second.stale = true;
        areas.push_back(IdeaMapCanvasGeometry::cardRect(card).adjusted(-kCardPictureMargin, -kCardPictureMargin,
                                                                       kCardPictureMargin, kCardPictureMargin));
    }
    return areas;
}

// Tells whether the time for refreshing pictures is used up in this frame. Without a limit it is
// not. The check comes before a drawing, so the last card drawn may overrun the limit.
bool IdeaMapPainter::keepsScaledPicture()
{
    return m_refreshLimit && m_refreshSpent >= *m_refreshLimit;
}

// Collects what a card's picture is made from, so that settleCard() can compare it with what the
// picture was drawn with. If drawCard() starts to depend on something more, add it here, or a
// change of that alone leaves the old picture standing.
IdeaMapPainter::CardLook IdeaMapPainter::cardLook(const IdeaMapCard &card, const IdeaMapBoardController &board,
                                                   const IdeaMapColors &colors)
{
    const IdeaMapReferences &references = board.document().references();
    // The three states are packed into one number: 1 for selected, 2 for the source of a new
    // connection, 4 for connect mode. A selected card in connect mode has 5.
    return {shownPart(idea_map_rules::cardTitle(card, references), titleLineWidth(card), kTitleLines),
            shownPart(idea_map_rules::cardBody(card, references), bodyLineWidth(card), kBodyLines),
            idea_map_rules::cardIcon(card, references),
            card.width,
            card.height,
            card.colorValue,
            card.imageId.value_or(-1),
            card.imageId && board.document().thumbnail(*card.imageId),
            int(board.selection().isSelected(card.id)) + 2 * int(board.selection().connectSourceCardId == card.id)
                + 4 * int(board.selection().connectMode),
            colors.shadow.rgba(),
            colors.outlineVariant.rgba()};
}

// Draws the card anew into its own image and records what it was drawn with. The look is handed in
// because the caller has usually worked it out already.
void IdeaMapPainter::drawPicture(CardPicture &picture, CardLook look, const IdeaMapCard &card,
                                 const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale)
{
    const QRectF bounds = IdeaMapCanvasGeometry::cardRect(card).adjusted(-kCardPictureMargin, -kCardPictureMargin,
                                                                         kCardPictureMargin, kCardPictureMargin);
    // The old image leaves the total before it is replaced and the new one joins it at the end; a
    // null image counts as 0. The budget check in endFrame() depends on this sum.
    m_cardPicturePixels -= qint64(picture.image.width()) * picture.image.height();
    // The margin belongs to the picture: a card 200 wide takes 200 + 2 × 8 = 216 units, or 324
    // pixels at a scale of 1.5.
    const QSize device(int(std::ceil(bounds.width() * scale)), int(std::ceil(bounds.height() * scale)));
    picture.image = QImage(device, QImage::Format_ARGB32_Premultiplied);
    picture.image.fill(Qt::transparent);
    QPainter cardPainter(&picture.image);
    cardPainter.setRenderHint(QPainter::Antialiasing);
    cardPainter.setRenderHint(QPainter::TextAntialiasing);
    cardPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    cardPainter.scale(scale, scale);
    // Puts the corner of the bounds at pixel (0, 0), so that drawCard() can work in canvas
    // coordinates as if it drew on the map itself.
    cardPainter.translate(-bounds.topLeft());
    // drawCard() sets this when the thumbnail is still to come. It is one member for all cards, so
    // it must be cleared before each drawing.
    m_drewWaiting = false;
    drawCard(cardPainter, card, board, colors, scale);
    ++m_work.cardPictures;
    cardPainter.end();
    // Ties the picture to the image it lacks; thumbnailArrived() finds the cards to renew by it.
    picture.waitsFor = m_drewWaiting ? card.imageId : std::nullopt;
    picture.stale = false;
    picture.look = std::move(look);
    picture.scale = scale;
    m_cardPicturePixels += qint64(device.width()) * device.height();
}

void IdeaMapPainter::paintCard(QPainter &painter, int index, const IdeaMapCard &card,
                               const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale,
                               const std::optional<QTransform> &toDevice, double ratio, const QTransform &world,
                               bool &inDevice)
{
    // The picture is brought up to date first and then shown. Shared painting uses the second half
    // alone.
    const CardPicture *picture = settleCard(index, card, board, colors, scale);
    showCard(painter, card, picture, board, colors, scale, toDevice, ratio, world, inDevice);
}

const IdeaMapPainter::CardPicture *IdeaMapPainter::settleCard(int index, const IdeaMapCard &card,
                                                              const IdeaMapBoardController &board,
                                                              const IdeaMapColors &colors, double scale)
{
    // A card painted in several bands of one frame is looked up, and its
    // look compared, in the first only: a picture it has after that shows
    // the frame's look.
    const size_t cardCount = board.document().cards().size();
    // Slots go by the card's index. After cards were added or removed, or after endFrame() emptied
    // the list, it is built again.
    if (m_pictureSlots.size() != cardCount)
        m_pictureSlots.assign(cardCount, PictureSlot{});
    PictureSlot &slot = m_pictureSlots[size_t(index)];
    // An index may stand for another card once the order has changed, so the id is compared as
    // well. Looking the picture up makes an empty entry if there is none, and the pointer stays
    // good until that entry is erased.
    if (!slot.picture || slot.cardId != card.id)
        slot = {card.id, &m_cardPictures[card.id], std::nullopt};
    const bool checked = slot.checkedFrame == m_frame;
    slot.checkedFrame = m_frame;
    CardPicture &picture = *slot.picture;
    // Marks the picture as used, which keeps it when endFrame() trims the cache.
    picture.frame = m_frame;
    const bool drawn = !picture.image.isNull();
    std::optional<CardLook> look;
    if (!checked)
        look = cardLook(card, board, colors);
    // If the look was compared earlier in this frame, it counts as the same and is not worked out
    // again. Otherwise the look computed above decides.
    const bool sameLook = drawn && (checked || picture.look == *look);
    // A changed look is drawn at once; a picture missing or of another
    // scale only while the refresh limit allows.
    // So is one whose image arrived since it was drawn without it.
    if ((drawn && (!sameLook || picture.stale)) || (picture.scale != scale && !keepsScaledPicture())
        || (!drawn && !m_deferNew)) {
        // A picture not drawn yet gets here even with the limit spent, unless m_deferNew is set;
        // with it, a new picture waits like one of another scale.
        QElapsedTimer timer;
        timer.start();
        if (!look)
            look = cardLook(card, board, colors);
        drawPicture(picture, std::move(*look), card, board, colors, scale);
        // First drawings and renewals of an unchanged look count against the limit. A changed look
        // does not, since it is drawn whatever time is left.
        if (!drawn || sameLook)
            m_refreshSpent += timer.nsecsElapsed();
    }
    if (picture.image.isNull()) {
        // Never drawn, and no time left in this frame: the plain card, until
        // its picture is drawn.
        m_unsharp.insert(card.id);
        return nullptr;
    }
    // Keeps m_unsharp in step with what is shown: it lists the cards that sharpen() still has to
    // draw.
    if (picture.scale == scale)
        m_unsharp.erase(card.id);
    else
        m_unsharp.insert(card.id);
    return &picture;
}

void IdeaMapPainter::showCard(QPainter &painter, const IdeaMapCard &card, const CardPicture *shown,
                              const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale,
                              const std::optional<QTransform> &toDevice, double ratio, const QTransform &world,
                              bool &inDevice)
{
    // Brings the painter back from device pixels before anything is placed in canvas units. It
    // does nothing if the painter is there already, so runs of copies are not interrupted
    // needlessly.
    const auto inCanvas = [&] {
        if (inDevice) {
            painter.setWorldTransform(world);
            inDevice = false;
        }
    };
    if (!shown) {
        inCanvas();
        drawPlainCard(painter, card, board, colors);
        return;
    }
    const CardPicture &picture = *shown;
    const bool exact = picture.scale == scale;
    const QRectF bounds = IdeaMapCanvasGeometry::cardRect(card).adjusted(-kCardPictureMargin, -kCardPictureMargin,
                                                                         kCardPictureMargin, kCardPictureMargin);
    if (exact && toDevice) {
        // Unlike a label's, this margin is part of the bounds in canvas units, so the mapped
        // corner is where the picture goes and nothing is taken off after rounding.
        const QPointF at = toDevice->map(bounds.topLeft());
        if (!inDevice) {
            painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
            inDevice = true;
        }
        painter.drawImage(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))), picture.image);
        return;
    }
    inCanvas();
    // A picture of another scale shows only until it is drawn again at this
    // one: scaled without smoothing, which costs a fraction of a filtered
    // scaling of the same pixels.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The picture's size divided by its own scale gives the room it covers on the canvas: 324
    // pixels drawn at 1.5 cover 216 units at any zoom. A picture of the right scale comes this way
    // too when the view is rotated.
    painter.drawImage(QRectF(bounds.topLeft(), QSizeF(picture.image.size()) / picture.scale), picture.image,
                       QRectF(picture.image.rect()));
    painter.restore();
}

void IdeaMapPainter::drawPlainCard(QPainter &painter, const IdeaMapCard &card, const IdeaMapBoardController &board,
                                   const IdeaMapColors &colors)
{
    // Square fills rather than the rounded, antialiased shapes of the
    // picture: a tenth of their cost, for a card shown so only until its
    // picture is drawn.
    const QRectF rect = IdeaMapCanvasGeometry::cardRect(card);
    const bool selected = board.selection().isSelected(card.id);
    const bool source = board.selection().connectSourceCardId == card.id;
    const QColor fill = idea_map_rules::argbColor(card.colorValue);
    // The widths and colors are those of drawCardFrame(), so the frame looks alike when the
    // picture takes over. The source of a connection goes before a selected card.
    const double frameWidth = (selected || source) ? 3 : 1;
    const QColor frame = source     ? idea_map_rules::selectionColor(fill, colors.scheme, true)
                         : selected ? idea_map_rules::selectionColor(fill, colors.scheme)
                                    : colors.outlineVariant;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The frame is a full rectangle in its color, and the fill then covers all but its border; two
    // fills take the place of a stroke.
    painter.fillRect(rect, frame);
    painter.fillRect(rect.adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth), fill);
    painter.restore();
}

// Draws the pictures of shown cards that are missing or of another scale until the time is used
// up, and returns the areas to paint again. Cards not reached remain in m_unsharp, so calling it
// repeatedly finishes the view.
std::vector<QRectF> IdeaMapPainter::sharpen(const IdeaMapBoardController &board, const IdeaMapColors &colors,
                                            double scale, const QRectF &shown, qint64 nanoseconds)
{
    std::vector<QRectF> sharpened;
    if (m_unsharp.empty())
        return sharpened;
    QElapsedTimer timer;
    timer.start();
    const IdeaMapScene &scene = board.document().scene();
    const std::vector<IdeaMapCard> &cards = board.document().cards();
    std::unordered_set<qint64> stillShown;
    for (int index : scene.cardsIn(shown)) {
        const IdeaMapCard &card = cards[size_t(index)];
        if (!scene.isVisible(index) || !m_unsharp.contains(card.id))
            continue;
        // Looked at before each card, so the last one may overrun the time. The loop goes on
        // without drawing, in order to note the cards still to do.
        if (timer.nsecsElapsed() >= nanoseconds) {
            stillShown.insert(card.id);
            continue;
        }
        CardPicture &picture = m_cardPictures[card.id];
        picture.frame = m_frame;
        drawPicture(picture, cardLook(card, board, colors), card, board, colors, scale);
        sharpened.push_back(IdeaMapCanvasGeometry::cardRect(card).adjusted(
            -kCardPictureMargin, -kCardPictureMargin, kCardPictureMargin, kCardPictureMargin));
    }
    // Cards that have left the view are dropped here. They are not lost: settleCard() enters them
    // again when they are next painted unsharp.
    m_unsharp = std::move(stillShown);
    return sharpened;
}

// Draws pictures for cards outside the view but within the wider area, so that scrolling there
// finds them ready. Returns true while some are left, which tells the caller to go on later.
bool IdeaMapPainter::prepareAround(const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale,
                                   const QRectF &shown, const QRectF &around, qint64 nanoseconds)
{
    QElapsedTimer timer;
    timer.start();
    const IdeaMapScene &scene = board.document().scene();
    const std::vector<IdeaMapCard> &cards = board.document().cards();
    // Cards with no picture at this scale, by their distance from the view.
    std::vector<std::pair<double, int>> missing;
    for (int index : scene.cardsIn(around)) {
        if (!scene.isVisible(index))
            continue;
        const IdeaMapCard &card = cards[size_t(index)];
        const auto found = m_cardPictures.find(card.id);
        if (found != m_cardPictures.end() && !found->second.image.isNull() && found->second.scale == scale
            && !found->second.stale)
            continue;
        const QRectF rect = IdeaMapCanvasGeometry::cardRect(card);
        // What is shown was drawn by the paint, or is being sharpened.
        if (rect.intersects(shown))
            continue;
        // Distance between the nearest edges, 0 along an axis on which the two overlap. A card
        // starting 30 units right of the view and level with it has dx = 30, dy = 0 and so a
        // distance of 30.
        const double dx = std::max({0.0, shown.left() - rect.right(), rect.left() - shown.right()});
        const double dy = std::max({0.0, shown.top() - rect.bottom(), rect.top() - shown.bottom()});
        missing.emplace_back(std::hypot(dx, dy), index);
    }
    // Nearest cards first, as the time may not last for all; at equal distance the lower index
    // goes first.
    std::sort(missing.begin(), missing.end());
    size_t next = 0;
    for (; next < missing.size() && timer.nsecsElapsed() < nanoseconds; ++next) {
        const IdeaMapCard &card = cards[size_t(missing[next].second)];
        CardPicture &picture = m_cardPictures[card.id];
        // Counts as used in the current frame, so that trimming in this frame does not throw away
        // what was just prepared.
        picture.frame = m_frame;
        drawPicture(picture, cardLook(card, board, colors), card, board, colors, scale);
    }
    return next < missing.size();
}

// Draws the complete card in canvas units: shadow and fill, icon, title, menu icon, picture, body,
// resize handle and last the frame. The scale serves to pick icons and thumbnails of the right
// pixel size; the painter is already scaled.
void IdeaMapPainter::drawCard(QPainter &painter, const IdeaMapCard &card, const IdeaMapBoardController &board,
                              const IdeaMapColors &colors, double scale)
{
    const QRectF rect = IdeaMapCanvasGeometry::cardRect(card);
    const QColor fill = idea_map_rules::argbColor(card.colorValue);
    const bool selected = board.selection().isSelected(card.id);
    const QColor foreground = idea_map_rules::readableForeground(fill);
    drawCardSurface(painter, card, board, colors);

    const CardText &text = cardText(card, board);
    const QPointF origin = rect.topLeft();
    // Drawn before the next call of icon(), which may empty the cache that this reference points
    // into.
    const QImage &kindIcon = icon(idea_map_rules::cardIcon(card, board.document().references()), int(kCardIconSize),
                                   foreground, scale);
    painter.drawImage(origin + QPointF(kCardPadding, kCardPadding), kindIcon);
    painter.setPen(foreground);
    painter.setFont(m_titleFont);
    const QPointF titleOrigin = origin + QPointF(kCardPadding + kCardIconSize + kGap, kCardPadding);
    for (const auto &[at, line] : text.titleLines)
        painter.drawStaticText(titleOrigin + at, line);
    const QRectF menu = cardMenuButton(rect);
    const double menuOffset = (kCardMenuSize - kCardIconSize) / 2;
    painter.drawImage(menu.topLeft() + QPointF(menuOffset, menuOffset),
                       icon(QStringLiteral("more_vert"), int(kCardIconSize), foreground, scale));

    double bodyTop = rect.top() + text.contentBottom + kGap;
    // An image the project no longer holds leaves no room behind.
    if (text.hasImage) {
        // The body text sits at the card's bottom and the picture takes what lies between it and
        // the title. On a card 200 high with content down to 40, a padding of 12 and a body of 64,
        // the picture runs from 48 to 200 − 12 − 72 = 116.
        const double imageBottom = rect.bottom() - kCardPadding - (text.bodyHeight > 0 ? text.bodyHeight + kGap : 0);
        const QRectF area(rect.left() + kCardPadding, bodyTop, rect.width() - 2 * kCardPadding, imageBottom - bodyTop);
        // With hardly any room the picture is left out, and the body follows the title directly
        // because bodyTop has not moved.
        if (area.height() > 1 && area.width() > 1) {
            // The size in device pixels is also the key of the cached thumbnail, so another zoom
            // or card size usually asks for another one.
            const QSize device(int(std::lround(area.width() * scale)), int(std::lround(area.height() * scale)));
            bool waiting = false;
            const QImage *picture = thumbnail(card, board, device, kThumbnailRadius * scale, waiting);
            m_drewWaiting = m_drewWaiting || waiting;
            if (picture) {
                // Its corners are rounded already: a copy, never a clip.
                painter.drawImage(area, *picture, QRectF(picture->rect()));
            } else if (waiting) {
                // The room the picture takes, until it arrives.
                painter.setPen(Qt::NoPen);
                painter.setBrush(withAlpha(foreground, kThumbnailWaitingOpacity));
                painter.drawRoundedRect(area, kThumbnailRadius, kThumbnailRadius);
            } else {
                // At most 40 units, less in a smaller area, so the icon stays inside it.
                const int size = int(std::min({40.0, area.width(), area.height()}));
                painter.drawImage(area.center() - QPointF(size / 2.0, size / 2.0),
                                   icon(QStringLiteral("broken_image"), size, foreground, scale));
            }
            // The body starts a gap below the picture; in the numbers above that is 124, and 64
            // units of text then end at 188, one padding from the bottom.
            bodyTop = imageBottom + kGap;
        }
    }
    if (!text.bodyLines.empty()) {
        painter.setFont(m_bodyFont);
        painter.setPen(foreground);
        for (const auto &[at, line] : text.bodyLines)
            painter.drawStaticText(QPointF(rect.left() + kCardPadding, bodyTop) + at, line);
    }

    // While connecting cards no resizing is offered. Selection and connect mode are both part of
    // CardLook, so switching either draws the picture again with or without the handle.
    if (selected && !board.selection().connectMode) {
        const QRectF handle = cardResizeHandle(rect);
        const double offset = (kCardResizeSize - kCardResizeIconSize) / 2;
        painter.drawImage(handle.topLeft() + QPointF(offset, offset),
                           icon(QStringLiteral("drag_handle"), int(kCardResizeIconSize), foreground, scale));
    }
    drawCardFrame(painter, card, board, colors);
}

void IdeaMapPainter::drawCardSurface(QPainter &painter, const IdeaMapCard &card, const IdeaMapBoardController &board,
                                     const IdeaMapColors &colors)
{
    const QRectF rect = IdeaMapCanvasGeometry::cardRect(card);
    // Selected cards and the source of a connection are raised; drawCardFrame() gives the same
    // cards the wide frame.
    const bool raised = board.selection().isSelected(card.id) || board.selection().connectSourceCardId == card.id;
    // A flat shadow that grows with the elevation: raised cards lift more.
    const double elevation = raised ? 6 : 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(colors.shadow, kShadowOpacity * (raised ? 1.0 : 0.6)));
    // A raised card has an elevation of 6: its shadow moves 3 down, spreads 1.5 to each side and
    // ends 4.5 below the card. This has to stay within kCardPictureMargin, or the picture would
    // cut it off.
    painter.drawRoundedRect(rect.translated(0, elevation / 2).adjusted(-elevation / 4, 0, elevation / 4, elevation / 4),
                            kCardRadius, kCardRadius);
    painter.setBrush(idea_map_rules::argbColor(card.colorValue));
    painter.drawRoundedRect(rect, kCardRadius, kCardRadius);
}

void IdeaMapPainter::drawCardFrame(QPainter &painter, const IdeaMapCard &card, const IdeaMapBoardController &board,
                                   const IdeaMapColors &colors)
{
    const QRectF rect = IdeaMapCanvasGeometry::cardRect(card);
    const QColor fill = idea_map_rules::argbColor(card.colorValue);
    const bool selected = board.selection().isSelected(card.id);
    const bool source = board.selection().connectSourceCardId == card.id;
    const double frameWidth = (selected || source) ? 3 : 1;
    const QColor frame = source     ? idea_map_rules::selectionColor(fill, colors.scheme, true)
                         : selected ? idea_map_rules::selectionColor(fill, colors.scheme)
                                    : colors.outlineVariant;
    painter.setPen(QPen(frame, frameWidth));
    painter.setBrush(Qt::NoBrush);
    // Keeps the whole stroke inside the card, as for a group's frame: an ordinary card has a frame
    // 1 wide and an inset of 0.5.
    const double inset = frameWidth / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), kCardRadius - inset, kCardRadius - inset);
}

} // namespace zembra
