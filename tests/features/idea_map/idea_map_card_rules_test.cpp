// Readable colours on user-chosen card colours, the visible-card rule and
// what reference cards show of their items.
#include "features/idea_map/idea_map_card_rules.h"
#include "theme/app_theme.h"

#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::idea_map_rules;

namespace {

IdeaMapCard card(qint64 id, double x, double y, IdeaMapCardKind kind = IdeaMapCardKind::note)
{
    IdeaMapCard c;
    c.id = id;
    c.kind = kind;
    c.x = x;
    c.y = y;
    c.width = 232;
    c.height = 132;
    c.title = QStringLiteral("Card %1").arg(id);
    return c;
}

std::vector<qint64> ids(const std::vector<IdeaMapCard> &cards)
{
    std::vector<qint64> result;
    for (const IdeaMapCard &c : cards)
        result.push_back(c.id);
    return result;
}

} // namespace

TEST(IdeaMapCardRulesTest, TextAndFramesStayReadableOnAnyCardColour)
{
    EXPECT_EQ(readableForeground(argbColor(0xFFFFF2B8)), QColor(Qt::black));
    EXPECT_EQ(readableForeground(argbColor(0xFF101010)), QColor(Qt::white));
    // The stored alpha does not change the channels read.
    EXPECT_EQ(argbColor(0x334E9F75).alpha(), 0x33);
    EXPECT_EQ(argbValue(argbColor(0x334E9F75)), 0x334E9F75);

    const AppTheme theme = AppTheme::build(AppThemePalette::classic, Brightness::light);
    const QColor pale = argbColor(0xFFFFF2B8);
    const QColor frame = selectionColor(pale, theme.scheme());
    EXPECT_GE(contrastRatio(frame, pale), 3);
    // A colour on which no theme colour reaches 3 gets black or white.
    ColorScheme flat = theme.scheme();
    for (ColorRole role : {ColorRole::primary, ColorRole::secondary, ColorRole::tertiary})
        flat.setColor(role, QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(selectionColor(QColor(0x88, 0x88, 0x88), flat), readableForeground(QColor(0x88, 0x88, 0x88)));
    // On a tie the first candidate stays: the connection source's order
    // starts with the tertiary colour (told apart here by its alpha alone).
    ColorScheme same = theme.scheme();
    const QColor tertiary(0, 0, 0, 254);
    same.setColor(ColorRole::primary, QColor(Qt::black));
    same.setColor(ColorRole::secondary, QColor(Qt::black));
    same.setColor(ColorRole::tertiary, tertiary);
    EXPECT_EQ(selectionColor(QColor(Qt::white), same, true), tertiary);
    EXPECT_EQ(selectionColor(QColor(Qt::white), same, false), QColor(Qt::black));
}

TEST(IdeaMapCardRulesTest, CollapsedGroupsFiltersAndSearchDecideWhatShows)
{
    IdeaMapGroup folded;
    folded.x = 0;
    folded.y = 0;
    folded.width = 620;
    folded.height = 420;
    folded.collapsed = true;
    // Centres: exactly on the right edge (hidden), one pixel outside (shown).
    IdeaMapCard onEdge = card(1, 620 - 116, 100);
    IdeaMapCard outside = card(2, 621 - 116, 100);
    outside.body = QStringLiteral("The Ferry leaves at dawn");
    IdeaMapCard picture = card(3, 1000, 0);
    picture.imageId = 9;
    IdeaMapCard chapter = card(4, 1000, 300, IdeaMapCardKind::bookNode);
    chapter.bookNodeId = 40;
    chapter.title = QStringLiteral("Old title");
    IdeaMapCard person = card(5, 1000, 600, IdeaMapCardKind::planningItem);
    person.planningItemId = 50;
    const std::vector<IdeaMapCard> cards{onEdge, outside, picture, chapter, person};

    BookNode node;
    node.id = 40;
    node.title = QStringLiteral("Dragon's den");
    const IdeaMapReferences references = IdeaMapReferences::from({node}, {});

    struct Case
    {
        IdeaMapFilter filter;
        QString query;
        std::vector<qint64> shown;
    };
    const Case cases[] = {
        {IdeaMapFilter::all, QString(), {2, 3, 4, 5}},
        {IdeaMapFilter::notes, QString(), {2}},
        {IdeaMapFilter::images, QString(), {3}},
        {IdeaMapFilter::structure, QString(), {4}},
        {IdeaMapFilter::planning, QString(), {5}},
        // The node's title is searched, not the card's stored one.
        {IdeaMapFilter::all, QStringLiteral("drag"), {4}},
        {IdeaMapFilter::all, QStringLiteral("old title"), {}},
        // An item that is gone is searched by the card's stored title.
        {IdeaMapFilter::all, QStringLiteral("card 5"), {5}},
        // The text is searched too, whatever its case, and title and text
        // read as one with a space between them.
        {IdeaMapFilter::all, QStringLiteral("ferry"), {2}},
        {IdeaMapFilter::all, QStringLiteral("card 2 the"), {2}},
        {IdeaMapFilter::all, QStringLiteral("2the"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(visibleCards(cards, {folded}, c.filter, c.query, references)), c.shown)
            << int(c.filter) << " " << c.query.toStdString();
    EXPECT_EQ(cardsInGroup(folded, cards), std::vector<qint64>{1});
}

TEST(IdeaMapCardRulesTest, ReferenceCardsShowTheirItems)
{
    IdeaMapCard person = card(1, 0, 0, IdeaMapCardKind::planningItem);
    person.planningItemId = 7;
    person.body = QStringLiteral("stored body");
    PlanningItem item;
    item.id = 7;
    item.type = PlanningItemType::location;
    item.name = QStringLiteral("Lighthouse");
    item.summary = QString();
    IdeaMapReferences references = IdeaMapReferences::from({}, {item});
    EXPECT_EQ(cardTitle(person, references), QStringLiteral("Lighthouse"));
    // An empty summary is shown as empty; an absent one lets the card speak.
    EXPECT_EQ(cardBody(person, references), QString());
    references.planningItems[7].summary.reset();
    EXPECT_EQ(cardBody(person, references), QStringLiteral("stored body"));
    EXPECT_EQ(cardIcon(person, references), QStringLiteral("place"));
    references.planningItems.clear();
    EXPECT_EQ(cardIcon(person, references), QStringLiteral("lightbulb"));

    IdeaMapCard scene = card(2, 0, 0, IdeaMapCardKind::bookNode);
    scene.bookNodeId = 3;
    EXPECT_EQ(cardIcon(scene, references), QStringLiteral("article"));
    BookNode node;
    node.id = 3;
    node.nodeType = BookNodeType::scene;
    node.title = QStringLiteral("Arrival");
    node.summary = QStringLiteral("The ship comes in.");
    references.nodes.emplace(3, node);
    EXPECT_EQ(cardIcon(scene, references), QStringLiteral("movie_filter"));
    EXPECT_EQ(cardBody(scene, references), QStringLiteral("The ship comes in."));
}
