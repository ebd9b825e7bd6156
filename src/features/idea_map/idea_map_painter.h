#pragma once

#include "theme/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QRectF>
#include <QStaticText>
#include <QTransform>
#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QPainter;

namespace zembra {

class AppTheme;
class IdeaMapBoardController;
struct IdeaMapCard;
struct IdeaMapGroup;
struct IdeaMapSegment;

// Where the active parts of a card and of a group lie, shared by the painter
// and the hit tests of the tools. Canvas coordinates.
namespace idea_map_layout {

inline constexpr double kCardRadius = 12;
inline constexpr double kCardPadding = 12;
inline constexpr double kCardIconSize = 18;
inline constexpr double kCardMenuSize = 28;
inline constexpr double kCardResizeSize = 22;
inline constexpr double kCardResizeIconSize = 16;
inline constexpr double kGroupRadius = 14;
inline constexpr double kGroupHeaderHeight = 46;
inline constexpr double kGroupButtonSize = 32;
inline constexpr double kGroupResizeSize = 26;
inline constexpr double kGroupResizeIconSize = 17;

QRectF cardMenuButton(const QRectF &card);
QRectF cardResizeHandle(const QRectF &card);
QRectF groupHeader(const QRectF &group);
QRectF groupCollapseButton(const QRectF &group);
QRectF groupMenuButton(const QRectF &group);
QRectF groupResizeHandle(const QRectF &group);

} // namespace idea_map_layout

// What a painter has made since it was created, counted where it is made:
// the account of what a slow frame did.
struct IdeaMapPaintWork
{
    qint64 cardPictures = 0;      // cards drawn into their pictures
    qint64 cardTexts = 0;         // card titles and texts laid out
    qint64 thumbnailsDecoded = 0; // card images decoded
    qint64 thumbnailsScaled = 0;  // card images scaled to the size shown
    qint64 thumbnailsArrived = 0; // card images fitted on another thread and taken
    qint64 labels = 0;            // connection labels laid out
    qint64 labelPictures = 0;     // connection labels drawn into their pictures
    qint64 groupHeaders = 0;      // group headers laid out
};

// The colours of the map, taken from the theme.
struct IdeaMapColors
{
    QColor surface;
    QColor grid;
    QColor line;
    QColor accent;
    QColor labelBackground;
    QColor labelText;
    QColor outlineVariant;
    QColor shadow;
    ColorScheme scheme;

    static IdeaMapColors from(const AppTheme &theme);
};

// Paints a board in canvas coordinates: the grid, the groups, the
// connections with their arrows and labels and the visible cards, in that
// order. Only what overlaps the exposed area is drawn; the spatial indexes of
// the scene say which items those are. The same routine serves the screen
// (through the view transform) and an image of the whole canvas. Keeps the
// laid-out card texts, the decoded thumbnails and the icon glyphs between
// paints.
class IdeaMapPainter
{
public:
    // A title or text as far as a card can show it: a card shows a few lines
    // of each at most, no line wider than the card and no glyph that shows
    // narrower than a pixel, so no more characters than that are laid out or
    // kept to compare. A text of megabytes costs what a page does. cut: the
    // text goes on past them.
    struct ShownText
    {
        QString text;
        bool cut = false;
        bool operator==(const ShownText &) const = default;
    };
    static ShownText shownPart(const QString &text, double lineWidth, int maxLines);

    // scale: device pixels per canvas pixel, so cached pictures are made at
    // the size they are shown.
    void paint(QPainter &painter, const QRectF &exposed, const IdeaMapBoardController &board,
               const IdeaMapColors &colors, double scale);

