// Reading records from rows: types, enumeration names, flags and JSON maps.
#include "data/store/sql_row.h"
#include "data/util/errors.h"
#include "data/records/records.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

// Builds a complete node row in which only the type and the three flags vary; std::monostate
// stands for SQL NULL. The flags are integers rather than bools so that a test can store values
// such as 2 or -1. Tests that need a bad row start from this one and overwrite a single column.
SqlRow nodeRow(const QString &type, qint64 inExport, qint64 withTitle, qint64 newPage)
{
    return SqlRow{{QStringLiteral("id"), qint64(7)},
                  {QStringLiteral("node_uuid"), QStringLiteral("u-7")},
                  {QStringLiteral("parent_id"), std::monostate{}},
                  {QStringLiteral("node_type"), type},
                  {QStringLiteral("title"), QStringLiteral("Seven")},
                  {QStringLiteral("summary"), std::monostate{}},
                  {QStringLiteral("position"), qint64(2)},
                  {QStringLiteral("include_in_export"), inExport},
                  {QStringLiteral("include_title_in_export"), withTitle},
                  {QStringLiteral("start_on_new_page"), newPage},
                  {QStringLiteral("status"), QStringLiteral("needsRevision")},
                  {QStringLiteral("created_at"), qint64(1000)},
                  {QStringLiteral("updated_at"), qint64(2000)},
                  {QStringLiteral("trashed_at"), std::monostate{}},
                  {QStringLiteral("target_word_count"), qint64(5000)}};
}

} // namespace

// The type can overrule the stored flags: folder and note rows holding 1, 1, 1 still read as false
// three times, while chapter and scene rows follow their columns.
TEST(Records, NodeExportFlagsFollowTheTypeAndTheValueOne)
{
    // a, b and c are the stored values of include_in_export, include_title_in_export and
    // start_on_new_page; ea, eb and ec are the expected results in the same order.
    struct Case { const char *type; qint64 a, b, c; bool ea, eb, ec; };
    const Case cases[] = {
        {"chapter", 1, 0, 1, true, false, true},
        {"folder", 1, 1, 1, false, false, false},
        {"note", 1, 1, 1, false, false, false},
        {"scene", 2, 1, -1, false, true, false}, // only 1 is true
    };
    for (const Case &c : cases) {
        const BookNode node = BookNode::fromMap(nodeRow(QString::fromLatin1(c.type), c.a, c.b, c.c));
        EXPECT_EQ(node.includeInExport, c.ea) << c.type;
        EXPECT_EQ(node.includeTitleInExport, c.eb) << c.type;
        EXPECT_EQ(node.startOnNewPage, c.ec) << c.type;
    }
    // The remaining columns are checked once, on a plain chapter, because they don't depend on the
    // flags; the NULL parent_id has to come back as an empty optional, not as 0.
    const BookNode node = BookNode::fromMap(nodeRow(QStringLiteral("chapter"), 1, 1, 1));
    EXPECT_EQ(node.id, 7);
    EXPECT_EQ(node.parentId, std::nullopt);
    EXPECT_EQ(node.status, BookNodeStatus::needsRevision);
    EXPECT_EQ(node.targetWordCount, 5000);
    EXPECT_EQ(node.createdAt, 1000);
}

