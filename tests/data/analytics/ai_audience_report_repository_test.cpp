/*
 * Checks that audience reports survive a round trip through the ai_audience_reports table, come
 * back newest first, tolerate damaged rows and notice when their text has changed. The fixture
 * builds a book with one chapter; its save() takes a source from that book, pairs it with a fixed
 * analysis result and stores both through the repository. The tests compare the returned report
 * with list(), or alter a stored row by SQL or in a copied map to see how fromMap() and list()
 * react. Time is read from book.now, which stands still until a test advances it, so tests about
 * order must do that between saves.
 */
#include "analytics/analytics_test_book.h"

#include "data/analytics/ai_audience_report_repository.h"
#include "data/store/sql_helpers.h"
#include "support/expect_error.h"

#include <SQLiteCpp/Database.h>
#include <gmock/gmock.h>

using namespace zembra;
using zembra::testing::AnalyticsTestBook;
using zembra::testing::expectError;

namespace {

// Builds an equal value on each call, so a test can compare what was read back with a second call
// instead of keeping the first. The nested dimension and strength make that comparison cover
// lists, numbers and an enum value as well as plain strings.
AiAudienceReportData reportData()
{
    AiAudienceReportData data;
    data.summary = QStringLiteral("Summary");
    data.dimensions = {AiAnalysisDimension{QStringLiteral("Clarity"), 70, QStringLiteral("Clear")}};
    data.strengths = {AudienceInsight{QStringLiteral("Hook"), QStringLiteral("Strong"), AudienceConfidence::high, 1,
                                      QStringLiteral("Night.")}};
    data.positioning = QStringLiteral("Upmarket");
    return data;
}

class AiAudienceReportRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four words, the figure that sourceWordCount is checked against.
        chapter = book.section(QStringLiteral("Chapter"), QStringLiteral("Once upon a time."));
        // The surrounding spaces let a test see that the name is trimmed before it is stored.
        settings.model = QStringLiteral(" gpt-test ");
        settings.reasoningEffort = AiReasoningEffort::high;
    }

    AiAudienceReport save(AiAnalysisKind kind = AiAnalysisKind::basicReview,
                          std::optional<qint64> scope = std::nullopt)
    {
        // The source is taken at the moment of saving, so a later edit of the book can make the
        // report stale. Without a scope it covers the whole book.
        const AiAudienceSource source = AiAudienceAnalysisService::prepareSource(*book.db, scope);
        // Input, output and total tokens, in that order.
        AiAudienceAnalysisResult result{reportData(), 100, 20, 120};
        return repository.save(kind, AudienceDocumentKind::fiction, QStringLiteral(" Teens "),
                               QStringLiteral(" Russian "), result, settings, source);
    }

    // Writes a column of a stored row directly, as an older program or a
    // damaged file may have left it.
    void setColumn(qint64 id, const char *assignment, const SqlValue &value)
    {
        // The assignment is spliced into the query as text and must hold exactly one placeholder,
        // as in "report_json = ?", because the id is bound as the second parameter.
        const std::string query = std::string("UPDATE ai_audience_reports SET ") + assignment + " WHERE id = ?";
        SQLite::Statement statement(book.db->database(), query);
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                // std::monostate stands for SQL NULL, and SQLiteCpp binds NULL when bind() gets an
                // index alone.
                if constexpr (std::is_same_v<T, std::monostate>)
                    statement.bind(1);
                else
                    sql::bindValue(statement, 1, v);
            },
            value);
        // qint64 is long long, while int64_t is plain long on some platforms; the cast keeps the
        // choice of bind() overload unambiguous there.
        statement.bind(2, static_cast<int64_t>(id));
        statement.exec();
    }

    // Must stay declared before the repository, which is built from *book.db: members are
    // initialised in this order and destroyed in reverse, so the database outlives the repository.
    AnalyticsTestBook book;
    AiAudienceReportRepository repository{*book.db};
    AiSettings settings;
    qint64 chapter = 0;
};

} // namespace