    // One frame of the screen may paint its area in several calls. Between
    // these, the time spent drawing card pictures is counted against the
    // refresh limit; at the end, the pictures of cards outside the shown
    // canvas area are dropped once they take more than their budget. Every
    // frame begins so: a card's look is compared once a frame.
    void beginFrame();
    // The canvas area that the frame's paints together cover: its items are
    // looked up once, and each paint inside it narrows them down to its own
    // area (the same items as looking them up anew).
    void setFrameArea(const IdeaMapBoardController &board, const QRectF &area);
    // kept: the canvas area whose pictures stay (the shown area and what is
    // prepared around it).
    void endFrame(const IdeaMapBoardController &board, const QRectF &kept);
    // Before the frame's area is painted in bands on several threads at
    // once: makes, on the calling thread, all that paint() would cache or
    // draw ahead for the items of the frame's area (the card pictures, as the
    // refresh limit allows, the label pictures, the glyphs and the texts of
    // group headers and their card counts). world: the transform the bands'
    // painters map the canvas with; ratio: their device's pixel ratio.
    void prepareFrame(const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale,
                      const QTransform &world, double ratio);
    // While shared, paint() only reads the caches, and several threads may
    // paint areas inside the prepared frame's at once, each with a painter
    // of its own; whatever the caches lack is made for the one paint and
    // dropped. Set and cleared on the thread that prepared the frame, while
    // no paint runs.
    void setShared(bool shared) { m_shared = shared; }
    // Card pictures kept beyond those of the kept area, in device pixels.
    static constexpr qint64 kCardPicturePixelBudget = 24'000'000;
    void setCardPictureBudget(qint64 pixels) { m_cardPictureBudget = pixels; }
    // Drops the decoded card images and their scaled forms.
    void clearThumbnails() { m_thumbnails.clear(); }
    // A card picture's image cropped to the area's proportions, scaled to its
    // size (device pixels) and given rounded corners of the radius: what a
    // card copies. Safe on any thread.
    static QImage fitThumbnail(const QImage &decoded, const QSize &size, double radius);
    // Asks for a picture that no card has at its size yet (its stored bytes,
    // the decoded image when one is kept, the device size and the radius of
    // its corners); the answer comes later through thumbnailArrived(), and
    // the card is drawn without it meanwhile. Without one, pictures are
    // decoded and fitted as the card is drawn (the image of a whole board).
    using ThumbnailRequest =
        std::function<void(qint64 imageId, const QByteArray &bytes, const QImage &decoded, QSize size, double radius)>;
    void setThumbnailRequest(ThumbnailRequest request) { m_thumbnailRequest = std::move(request); }
    // A picture asked for arrived (fitted: null when the bytes are no
    // picture): the cards drawn without it are drawn again at their next
    // paint. Answers their canvas areas to paint again.
    std::vector<QRectF> thumbnailArrived(const IdeaMapBoardController &board, qint64 imageId, const QByteArray &bytes,
                                         const QImage &decoded, QSize size, const QImage &fitted);
    // Whether an image asked for has not arrived yet.
    bool waitsForThumbnails() const
    {
        return std::any_of(m_thumbnails.begin(), m_thumbnails.end(),
                           [](const auto &entry) { return !entry.second.requested.isEmpty(); });
    }
    // Whether the card's picture waits for an image asked for.
    bool waitsForThumbnail(qint64 cardId) const
    {
        const auto found = m_cardPictures.find(cardId);
        return found != m_cardPictures.end() && (found->second.waitsFor || found->second.stale);
    }
    // While a zoom runs or a board is shown for the first time, a card whose
    // look is unchanged is not drawn again at once: it keeps the picture
    // drawn at an earlier scale, scaled to the new one, or, never drawn
    // before, shows as its plain shape (a framed rectangle of its colour)
    // when new cards are deferred (below). Zero draws no such picture, a
    // limit draws them for that long per frame, none draws every one at
    // once. A card whose look changed is always drawn at once.
    void setRefreshLimit(std::optional<qint64> nanosecondsPerFrame) { m_refreshLimit = nanosecondsPerFrame; }
    std::optional<qint64> refreshLimit() const { return m_refreshLimit; }
    // Whether the limit also holds back cards never drawn (shown plain);
    // without it they are drawn at once.
    void setDeferNewCards(bool defer) { m_deferNew = defer; }
    // Whether a card was last shown scaled or as its plain shape.
    bool hasUnsharpCards() const { return !m_unsharp.empty(); }
    // Whether a card's picture is drawn at the scale given.
    bool hasPicture(qint64 cardId, double scale) const
    {
        const auto found = m_cardPictures.find(cardId);
        return found != m_cardPictures.end() && !found->second.image.isNull() && found->second.scale == scale;
    }
    // Draws the pictures of such cards inside the shown canvas area for
    // about the given time, top of the list first, without painting them;
    // answers the canvas areas to paint again. Cards no longer shown are
    // forgotten.
    std::vector<QRectF> sharpen(const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale,
                                const QRectF &shown, qint64 nanoseconds);
    // Draws the pictures of visible cards in an area around the shown one
    // that have none at the given scale, nearest the shown area first, for
    // about the given time, without painting them: a pan then finds the
    // cards it brings into view drawn. Answers whether any such card is left.
    bool prepareAround(const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale,
                       const QRectF &shown, const QRectF &around, qint64 nanoseconds);

