// A comment stays on the words it was made on through every change of the
// text: where they survive, its anchor moves with them; where they are
// deleted or changed, it keeps its text and loses its anchor, and never lands
// on the same word elsewhere.
#include "project_fixture.h"

#include "data/store/project_database_internal.h"
#include "data/text/text_edits.h"

#include <QSet>

#include <functional>
#include <random>
#include <cstdio>

using namespace zembra;
using zembra::testing::ProjectFixture;

namespace {

// "cat" twice; the comment is on the second, at 106.
const QString kTwoCats = QStringLiteral(
    "The cat sat by the door. Rain fell on the roofs all night, and the old dog slept by the warm stove, "
    "until cat ran off into the snow. Then the house was quiet.");
constexpr qint64 kSecondCat = 106;
const QString kCat = QStringLiteral("cat");

class CommentAnchorTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        sql::execute(raw(), "PRAGMA synchronous = OFF"); // many small saves
    }

    struct Anchored
    {
        qint64 version = 0;
        qint64 comment = 0;
    };

    // A section of its own holding `text`, with a comment on "cat" at `start`.
    Anchored anchoredOn(const QString &text, qint64 start)
    {
        const qint64 node = db->createNode(QStringLiteral("Scene"), BookNodeType::scene);
        Anchored made;
        made.version = db->createVersion(text, QStringLiteral("v"), node);
        made.comment = db->createVersionComment(made.version, QStringLiteral("c"), kCat, start, start + 3);
        return made;
    }

    std::optional<qint64> anchorStart(qint64 comment)
    {
        const auto row = sql::queryRow(raw(), "SELECT anchor_start, anchor_end, anchor_text FROM version_comments "
                                              "WHERE id = ?", comment);
        EXPECT_TRUE(row.has_value());
        EXPECT_EQ(row->optionalText(u"anchor_text"), kCat); // the comment always keeps its text
        const auto start = row->optionalInt(u"anchor_start");
        const auto end = row->optionalInt(u"anchor_end");
        EXPECT_EQ(start.has_value(), end.has_value());
        if (start && end) {
            EXPECT_EQ(*end, *start + 3);
        }
        return start;
    }

    QString content(qint64 version) { return db->getVersion(version)->content; }
};

QString inserted(QString text, qsizetype at, const QString &words)
{
    text.insert(at, words);
    return text;
}

QString replaced(QString text, const QString &from, const QString &to, qsizetype after = 0)
{
    const qsizetype at = text.indexOf(from, after);
    EXPECT_GE(at, 0) << from.toStdString();
    text.replace(at, from.size(), to);
    return text;
}

// The new text made of the old one and the edits.
QString rebuilt(const QString &before, const QString &after, const std::vector<TextEdit> &edits)
{
    QString result;
    qsizetype copied = 0;
    for (const TextEdit &edit : edits) {
        EXPECT_LE(copied, edit.oldStart);
        result += QStringView(before).sliced(copied, edit.oldStart - copied);
        result += QStringView(after).sliced(edit.newStart, edit.newEnd - edit.newStart);
        copied = edit.oldEnd;
    }
    result += QStringView(before).sliced(copied);
    return result;
}