// Each row is valid except for one column, so the exception can only come from that column.
TEST(Records, UnknownNamesAndMissingValuesFailTheRead)
{
    EXPECT_THROW(BookNode::fromMap(nodeRow(QStringLiteral("Chapter"), 1, 1, 1)), ArgumentError); // case-sensitive
    SqlRow badStatus = nodeRow(QStringLiteral("chapter"), 1, 1, 1);
    badStatus.set(QStringLiteral("status"), QStringLiteral("unknown"));
    EXPECT_THROW(BookNode::fromMap(badStatus), ArgumentError);
    SqlRow missingTitle = nodeRow(QStringLiteral("chapter"), 1, 1, 1);
    // NULL is refused for the title, though the same row's NULL parent_id, summary and trashed_at
    // are accepted.
    missingTitle.set(QStringLiteral("title"), std::monostate{});
    EXPECT_THROW(BookNode::fromMap(missingTitle), ArgumentError);
    // Text is not converted to a number, even when it spells one: "7" is refused where the integer
    // 7 is read.
    SqlRow textId = nodeRow(QStringLiteral("chapter"), 1, 1, 1);
    textId.set(QStringLiteral("id"), QStringLiteral("7"));
    EXPECT_THROW(BookNode::fromMap(textId), ArgumentError);
}

// An unknown mood is tolerated, but an unknown status fails the whole read. The one row is changed
// step by step, so each check also sees the changes made before it.
TEST(Records, WritingMoodFallsBackToNeutral)
{
    SqlRow row{{QStringLiteral("project_uuid"), QStringLiteral("p")},
               {QStringLiteral("title"), QStringLiteral("Book")},
               {QStringLiteral("language_code"), QStringLiteral("en")},
               {QStringLiteral("writing_mood"), QStringLiteral("cyberpunk")},
               {QStringLiteral("status"), QStringLiteral("finalReview")},
               {QStringLiteral("created_at"), qint64(1)},
               {QStringLiteral("updated_at"), qint64(2)}};
    ProjectMetadata metadata = ProjectMetadata::fromMap(row);
    EXPECT_EQ(metadata.writingMood, WritingMood::neutral);
    EXPECT_EQ(metadata.status, BookProjectStatus::finalReview);
    EXPECT_EQ(metadata.archivedAt, std::nullopt);

    // A known name must still get through, which shows that neutral is a fallback and not a
    // constant answer.
    row.set(QStringLiteral("writing_mood"), QStringLiteral("horror"));
    EXPECT_EQ(ProjectMetadata::fromMap(row).writingMood, WritingMood::horror);
    row.set(QStringLiteral("writing_mood"), std::monostate{});
    EXPECT_EQ(ProjectMetadata::fromMap(row).writingMood, WritingMood::neutral);
    // The mood is still NULL here, which the check above read without an exception, so the throw
    // comes from the status alone.
    row.set(QStringLiteral("status"), QStringLiteral("shelved"));
    EXPECT_THROW(ProjectMetadata::fromMap(row), ArgumentError);
}

// The version's locked column holds 2 and must read as false, the same strict rule as for the node
// flags, while is_current holds 1 and reads as true.
TEST(Records, VersionAndCommentFlags)
{
    const SqlRow version{{QStringLiteral("id"), qint64(1)}, {QStringLiteral("node_id"), qint64(2)},
                         {QStringLiteral("label"), QStringLiteral("Draft 1")}, {QStringLiteral("content"), QStringLiteral("Text")},
                         {QStringLiteral("change_note"), std::monostate{}}, {QStringLiteral("source"), QStringLiteral("import")},
                         {QStringLiteral("word_count"), qint64(1)}, {QStringLiteral("character_count"), qint64(4)},
                         {QStringLiteral("is_current"), qint64(1)}, {QStringLiteral("locked"), qint64(2)},
                         {QStringLiteral("created_at"), qint64(0)}, {QStringLiteral("updated_at"), qint64(0)}};
    const NodeVersion read = NodeVersion::fromMap(version);
    EXPECT_TRUE(read.isCurrent);
    EXPECT_FALSE(read.locked);
    EXPECT_EQ(read.source, VersionSource::import);

    const SqlRow comment{{QStringLiteral("id"), qint64(1)}, {QStringLiteral("version_id"), qint64(1)},
                         {QStringLiteral("body"), QStringLiteral("Why?")}, {QStringLiteral("anchor_text"), QStringLiteral("passage")},
                         {QStringLiteral("anchor_start"), std::monostate{}}, {QStringLiteral("anchor_end"), std::monostate{}},
                         {QStringLiteral("resolved"), qint64(0)},
                         {QStringLiteral("created_at"), qint64(0)}, {QStringLiteral("updated_at"), qint64(0)}};
    const VersionComment readComment = VersionComment::fromMap(comment);
    EXPECT_TRUE(readComment.isAnchored()); // anchored even though the passage was not found
    EXPECT_EQ(readComment.anchorStart, std::nullopt);
    EXPECT_FALSE(readComment.resolved);
}

