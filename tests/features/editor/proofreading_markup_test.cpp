// The whole-book check over real books: the built-in ones and a generated
// one. No finding may change the book's formatting, and applying every
// suggestion leaves every marker where it was.
#include "book_generator.h"

#include "data/checks/manuscript_validator.h"
#include "data/store/project_database.h"
#include "data/text/manuscript_formatting.h"
#include "data/text/manuscript_markup.h"
#include "features/editor/proofreading_commands.h"
#include "features/workspace/bundled_assets.h"

#include <gmock/gmock.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

using namespace zembra;

namespace {

const QStringList kBuiltInBooks = {
    QStringLiteral("assets/samples/gift_of_the_magi.zembra"),
    QStringLiteral("assets/samples/queen_of_spades.zembra"),
    QStringLiteral("assets/samples/zembra_user_guide_en.zembra"),
    QStringLiteral("assets/samples/zembra_user_guide_ru.zembra"),
};

std::unique_ptr<ProjectDatabase> openBuiltInBook(const QTemporaryDir &dir, const QString &asset)
{
    const QString path = dir.filePath(QFileInfo(asset).fileName());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(loadBundledAsset(asset)) < 0)
        return nullptr;
    file.close();
    return std::make_unique<ProjectDatabase>(path);
}

// The built-in books are proofread clean: the only places the rules would
// suggest a change are inside their markup. So that applying suggestions is
// tried at all, the guide's formatted passage gets typical slips right beside
// its callout, colour, highlight, alignment and table markup; each is a
// (written, slipped) pair, and applying every suggestion must give back the
// guide as written.
struct Slip
{
    QString written;
    QString slipped;
};

const std::map<QString, std::vector<Slip>> kGuideSlips = {
    {QStringLiteral("assets/samples/zembra_user_guide_en.zembra"),
     {{QStringLiteral("> Zembra keeps"), QStringLiteral("> Zembra Zembra keeps")},
      {QStringLiteral("you save. Before"), QStringLiteral("you save.Before")},
      {QStringLiteral("<!-- /zembra-color --> or"), QStringLiteral("<!-- /zembra-color -->  or")},
      {QStringLiteral("<!-- /zembra-background -->, and"), QStringLiteral("<!-- /zembra-background --> , and")},
      {QStringLiteral("<!-- zembra-align:center -->This paragraph"),
       QStringLiteral("<!-- zembra-align:center -->This this paragraph")},
      {QStringLiteral("<!-- zembra-align:right -->And this"), QStringLiteral("<!-- zembra-align:right -->And and this")},
      {QStringLiteral("| Save at once |"), QStringLiteral("| Save save at once |")}}},
    {QStringLiteral("assets/samples/zembra_user_guide_ru.zembra"),
     {{QStringLiteral("> Zembra хранит"), QStringLiteral("> Zembra Zembra хранит")},
      {QStringLiteral("версию. Перед"), QStringLiteral("версию.Перед")},
      {QStringLiteral("<!-- /zembra-color --> или"), QStringLiteral("<!-- /zembra-color -->  или")},
      {QStringLiteral("<!-- /zembra-background -->, а"), QStringLiteral("<!-- /zembra-background --> , а")},
      {QStringLiteral("<!-- zembra-align:center -->Этот абзац"),
       QStringLiteral("<!-- zembra-align:center -->Этот этот абзац")},
      {QStringLiteral("<!-- zembra-align:right -->А этот"), QStringLiteral("<!-- zembra-align:right -->А а этот")},
      {QStringLiteral("| Сохранить сразу |"), QStringLiteral("| Сохранить сохранить сразу |")}}},
};

// Writes the slips into the current versions that hold them; answers the
// texts as they were written, by version.
std::map<qint64, QString> addSlips(ProjectDatabase &db, const std::vector<Slip> &slips)
{
    std::map<qint64, QString> written;
    for (const Slip &slip : slips) {
        bool found = false;
        for (const BookNode &node : db.listNodes()) {
            const auto version = db.getCurrentVersion(node.id);
            if (!version || !version->content.contains(slip.written))
                continue;
            written.try_emplace(version->id, version->content);
            QString content = version->content;
            db.updateVersionContent(content.replace(slip.written, slip.slipped), version->id);
            found = true;
        }
        EXPECT_TRUE(found) << slip.written.toStdString();
    }
    return written;
}

QString runFormat(const ManuscriptTextRun &run)
{
    return QStringLiteral("%1%2%3%4|%5|%6|%7")
        .arg(int(run.bold))
        .arg(int(run.italic))
        .arg(int(run.code))
        .arg(int(run.strikethrough))
        .arg(run.link.value_or(QString()), run.color.value_or(QString()), run.background.value_or(QString()));
}