TEST_F(CommentAnchorTest, AnAnchorStaysOnItsWordsOrLosesThemButNeverTakesTheSameWordElsewhere)
{
    ASSERT_EQ(kTwoCats.indexOf(kCat), 4);
    ASSERT_EQ(kTwoCats.indexOf(kCat, 5), kSecondCat);
    QString snow;
    for (int i = 0; i < 30; ++i)
        snow += QStringLiteral("Snow fell. ");
    const qsizetype firstSentence = kTwoCats.indexOf(QStringLiteral("Rain"));
    // Four "the" before the anchored word, each 30 characters longer.
    const QString longThe = QStringLiteral("the long, grey and very windy old");

    struct Case
    {
        const char *name;
        std::function<QString(const QString &)> edit; // a save of the whole text
        QString query;                                // or a project-wide replace
        QString replacement;
        std::optional<qint64> expected;
    };
    const std::vector<Case> cases = {
        {"an edit after it", [](const QString &t) { return replaced(t, QStringLiteral("ran"), QStringLiteral("raced"), 100); },
         {}, {}, kSecondCat},
        {"a long insert before it", [&](const QString &t) { return inserted(t, firstSentence, snow); }, {}, {},
         kSecondCat + snow.size()},
        {"a long insert before it and a short edit after it",
         [&](const QString &t) {
             return inserted(replaced(t, QStringLiteral("quiet"), QStringLiteral("still")), firstSentence, snow);
         },
         {}, {}, kSecondCat + snow.size()},
        {"words typed right before and right after it",
         [](const QString &t) { return inserted(inserted(t, kSecondCat + 3, QStringLiteral(" quietly")), kSecondCat,
                                                QStringLiteral("black ")); },
         {}, {}, kSecondCat + 6},
        {"a replace around it", {}, QStringLiteral("the"), longThe, kSecondCat + 4 * (longThe.size() - 3)},
        {"deleting the word", [](const QString &t) { return replaced(t, QStringLiteral("until cat ran"), QStringLiteral("until ran")); },
         {}, {}, std::nullopt},
        {"changing the word", [](const QString &t) { return replaced(t, QStringLiteral("cat ran"), QStringLiteral("cap ran")); },
         {}, {}, std::nullopt},
        {"an edit over its end", [](const QString &t) { return replaced(t, QStringLiteral("t ran"), QStringLiteral("rs ran"), 100); },
         {}, {}, std::nullopt},
        {"an edit over its start", [](const QString &t) { return replaced(t, QStringLiteral("until ca"), QStringLiteral("until a ba")); },
         {}, {}, std::nullopt},
        {"an insert inside it", [](const QString &t) { return inserted(t, kSecondCat + 1, QStringLiteral("-")); }, {}, {},
         std::nullopt},
        {"a replace of a phrase holding it", {}, QStringLiteral("cat ran"), QStringLiteral("dog ran"), std::nullopt},
        {"a replace of the word everywhere", {}, kCat, QStringLiteral("dog"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Anchored anchored = anchoredOn(kTwoCats, kSecondCat);
        if (c.edit) {
            db->updateVersionContent(c.edit(kTwoCats), anchored.version);
        } else {
            const auto result = db->replaceProjectText(c.query, c.replacement, true, {anchored.version});
            ASSERT_EQ(result.versionsChanged, 1);
        }
        EXPECT_EQ(anchorStart(anchored.comment), c.expected);
        if (c.expected) {
            EXPECT_EQ(content(anchored.version).mid(*c.expected, 3), kCat);
        }
    }
}

// A change too costly to follow, or offsets that do not hold the anchor's
// text (a file written otherwise), leave the nearest occurrence to where the
// change moved the passage.
TEST_F(CommentAnchorTest, AMoveThatCannotBeFollowedTakesTheNearestOccurrence)
{
    const QString after = replaced(kTwoCats, QStringLiteral("cat ran"), QStringLiteral("dog ran"));
    EXPECT_EQ(detail::reanchoredStart(kTwoCats, after, std::nullopt, kCat, kSecondCat, kSecondCat + 3), 4);
    EXPECT_EQ(detail::reanchoredStart(kTwoCats, after, text_edits::between(kTwoCats, after), kCat, kSecondCat,
                                      kSecondCat + 3),
              std::nullopt);
    // Offsets one off: the occurrence nearest to them.
    EXPECT_EQ(detail::reanchoredStart(kTwoCats, kTwoCats + QStringLiteral("!"), text_edits::between(kTwoCats, kTwoCats + QStringLiteral("!")),
                                      kCat, kSecondCat + 1, kSecondCat + 4),
              kSecondCat);
}

// A save that tells where its change was (the editor's record) moves the
// anchor by it, even where comparing the texts would take another "cat" for
// the changed one; a record that does not lead from the stored text to the
// new one is set aside for the comparison.
TEST_F(CommentAnchorTest, ASaveWithItsEditsMovesTheAnchorByThem)
{
    // "cat " typed right before the anchored word: compared, the new words
    // read as written after it.
    const QString typed = inserted(kTwoCats, kSecondCat, QStringLiteral("cat "));
    ASSERT_EQ(text_edits::between(kTwoCats, typed), (std::vector<TextEdit>{{110, 110, 110, 114}}));
    struct Case
    {
        const char *name;
        std::optional<std::vector<TextEdit>> edits;
        std::optional<qint64> expected;
    };
    const std::vector<Case> cases = {
        {"the editor's record", std::vector<TextEdit>{{kSecondCat, kSecondCat, kSecondCat, kSecondCat + 4}},
         kSecondCat + 4},
        {"no record", std::nullopt, kSecondCat},
        {"a record of another change", std::vector<TextEdit>{{0, 0, 0, 4}}, kSecondCat},
        {"a record of no change", std::vector<TextEdit>{}, kSecondCat},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Anchored anchored = anchoredOn(kTwoCats, kSecondCat);
        DraftWrite write;
        write.nodeId = db->getVersion(anchored.version)->nodeId;
        write.versionId = anchored.version;
        write.content = typed;
        write.title = QStringLiteral("Scene");
        write.contentEdits = c.edits;
        db->saveDraft(write);
        EXPECT_EQ(anchorStart(anchored.comment), c.expected);
    }
}

// Single edits added one after another to a record lead from the first text
// to the last, and keep the places of what they did not touch.
TEST(TextEditsTest, EditsAddedOneByOneLeadFromTheFirstTextToTheLast)
{
    std::mt19937 random(7);
    const auto below = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    for (int run = 0; run < 200; ++run) {
        const QString first = QStringLiteral("abcdefghijklmnopqrstuvwxyz").left(5 + below(20));
        QString text = first;
        // Where each letter of the first text is now, while untouched.
        std::vector<std::optional<qsizetype>> places(size_t(first.size()));
        for (qsizetype i = 0; i < first.size(); ++i)
            places[size_t(i)] = i;
        std::vector<TextEdit> record;
        for (int n = 1 + below(8); n > 0; --n) {
            const qsizetype a = below(int(text.size()) + 1);
            const qsizetype b = std::min(text.size(), a + below(4));
            const QString written = QString(below(3), u'#');
            for (auto &place : places) {
                if (place && *place >= b)
                    *place += written.size() - (b - a);
                else if (place && *place >= a)
                    place.reset();
            }
            text.replace(a, b - a, written);
            text_edits::append(record, {a, b, a, a + written.size()});
        }
        SCOPED_TRACE(first.toStdString() + " -> " + text.toStdString());
        ASSERT_TRUE(text_edits::fit(record, first, text));
        EXPECT_EQ(rebuilt(first, text, record), text);
        for (qsizetype i = 0; i < first.size(); ++i) {
            // A letter kept in place by every edit keeps it in the record;
            // one an edit took is inside an edit of the record.
            const auto mapped = text_edits::mappedStart(record, i, i + 1);
            if (places[size_t(i)])
                EXPECT_EQ(mapped, places[size_t(i)]) << i;
            else
                EXPECT_EQ(mapped, std::nullopt) << i;
        }
    }
    // A record that leaves a stretch reading otherwise does not fit.
    EXPECT_FALSE(text_edits::fit({{0, 1, 0, 1}}, u"abc", u"xbd"));
    EXPECT_FALSE(text_edits::fit({}, u"abc", u"abd"));
    EXPECT_TRUE(text_edits::fit({{2, 3, 2, 3}}, u"abc", u"abd"));
}

// What the comparison reports rebuilds the new text from the old, line by
// line, word by word and character by character; past its budget it gives
// up rather than take long.
TEST(TextEditsTest, TheEditsRebuildTheNewTextAndACostlyComparisonGivesUp)
{
    struct Case
    {
        QString before, after;
        std::vector<TextEdit> expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("same"), QStringLiteral("same"), {}},
        {QStringLiteral(""), QStringLiteral("new"), {{0, 0, 0, 3}}},
        {QStringLiteral("one two three"), QStringLiteral("one 2 three"), {{4, 7, 4, 5}}},
        // Two edits far apart in one line, and a line changed among others.
        {QStringLiteral("alpha beta gamma delta"), QStringLiteral("alphas beta gamma Delta"), {{5, 5, 5, 6}, {17, 18, 18, 19}}},
        {QStringLiteral("a\nb\nc\nd\n"), QStringLiteral("a\nB\nc\nd\ne\n"), {{2, 3, 2, 3}, {8, 8, 8, 10}}},
    };
    for (const Case &c : cases) {
        const auto edits = text_edits::between(c.before, c.after);
        ASSERT_TRUE(edits.has_value()) << c.before.toStdString();
        EXPECT_EQ(*edits, c.expected) << c.before.toStdString();
        EXPECT_EQ(rebuilt(c.before, c.after, *edits), c.after);
    }

    // Every line changed: following them costs more than a small budget.
    QString many;
    QString changed;
    for (int i = 0; i < 400; ++i) {
        many += QStringLiteral("line %1\n").arg(i);
        changed += QStringLiteral("row %1\n").arg(i);
    }
    EXPECT_FALSE(text_edits::between(many, changed, 1000).has_value());
    const auto whole = text_edits::between(many, changed);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(rebuilt(many, changed, *whole), changed);
}

// Random saves of random edits (insertions, deletions and replacements
// before, after, across and inside the anchored word, several per save) and
// project-wide replaces. The test follows the anchored word by its own
// marker, the anchor's offsets as the edits move them. The words written
// hold none of the letters of "cat", so the only "cat" besides the anchored
// one is the first of the text.
//
// A replace tells the store where its changes are: the anchor must be exactly
// where the marker is, or none when its word was touched. A save of the whole
// text is compared with the text before: the anchor must never be anywhere
// but on the marked word, and must be there whenever no edit of the save
// touched the word or deleted a letter of a "cat" (a comparison of the two
// texts cannot tell which of two alike passages was deleted, and loses the
// anchor then rather than guess).
TEST_F(CommentAnchorTest, RandomEditsNeverMoveAnAnchorToOtherWords)
{
    std::mt19937 random(20261217);
    const auto below = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    const QStringList vocabulary = {
        QStringLiteral("dog"),  QStringLiteral("sun"),  QStringLiteral("wind"), QStringLiteral("ox"),
        QStringLiteral("elm"),  QStringLiteral("pier"), QStringLiteral("rope"), QStringLiteral("fog"),
        QStringLiteral("hill"), QStringLiteral("rye"),  QStringLiteral("mole"), QStringLiteral("fern"),
        QStringLiteral("bird"), QStringLiteral("lime"), QStringLiteral("moon"), QStringLiteral("owl"),
        QStringLiteral("пирс"), QStringLiteral("мыло"),
    };
    const QStringList separators = {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(", "),
                                    QStringLiteral(". "), QStringLiteral("\n"), QStringLiteral("\n\n")};
    const auto words = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += vocabulary[below(int(vocabulary.size()))] + separators[below(int(separators.size()))];
        return text;
    };
    const auto holdsCatLetters = [](QStringView text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c == u'c' || c == u'a' || c == u't'; });
    };

    // Edits this close to the word may make a comparison of the texts take
    // words written on one side of it for words deleted on the other.
    constexpr qsizetype kNear = 8;
    int strictChecks = 0;
    int keptThroughEdits = 0;
    int keptThroughNearEdits = 0;
    int lostThroughNearEdits = 0;
    int lostWhenTouched = 0;
    for (int sequence = 0; sequence < 300; ++sequence) {
        QString text = words(3 + below(8)) + kCat + u' ' + words(3 + below(20));
        const qint64 start = text.size();
        text += kCat + u' ' + words(2 + below(12));
        std::optional<qint64> marker = start; // where the anchored word is, while it is whole
        const Anchored anchored = anchoredOn(text, start);

        for (int save = 0; save < 6; ++save) {
            SCOPED_TRACE(::testing::Message() << "sequence " << sequence << " save " << save);
            const QString before = text;
            bool near = false;
            bool touched = false;
            // One edit of [a, b) into `written`, moving the marker along.
            const auto edit = [&](qsizetype a, qsizetype b, const QString &written) {
                if (holdsCatLetters(QStringView(text).sliced(a, b - a)))
                    near = true;
                if (marker) {
                    if (b > *marker - kNear && a < *marker + 3 + kNear)
                        near = true;
                    if (b <= *marker) {
                        *marker += written.size() - (b - a);
                    } else if (a < *marker + 3) {
                        marker.reset();
                        touched = true;
                    }
                }
                text.replace(a, b - a, written);
            };
            const bool replace = below(5) == 0;
            if (replace) {
                const QString query = text.mid(below(int(text.size())), 1 + below(6));
                const QString replacement = words(below(3));
                std::vector<qsizetype> starts;
                for (qsizetype at = text.indexOf(query); at >= 0; at = text.indexOf(query, at + query.size()))
                    starts.push_back(at);
                for (auto at = starts.rbegin(); at != starts.rend(); ++at)
                    edit(*at, *at + query.size(), replacement);
                db->replaceProjectText(query, replacement, true, {anchored.version});
            } else {
                for (int n = 1 + below(4); n > 0; --n) {
                    const qsizetype size = text.size();
                    const qsizetype a =
                        std::clamp<qsizetype>(marker && below(2) == 0 ? *marker - 8 + below(20) : below(int(size) + 1),
                                              0, size);
                    const qsizetype b = std::min(size, a + (below(3) == 0 ? 0 : 1 + below(12)));
                    edit(a, b, b > a && below(3) == 0 ? QString() : words(1 + below(3)));
                }
                db->updateVersionContent(text, anchored.version);
                const auto edits = text_edits::between(before, text);
                ASSERT_TRUE(edits.has_value());
                ASSERT_EQ(rebuilt(before, text, *edits), text);
            }
            ASSERT_EQ(content(anchored.version), text);

            const std::optional<qint64> actual = anchorStart(anchored.comment);
            if (replace || !near) {
                ++strictChecks;
                EXPECT_EQ(actual, marker) << "before: " << before.toStdString() << "\nafter: " << text.toStdString();
                if (marker && before != text)
                    ++keptThroughEdits;
            } else {
                EXPECT_TRUE(!actual || actual == marker) << "before: " << before.toStdString() << "\nafter: "
                                                         << text.toStdString() << "\nanchor " << actual.value_or(-1)
                                                         << ", marker " << marker.value_or(-1);
                if (marker)
                    ++(actual ? keptThroughNearEdits : lostThroughNearEdits);
            }
            if (touched && !actual)
                ++lostWhenTouched;
            // A comment that lost its anchor, rightly or by caution, has none from then on.
            if (!actual)
                marker.reset();
        }
    }
    // Every outcome occurs often; edits close to the word seldom lose it.
    EXPECT_GT(strictChecks, 600);
    EXPECT_GT(keptThroughEdits, 250);
    EXPECT_GT(lostWhenTouched, 100);
    EXPECT_GT(keptThroughNearEdits, 10 * lostThroughNearEdits);
}

} // namespace
