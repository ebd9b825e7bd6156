// The look of book nodes: the readable colour of a writing status and the
// icons of statuses and node types in each set of screens.
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "theme/book_node_style.h"

#include <gtest/gtest.h>

#include <array>

using namespace zembra;

namespace {

constexpr std::array allTypes{BookNodeType::book,    BookNodeType::folder,     BookNodeType::part,
                              BookNodeType::introduction, BookNodeType::authorNote, BookNodeType::section,
                              BookNodeType::chapter, BookNodeType::subchapter, BookNodeType::scene,
                              BookNodeType::note,    BookNodeType::appendix};
constexpr std::array allStatuses{BookNodeStatus::planned, BookNodeStatus::drafting, BookNodeStatus::needsRevision,
                                 BookNodeStatus::ready, BookNodeStatus::hidden};

} // namespace

TEST(BookNodeStyle, StatusForegroundKeepsReadableColoursAndCorrectsTheOthers)
{
    const QColor white(0xFF, 0xFF, 0xFF);
    // Dark enough that no base colour reaches 3.0 on it.
    const QColor black(0x30, 0x30, 0x30);
    const QColor midGrey(0x80, 0x80, 0x80);
    for (const BookNodeStatus status : allStatuses) {
        SCOPED_TRACE(int(status));
        const QColor base = bookNodeStatusBaseColor(status);
        // Every base colour reads on white.
        EXPECT_EQ(bookNodeStatusForeground(status, white, black), base);
        // On a dark background the same hue at lightness 0.82.
        const QColor onDark = bookNodeStatusForeground(status, black, white);
        EXPECT_NE(onDark, base);
        EXPECT_NEAR(onDark.hslHueF(), base.hslHueF(), 0.01);
        EXPECT_NEAR(onDark.lightnessF(), 0.82, 0.01);
        EXPECT_GE(onDark.hslSaturationF(), 0.35 - 0.01);
        EXPECT_LE(onDark.hslSaturationF(), 0.8 + 0.01);
        EXPECT_GE(contrastRatio(onDark, black), 3.0);
    }
    // Nothing of the hue reaches 3.0 on mid grey: the fallback, else black
    // or white (the darker on a tie).
    const QColor fallback(0x00, 0x00, 0x00);
    EXPECT_EQ(bookNodeStatusForeground(BookNodeStatus::planned, midGrey, fallback), fallback);
    EXPECT_EQ(bookNodeStatusForeground(BookNodeStatus::planned, midGrey, midGrey), QColor(0x17, 0x19, 0x1A));
}

TEST(BookNodeStyle, StatusIcons)
{
    const std::array<const char *, allStatuses.size()> expected{"event_note", "edit_note", "rate_review",
                                                                 "task_alt", "visibility_off"};
    for (size_t i = 0; i < allStatuses.size(); ++i)
        EXPECT_EQ(nodeStatusIcon(allStatuses[i]), QString::fromLatin1(expected[i])) << i;
}

// Each set of screens keeps its own icons; the sets differ exactly where the
// screens draw a type differently.
TEST(BookNodeStyle, TypeIconsOfEverySet)
{
    struct Case
    {
        BookNodeIconSet set;
        std::array<const char *, allTypes.size()> icons; // in the order of allTypes
    };
    const Case cases[] = {
        {BookNodeIconSet::structureTree,
         {"menu_book", "folder", "folder_copy", "subject", "history_edu", "segment", "description", "notes",
          "movie", "sticky_note_2", "attach_file"}},
        {BookNodeIconSet::sceneBoard,
         {"menu_book", "folder", "folder", "subject", "history_edu", "segment", "description", "notes",
          "movie_filter", "sticky_note_2", "attach_file"}},
        {BookNodeIconSet::analytics,
         {"book", "folder", "folder", "subject", "history_edu", "segment", "description", "notes", "movie",
          "sticky_note_2", "attach_file"}},
        {BookNodeIconSet::collections,
         {"menu_book", "folder", "segment", "login", "person", "view_agenda", "article", "subject", "movie",
          "sticky_note_2", "attach_file"}},
        {BookNodeIconSet::ideaMap,
         {"menu_book", "folder", "folder_copy", "first_page", "rate_review", "segment", "article", "subject",
          "movie_filter", "sticky_note_2", "library_add"}},
    };
    for (const Case &c : cases) {
        for (size_t i = 0; i < allTypes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "set " << int(c.set) << ", type " << i);
            EXPECT_EQ(nodeTypeIcon(allTypes[i], c.set), QString::fromLatin1(c.icons[i]));
        }
    }
    // Without a set, the structure tree's icons.
    EXPECT_EQ(nodeTypeIcon(BookNodeType::part), QStringLiteral("folder_copy"));
}

// A misspelt name would draw nothing: every icon the helpers give is in the
// icon font.
TEST(BookNodeStyle, EveryIconIsInTheFont)
{
    for (const BookNodeStatus status : allStatuses)
        EXPECT_TRUE(app_icons::codePoint(nodeStatusIcon(status)).has_value()) << nodeStatusIcon(status).toStdString();
    for (const BookNodeIconSet set : {BookNodeIconSet::structureTree, BookNodeIconSet::sceneBoard,
                                      BookNodeIconSet::analytics, BookNodeIconSet::collections,
                                      BookNodeIconSet::ideaMap})
        for (const BookNodeType type : allTypes)
            EXPECT_TRUE(app_icons::codePoint(nodeTypeIcon(type, set)).has_value())
                << nodeTypeIcon(type, set).toStdString();
}