    // Drops everything cached (a theme or language change).
    void clearCaches();
    const IdeaMapPaintWork &work() const { return m_work; }
    // The font the text styles derive from, in place of the application's:
    // a routine that paints on another thread gets a font of its own.
    void setBaseFont(const QFont &font);

private:
    struct CardText
    {
        ShownText title;
        ShownText body;
        double width = 0;
        double height = 0;
        bool hasImage = false;
        std::vector<std::pair<QPointF, QStaticText>> titleLines;
        std::vector<std::pair<QPointF, QStaticText>> bodyLines;
        double contentBottom = 0; // below the title row
        double bodyHeight = 0;
    };
    struct Thumbnail
    {
        QByteArray bytes;
        QImage image;
        QHash<quint64, QImage> scaled;
        // Sizes asked for and not arrived yet.
        QSet<quint64> requested;
        // The bytes are no picture.
        bool broken = false;
    };
    // A connection's label as shown (cut to its width) and its box.
    struct LabelText
    {
        QStaticText text;
        double width = 0;
        double height = 0;
        // The box with its text, drawn at one scale in these colours.
        QImage picture;
        double pictureScale = 0;
        QRgb pictureBackground = 0;
        QRgb pictureText = 0;
    };
    // A group header's texts for one title, card count and room.
    struct GroupHeaderText
    {
        QString title;
        int count = -1;
        double titleRoom = 0;
        QStaticText countText;
        double countWidth = 0;
        QStaticText titleText;
    };
    // Everything a card's picture shows but its scale.
    struct CardLook
    {
        ShownText title;
        ShownText body;
        QString icon;
        double width = 0;
        double height = 0;
        qint64 color = 0;
        qint64 imageId = -1;
        bool hasThumbnail = false;
        int state = 0; // selected, connection source, connect mode
        QRgb shadow = 0;
        QRgb outline = 0;
        bool operator==(const CardLook &) const = default;
    };
    // Each card drawn once at the scale it is shown, and blitted after that
    // until what it shows changes.
    struct CardPicture
    {
        CardLook look;
        double scale = 0;
        QImage image;
        quint64 frame = 0;
        // Drawn while its image was asked for; stale once it arrived, and
        // drawn again at its next paint.
        std::optional<qint64> waitsFor;
        bool stale = false;
    };

    // The items of the frame's area, valid for the frame numbered so.
    struct FrameItems
    {
        quint64 frame = 0;
        QRectF area;
        std::vector<int> groups;
        std::vector<int> segments;
        std::vector<int> cards;
        // Cards inside each group whose header was drawn, by group id.
        std::unordered_map<qint64, int> groupCounts;
    };