void appendRunFormats(const QList<ManuscriptTextRun> &runs, QStringList &out)
{
    QString previous;
    for (const ManuscriptTextRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        const QString format = runFormat(run);
        if (format != previous)
            out.append(format);
        previous = format;
    }
}

// What the parser makes of a text's formatting, without its words: each
// block's kind, level, nesting, alignment, image and table shape, and the
// sequence of formattings of its runs.
QStringList formattingOf(const QString &text)
{
    QStringList out;
    for (const ManuscriptBlock &block : ManuscriptFormatting::parse(text)) {
        out.append(QStringLiteral("block %1 %2 %3 %4 %5 %6")
                       .arg(int(block.type))
                       .arg(block.level)
                       .arg(block.indent)
                       .arg(block.imageId.value_or(-1))
                       .arg(block.alignment ? int(*block.alignment) : -1)
                       .arg(block.caption.value_or(QString())));
        appendRunFormats(block.runs, out);
        if (block.table) {
            out.append(QStringLiteral("table %1x%2").arg(block.table->rows.size()).arg(block.table->columnCount()));
            for (const auto &row : block.table->rows) {
                for (const ManuscriptTableCell &cell : row)
                    appendRunFormats(cell.runs, out);
            }
        }
    }
    return out;
}

// Checks every finding of the whole-book check against the parser: applying
// its first suggestion to its section alone must leave the section's
// formatting as it was, and no finding may begin or end inside markup.
// Answers how many suggestions were tried.
int expectNoFindingInMarkup(ProjectDatabase &db)
{
    const ManuscriptCheckReport report = ManuscriptValidator::check(db);
    QHash<qint64, QString> texts;
    QHash<qint64, QStringList> formatting;
    QHash<qint64, std::vector<TextSpan>> markup;
    int tried = 0;
    for (const ManuscriptIssue &issue : report.issues) {
        if (!issue.versionId || !issue.offset || !issue.length)
            continue;
        const qint64 versionId = *issue.versionId;
        if (!texts.contains(versionId)) {
            texts.insert(versionId, db.getVersion(versionId)->content);
            formatting.insert(versionId, formattingOf(texts[versionId]));
            markup.insert(versionId, ManuscriptMarkup::spans(texts[versionId]));
        }
        const QString &text = texts[versionId];
        const qsizetype start = *issue.offset;
        const qsizetype end = start + *issue.length;
        const std::string where = issue.ruleCode.value_or(QString()).toStdString() + " in \""
                                  + issue.nodeTitle.value_or(QString()).toStdString() + "\" at "
                                  + std::to_string(start) + ": \"" + text.mid(start, end - start).toStdString()
                                  + "\"";
        EXPECT_EQ(ManuscriptMarkup::spanAt(markup[versionId], start), nullptr) << where;
        EXPECT_EQ(ManuscriptMarkup::spanAt(markup[versionId], end - 1), nullptr) << where;
        if (issue.suggestions.isEmpty())
            continue;
        QString changed = text;
        changed.replace(start, end - start, issue.suggestions.front());
        EXPECT_EQ(formattingOf(changed).join(u'\n').toStdString(), formatting[versionId].join(u'\n').toStdString())
            << where;
        ++tried;
    }
    return tried;
}

// As shipped, and the guides again with slips beside their markup, each of
// which must be found with a suggestion.
TEST(ProofreadingMarkupTest, NoFindingInTheBuiltInBooksTouchesTheirMarkup)
{
    QTemporaryDir dir;
    for (const QString &asset : kBuiltInBooks) {
        SCOPED_TRACE(asset.toStdString());
        auto db = openBuiltInBook(dir, asset);
        ASSERT_TRUE(db);
        expectNoFindingInMarkup(*db);
        if (const auto slips = kGuideSlips.find(asset); slips != kGuideSlips.end()) {
            addSlips(*db, slips->second);
            EXPECT_GE(expectNoFindingInMarkup(*db), int(slips->second.size()));
        }
    }
}

// A tenth of the benchmarks' book by default; ZEMBRA_MARKUP_BOOK_WORDS sets
// the size (500000 for the whole book).
TEST(ProofreadingMarkupTest, NoFindingInAGeneratedBookTouchesItsMarkup)
{
    bench::BookOptions options;
    options.totalWords = qEnvironmentVariableIntValue("ZEMBRA_MARKUP_BOOK_WORDS");
    if (options.totalWords <= 0) {
        options.totalWords = 50'000;
        options.chapters = 8;
        options.scenesPerChapter = 5;
    }
    options.halfRussian = true;
    options.markupWithSlips = true;
    options.images = 3;
    options.imageBytes = 4096;
    bench::GeneratedProject project(options);
    EXPECT_GT(expectNoFindingInMarkup(*project.db), 0);
}