TEST_F(AiAudienceReportRepositoryTest, SaveStoresTheRowAndAnswersWhatListShows)
{
    const AiAudienceReport saved = save(AiAnalysisKind::engagement, chapter);
    EXPECT_EQ(saved.scopeNodeId, chapter);
    EXPECT_EQ(saved.scopeTitle, QStringLiteral("Chapter"));
    EXPECT_EQ(saved.analysisKind, AiAnalysisKind::engagement);
    EXPECT_EQ(saved.documentKind, AudienceDocumentKind::fiction);
    EXPECT_EQ(saved.intendedAudience, QStringLiteral("Teens"));
    EXPECT_EQ(saved.market, QStringLiteral("Russian"));
    EXPECT_EQ(saved.model, QStringLiteral("gpt-test"));
    EXPECT_EQ(saved.reasoningEffort, AiReasoningEffort::high);
    EXPECT_EQ(saved.sourceWordCount, 4);
    EXPECT_FALSE(saved.sourceTruncated);
    EXPECT_EQ(saved.report, reportData());
    EXPECT_EQ(saved.inputTokens, 100);
    EXPECT_EQ(saved.totalTokens, 120);
    EXPECT_EQ(saved.createdAt, book.now);
    // What save() returns must equal what list() reads back, so a caller can show the new report
    // without reading the table again.
    EXPECT_EQ(repository.list(), std::vector<AiAudienceReport>{saved});
    // Looks at the raw columns to pin the stored spelling: the kind and the effort are kept as
    // words, the market without its spaces. Existing project files hold these words, and a kind
    // that is not recognised fails to load.
    EXPECT_EQ(sql::queryInt(book.db->database(), "SELECT count(*) FROM ai_audience_reports WHERE analysis_kind = "
                                                 "'engagement' AND reasoning_effort = 'high' AND market = 'Russian'"),
              1);
}

TEST_F(AiAudienceReportRepositoryTest, ListsNewestFirstAndLaterIdsFirstWithinAMillisecond)
{
    // The clock stands still between these two saves, so both have the same createdAt and only the
    // id can order them.
    const AiAudienceReport first = save();
    const AiAudienceReport second = save();
    ++book.now;
    const AiAudienceReport third = save();
    const std::vector<AiAudienceReport> reports = repository.list();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].id, third.id);
    EXPECT_EQ(reports[1].id, second.id);
    EXPECT_EQ(reports[2].id, first.id);

    repository.deleteReport(second.id);
    // No report has this id; deleting it must neither throw nor remove another row.
    repository.deleteReport(9999);
    EXPECT_EQ(repository.list().size(), 2u);
}

TEST_F(AiAudienceReportRepositoryTest, NullableColumnsReadBackAsAbsent)
{
    // This value is stored as NULL rather than as a word, and NULL must read back as modelDefault.
    settings.reasoningEffort = AiReasoningEffort::modelDefault;
    const AiAudienceSource source = AiAudienceAnalysisService::prepareSource(*book.db);
    // The empty braces leave the three token counts absent. They have to be stored as NULL, since
    // a 0 would claim that no tokens were used.
    const AiAudienceReport saved = repository.save(AiAnalysisKind::audience, AudienceDocumentKind::article, QString(),
                                                   QString(), AiAudienceAnalysisResult{reportData(), {}, {}, {}},
                                                   settings, source);
    EXPECT_EQ(saved.reasoningEffort, AiReasoningEffort::modelDefault);
    EXPECT_EQ(saved.inputTokens, std::nullopt);
    EXPECT_EQ(saved.outputTokens, std::nullopt);
    EXPECT_EQ(saved.totalTokens, std::nullopt);
    EXPECT_EQ(saved.scopeNodeId, std::nullopt);
    EXPECT_EQ(sql::queryInt(book.db->database(),
                            "SELECT count(*) FROM ai_audience_reports WHERE reasoning_effort IS NULL AND "
                            "input_tokens IS NULL AND output_tokens IS NULL AND total_tokens IS NULL "
                            "AND scope_node_id IS NULL"),
              1);
}