// Only entries whose value is a non-empty string survive: of role, age, nick and alias in the
// first case, just role is kept. Input that is not a JSON object gives an empty map instead of an
// exception.
TEST(Records, StringMapFromJson)
{
    // An absent json stands apart from an empty string, and both are expected to give an empty
    // map.
    struct Case { std::optional<QString> json; StringMap expected; };
    const Case cases[] = {
        {QStringLiteral(R"({"role":"hero","age":42,"nick":"","alias":null})"), {{QStringLiteral("role"), QStringLiteral("hero")}}},
        {QStringLiteral(R"({"z":"last","a":"first"})"), {{QStringLiteral("z"), QStringLiteral("last")}, {QStringLiteral("a"), QStringLiteral("first")}}},
        {QStringLiteral(R"(["a","b"])"), {}},
        {QString(), {}},
        {std::nullopt, {}},
        {QStringLiteral("not json"), {}},
        {QStringLiteral(R"({"nested":{"a":"b"},"list":["x"],"flag":true})"), {}},
        {QStringLiteral(R"({"имя":"Анна"})"), {{QStringLiteral("имя"), QStringLiteral("Анна")}}},
    };
    // The input is printed on failure to tell the cases apart; value_or is needed because one case
    // has no string at all.
    for (const Case &c : cases)
        EXPECT_EQ(stringMapFromJson(c.json), c.expected) << c.json.value_or(QStringLiteral("<none>")).toStdString();
}

// The accepted range includes its limit: 8'640'000'000'000'000 passes unchanged, and one more
// throws, as does the negative value one past the same distance below zero.
TEST(Records, DatesFromEpoch)
{
    EXPECT_EQ(dateFromEpoch(std::nullopt), std::nullopt);
    // Zero is a real time, the epoch itself, and must not be taken for a missing value.
    EXPECT_EQ(dateFromEpoch(qint64(0)), qint64(0));
    // Converting back to UTC keeps the check independent of the time zone of the machine that runs
    // it.
    EXPECT_EQ(localDateTime(0).toUTC(), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(dateFromEpoch(qint64(8'640'000'000'000'000LL)), qint64(8'640'000'000'000'000LL));
    EXPECT_THROW(dateFromEpoch(qint64(8'640'000'000'000'001LL)), ArgumentError);
    EXPECT_THROW(dateFromEpoch(qint64(-8'640'000'000'000'001LL)), ArgumentError);
}

TEST(Records, EnumerationNamesRoundTrip)
{
    // Casting the index to the type relies on the enumerators running from 0 without gaps up to
    // enumCount.
    for (size_t i = 0; i < enumCount<BookNodeType>(); ++i) {
        const auto type = BookNodeType(i);
        EXPECT_EQ(enumFromName<BookNodeType>(enumName(type)), type);
    }
    // The round trip alone would also pass with names that are wrong but consistent, so some are
    // spelled out; these are the strings that rows store.
    EXPECT_EQ(enumName(BookNodeType::authorNote), QStringLiteral("authorNote"));
    EXPECT_EQ(enumName(BookProjectStatus::finalReview), QStringLiteral("finalReview"));
    // The lookup answers an unknown name with an empty optional and does not throw; the exceptions
    // seen earlier belong to the fromMap reads.
    EXPECT_EQ(enumFromName<VersionSource>(u"AI"), std::nullopt);
}