// A finding from an older check, or one written by hand, that lies over
// markup is refused and the text is left as it was.
TEST(ProofreadingMarkupTest, ASuggestionOverMarkupIsRefused)
{
    const QString text = QStringLiteral("> [!IMPORTANT]\n> Keep <!-- zembra-align:right -->it.\n\n&#32;Конец.");
    struct Case
    {
        const char *markup;
        qsizetype within;
        QString replacement;
    };
    for (const Case &c : {Case{"[!IMPORTANT]", 1, QStringLiteral("! ")}, Case{"zembra-align:right", 12, QStringLiteral(": ")},
                          Case{"> Keep", 0, QString()}, Case{"&#32;", 4, QStringLiteral("; ")}}) {
        SCOPED_TRACE(c.markup);
        ManuscriptIssue issue;
        issue.versionId = 3;
        issue.offset = text.indexOf(QLatin1String(c.markup)) + c.within;
        issue.length = 1;
        issue.matchedText = text.mid(*issue.offset, 1);
        issue.suggestions = {c.replacement};
        const ProofreadingApplyResult result = ProofreadingCommands::applySuggestion(text, 3, false, issue, c.replacement);
        EXPECT_EQ(result.status, ProofreadingApplyStatus::markup);
        EXPECT_FALSE(result.content);
    }
}

// The markers of a text: callout headers, comment markers, image references.
std::map<std::string, int> markersOf(const QString &text)
{
    static const QRegularExpression marker(
        QStringLiteral(R"(\[![A-Za-z]+\]|<!--\s*/?zembra-[^>]*-->|zembra-image:[0-9]+)"));
    std::map<std::string, int> out;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        ++out[it.next().captured().toStdString()];
    return out;
}

TEST(ProofreadingMarkupTest, ApplyingEverySuggestionToTheGuideKeepsItsMarkers)
{
    QTemporaryDir dir;
    for (const QString &asset : kBuiltInBooks.mid(2)) {
        SCOPED_TRACE(asset.toStdString());
        auto db = openBuiltInBook(dir, asset);
        ASSERT_TRUE(db);
        const std::vector<Slip> &slips = kGuideSlips.at(asset);
        const std::map<qint64, QString> written = addSlips(*db, slips);
        std::map<qint64, std::vector<ManuscriptIssue>> byVersion;
        for (const ManuscriptIssue &issue : ManuscriptValidator::check(*db).issues) {
            if (issue.canApplySuggestion() && issue.versionId)
                byVersion[*issue.versionId].push_back(issue);
        }
        ASSERT_FALSE(byVersion.empty());

        int applied = 0;
        for (auto &[versionId, issues] : byVersion) {
            const QString before = db->getVersion(versionId)->content;
            QString text = before;
            // Back to front, so that every span still stands where it was
            // found; a span overlapping one already applied is left.
            std::stable_sort(issues.begin(), issues.end(), [](const ManuscriptIssue &a, const ManuscriptIssue &b) {
                return *a.offset > *b.offset;
            });
            qsizetype appliedFrom = text.size() + 1;
            for (const ManuscriptIssue &issue : issues) {
                if (*issue.offset + *issue.length > appliedFrom
                    || (*issue.length == 0 && *issue.offset == appliedFrom))
                    continue;
                const ProofreadingApplyResult result = ProofreadingCommands::applySuggestion(
                    text, versionId, false, issue, issue.suggestions.front());
                EXPECT_EQ(result.status, ProofreadingApplyStatus::applied) << issue.matchedText->toStdString();
                if (result.status != ProofreadingApplyStatus::applied)
                    continue;
                text = *result.content;
                appliedFrom = *issue.offset;
                ++applied;
            }
            db->updateVersionContent(text, versionId);
            const QString after = db->getVersion(versionId)->content;
            EXPECT_EQ(markersOf(after), markersOf(before)) << versionId;
            EXPECT_EQ(formattingOf(after).filter(QStringLiteral("block ")).join(u'\n').toStdString(),
                      formattingOf(before).filter(QStringLiteral("block ")).join(u'\n').toStdString());
            // Every slip mended, nothing else touched.
            if (const auto original = written.find(versionId); original != written.end()) {
                EXPECT_EQ(after.toStdString(), original->second.toStdString());
            }
        }
        EXPECT_EQ(applied, int(slips.size()));
        std::map<std::string, int> markers;
        for (const BookNode &node : db->listNodes()) {
            if (const auto version = db->getCurrentVersion(node.id)) {
                for (const auto &[marker, count] : markersOf(version->content))
                    markers[marker.substr(0, marker.find(':'))] += count;
            }
        }
        // The guide shows a callout, alignment, colour and highlight.
        for (const char *kind : {"[!IMPORTANT]", "<!-- zembra-align", "<!-- zembra-color", "<!-- zembra-background",
                                 "<!-- /zembra-color -->", "<!-- /zembra-background -->"})
            EXPECT_GT(markers[kind], 0) << kind;
    }
}

} // namespace