TEST_F(AiAudienceReportRepositoryTest, ReadingRowsFromMap)
{
    const AiAudienceReport saved = save();
    // An intact row. Each case below changes one column in a fresh copy of it, so a failure has a
    // single cause.
    SqlRow row = *book.db->getAudienceReportRow(saved.id);

    // A row from before the kinds existed is an audience report.
    SqlRow old = row;
    // save() stored basicReview, so an answer of audience can only come from the NULL set here.
    old.set(QStringLiteral("analysis_kind"), std::monostate());
    EXPECT_EQ(AiAudienceReport::fromMap(old).analysisKind, AiAnalysisKind::audience);

    struct Case
    {
        const char *name;
        const char *column;
        SqlValue value;
        std::optional<QString> formatMessage; // none: any ArgumentError
    };
    const std::vector<Case> cases{
        {"report is an array", "report_json", QStringLiteral("[1]"),
         QStringLiteral("The stored audience report is invalid.")},
        {"report breaks the reader", "report_json", QStringLiteral(R"({"summary":""})"),
         QStringLiteral("The audience report field \"summary\" is invalid.")},
        {"report is not JSON", "report_json", QStringLiteral("{oops"), std::nullopt},
        {"unknown kind", "analysis_kind", QStringLiteral("horoscope"), std::nullopt},
        {"unknown document kind", "document_kind", QStringLiteral("poem"), std::nullopt},
        {"title of another type", "scope_title", qint64(5), std::nullopt},
        {"missing model", "model", std::monostate(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SqlRow damaged = row;
        damaged.set(QString::fromLatin1(c.column), c.value);
        // There are three outcomes. A given message pins both the type and the text of the error;
        // a broken report_json without one must still be a FormatError; any other column must give
        // an ArgumentError. So "{oops" takes the second branch and the kind "horoscope" the third.
        if (c.formatMessage) {
            expectError<FormatError>([&] { AiAudienceReport::fromMap(damaged); }, *c.formatMessage);
        } else if (QLatin1String(c.column) == QLatin1String("report_json")) {
            EXPECT_THROW(AiAudienceReport::fromMap(damaged), FormatError);
        } else {
            EXPECT_THROW(AiAudienceReport::fromMap(damaged), ArgumentError);
        }
    }
}

TEST_F(AiAudienceReportRepositoryTest, ADamagedReportDoesNotHideTheOthers)
{
    const AiAudienceReport good = save();
    ++book.now;
    const AiAudienceReport damaged = save();
    ++book.now;
    const AiAudienceReport unknownKind = save();
    // Two kinds of damage: a report that does not parse, and a readable word that names no known
    // document kind.
    setColumn(damaged.id, "report_json = ?", QStringLiteral("not json"));
    setColumn(unknownKind.id, "document_kind = ?", QStringLiteral("poem"));

    std::vector<AiAudienceReportReadFailure> failures;
    const std::vector<AiAudienceReport> reports = repository.list(&failures);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, good.id);
    ASSERT_EQ(failures.size(), 2u);
    // Failures follow the order of the list, newest first, so unknownKind, saved a millisecond
    // later, precedes damaged.
    EXPECT_EQ(failures[0].id, unknownKind.id);
    EXPECT_EQ(failures[1].id, damaged.id);
    EXPECT_FALSE(failures[1].message.isEmpty());
    // Without a vector for the failures the unreadable rows are skipped just the same, not thrown
    // on.
    EXPECT_EQ(repository.list().size(), 1u);
}

TEST_F(AiAudienceReportRepositoryTest, StalenessFollowsTheScope)
{
    const qint64 second = book.section(QStringLiteral("Second"), QStringLiteral("More text."));
    const qint64 note = book.section(QStringLiteral("Note"), QStringLiteral("A note."), {.type = BookNodeType::note});
    const qint64 excluded = book.section(QStringLiteral("Out"), QStringLiteral("Out."), {.includeInExport = false});
    const AiAudienceReport whole = save();
    const AiAudienceReport onChapter = save(AiAnalysisKind::basicReview, chapter);
    const AiAudienceReport onSecond = save(AiAnalysisKind::basicReview, second);
    EXPECT_FALSE(repository.isStale(whole));
    EXPECT_FALSE(repository.isStale(onChapter));

    // Texts outside the scope change nothing.
    book.db->createVersion(QStringLiteral("Another note."), QStringLiteral("2"), note);
    book.db->createVersion(QStringLiteral("Still out."), QStringLiteral("2"), excluded);
    book.db->createVersion(QStringLiteral("Changed."), QStringLiteral("2"), second);
    // Only the text of the second section matters here: it lies outside the chapter's scope but
    // inside the whole book's.
    EXPECT_FALSE(repository.isStale(onChapter));
    EXPECT_TRUE(repository.isStale(whole));
    EXPECT_TRUE(repository.isStale(onSecond));

    // A chapter emptied of its text, and a scope moved to the trash.
    const AiAudienceReport again = save(AiAnalysisKind::basicReview, chapter);
    // The new version becomes the current one and leaves the scope without readable text;
    // isStale() must answer true here rather than fail.
    book.db->createVersion(QStringLiteral("   "), QStringLiteral("3"), chapter);
    EXPECT_TRUE(repository.isStale(again));
    // A new report is needed, because onSecond is already stale from the edit above and would show
    // nothing about the trash.
    const AiAudienceReport secondAgain = save(AiAnalysisKind::basicReview, second);
    book.db->trashNode(second);
    EXPECT_TRUE(repository.isStale(secondAgain));
}

TEST_F(AiAudienceReportRepositoryTest, ADeletedScopeLeavesAWholeBookReportWithItsTitle)
{
    const qint64 second = book.section(QStringLiteral("Second"), QStringLiteral("More text."));
    const AiAudienceReport onSecond = save(AiAnalysisKind::basicReview, second);
    book.db->trashNode(second);
    book.db->deleteNode(second);
    const std::vector<AiAudienceReport> reports = repository.list();
    ASSERT_EQ(reports.size(), 1u);
    // The id of the deleted node is cleared from the row, while the title stored with the report
    // stays to tell what it covered.
    EXPECT_EQ(reports[0].scopeNodeId, std::nullopt);
    EXPECT_EQ(reports[0].scopeTitle, QStringLiteral("Second"));
    // Without its scope id the row looks like a report on the whole book, but it must not pass for
    // a current one: it was made from "More text.", and the book now holds only the chapter.
    EXPECT_TRUE(repository.isStale(reports[0]));
    (void)onSecond;
}