    void ensureFonts();
    void paintGrid(QPainter &painter, const QRectF &exposed, const QSizeF &canvas, const IdeaMapColors &colors);
    void paintSegment(QPainter &painter, const IdeaMapSegment &segment);
    void paintLabel(QPainter &painter, const IdeaMapSegment &segment, const QRectF &exposed,
                    const IdeaMapColors &colors, double scale, const std::optional<QTransform> &toDevice,
                    double ratio);
    static void drawLabel(QPainter &painter, const LabelText &label, const QRectF &box, const IdeaMapColors &colors,
                          const QFont &font);
    static const QImage &labelPicture(LabelText &label, const IdeaMapColors &colors, double scale, const QFont &font);
    static bool hasLabelPicture(const LabelText &label, const IdeaMapColors &colors, double scale);
    static LabelText makeLabelText(const QString &label, const QFont &font);
    // cardCount is asked only when the header is drawn.
    void paintGroup(QPainter &painter, const IdeaMapGroup &group, bool selected, const std::function<int()> &cardCount,
                    const QRectF &exposed, const IdeaMapColors &colors, double scale);
    void drawGroupHandle(QPainter &painter, const QRectF &handle, const QColor &foreground, double scale);
    static void drawGroupFrame(QPainter &painter, const QRectF &rect, const QColor &base, const QColor &fill,
                               bool selected, const IdeaMapColors &colors);
    // toDevice: the painter's transform to device pixels, when it only
    // scales and moves; ratio: the device's pixel ratio. world: the
    // painter's transform in canvas pixels; inDevice: whether the painter
    // was left in device pixels by the card before (and is on return).
    // index: the card's place in the board's list.
    void paintCard(QPainter &painter, int index, const IdeaMapCard &card, const IdeaMapBoardController &board,
                   const IdeaMapColors &colors, double scale, const std::optional<QTransform> &toDevice,
                   double ratio, const QTransform &world, bool &inDevice);
    // The card's picture to show in this frame, drawn first where the
    // refresh limit allows (or the look changed); none while it shows plain.
    const CardPicture *settleCard(int index, const IdeaMapCard &card, const IdeaMapBoardController &board,
                                  const IdeaMapColors &colors, double scale);
    static void showCard(QPainter &painter, const IdeaMapCard &card, const CardPicture *picture,
                         const IdeaMapBoardController &board, const IdeaMapColors &colors, double scale,
                         const std::optional<QTransform> &toDevice, double ratio, const QTransform &world,
                         bool &inDevice);
    void drawCard(QPainter &painter, const IdeaMapCard &card, const IdeaMapBoardController &board,
                  const IdeaMapColors &colors, double scale);
    // The card's shadow and surface, and its frame: all of it that shows
    // without its content.
    static void drawCardSurface(QPainter &painter, const IdeaMapCard &card, const IdeaMapBoardController &board,
                                const IdeaMapColors &colors);
    static void drawCardFrame(QPainter &painter, const IdeaMapCard &card, const IdeaMapBoardController &board,
                              const IdeaMapColors &colors);
    // The card as a coloured, framed rectangle, shown while its picture is
    // not drawn yet.
    static void drawPlainCard(QPainter &painter, const IdeaMapCard &card, const IdeaMapBoardController &board,
                              const IdeaMapColors &colors);
    static CardLook cardLook(const IdeaMapCard &card, const IdeaMapBoardController &board, const IdeaMapColors &colors);
    // Draws the card's picture at the scale given.
    void drawPicture(CardPicture &picture, CardLook look, const IdeaMapCard &card, const IdeaMapBoardController &board,
                     const IdeaMapColors &colors, double scale);
    LabelText &labelText(const QString &label);
    const GroupHeaderText &groupHeaderText(const IdeaMapGroup &group, int cardCount, double titleRoom);
    static void setGroupHeaderText(GroupHeaderText &header, const IdeaMapGroup &group, int cardCount,
                                   double titleRoom, const QFont &countFont, const QFont &titleFont);
    // The glyph from the cache; while shared, one made for the caller when
    // the cache lacks it.
    QImage sharedIcon(const QString &name, int size, const QColor &color, double scale) const;
    // The glyph from the cache, or, while shared, as sharedIcon().
    QImage glyph(const QString &name, int size, const QColor &color, double scale);
    // Whether a picture drawn at another scale is to be shown scaled.
    bool keepsScaledPicture();
    const CardText &cardText(const IdeaMapCard &card, const IdeaMapBoardController &board);
    // The card's image at the device size; while the one of that size is
    // asked for (waiting), one of another size drawn before, or none.
    const QImage *thumbnail(const IdeaMapCard &card, const IdeaMapBoardController &board, const QSize &deviceSize,
                            double radius, bool &waiting);
    const QImage &icon(const QString &name, int size, const QColor &color, double scale);

    QFont m_titleFont;
    QFont m_bodyFont;
    QFont m_labelFont;
    QFont m_countFont;
    bool m_fontsReady = false;
    std::optional<QFont> m_baseFont;
    std::unordered_map<qint64, CardText> m_texts;
    std::unordered_map<qint64, Thumbnail> m_thumbnails;
    ThumbnailRequest m_thumbnailRequest;
    // Set by drawCard() when the card's image was asked for, not shown.
    bool m_drewWaiting = false;
    // A glyph by name, size, colour and scale in thousandths.
    struct IconKey
    {
        QString name;
        int size = 0;
        QRgb color = 0;
        qint64 scale = 0;
        bool operator==(const IconKey &) const = default;
        friend size_t qHash(const IconKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.name, key.size, key.color, key.scale);
        }
    };
    QHash<IconKey, QImage> m_icons;
    std::unordered_map<QString, LabelText> m_labels;
    std::unordered_map<qint64, GroupHeaderText> m_groupHeaders;
    std::unordered_map<qint64, CardPicture> m_cardPictures;
    // Each card's picture by the card's place in the list, for the card
    // with that id (dropped with any picture), and the frame that last
    // compared its look.
    struct PictureSlot
    {
        qint64 cardId = 0;
        CardPicture *picture = nullptr;
        std::optional<quint64> checkedFrame;
    };
    std::vector<PictureSlot> m_pictureSlots;
    qint64 m_cardPicturePixels = 0;
    qint64 m_cardPictureBudget = kCardPicturePixelBudget;
    quint64 m_frame = 0;
    FrameItems m_frameItems;
    std::optional<qint64> m_refreshLimit;
    qint64 m_refreshSpent = 0;
    bool m_deferNew = false;
    bool m_shared = false;
    // Cards shown from a picture of another scale or as their plain shape.
    std::unordered_set<qint64> m_unsharp;
    IdeaMapPaintWork m_work;
};

} // namespace zembra
