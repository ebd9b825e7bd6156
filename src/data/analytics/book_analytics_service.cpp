/*
 * Computes the statistics and editorial findings of a book. The analysis takes the validator's
 * issues first, then walks once over all nodes, scanning each current text and collecting totals,
 * section lines, findings and the joined text of the exported nodes. Comparison with the average
 * length and the analysis of the whole text need that walk to be complete, so they follow it, and
 * the findings are sorted last. The totals go through the same summing and conversion as the plain
 * statistics functions, so equal texts and settings give equal figures.
 */
#include "data/analytics/book_analytics_service.h"

#include "data/analytics/book_text_scanner.h"
#include "data/checks/manuscript_validator.h"
#include "data/store/project_database.h"
#include "data/text/manuscript_formatting.h"
#include "data/util/ecma_whitespace.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace zembra {

namespace {

// Sums of the scanner's figures over the texts that count for the statistics.
struct StatisticsTotals
{
    qint64 words = 0;
    qint64 characters = 0;
    qint64 charactersWithoutSpaces = 0;
    qint64 paragraphs = 0;
    qint64 sentences = 0;

    // Adds the figures of one separately scanned text. Paragraphs and sentences are counted per
    // text, so two texts without any break still make two paragraphs.
    void add(const BookTextScanner::Figures &figures)
    {
        words += figures.words;
        characters += figures.characters;
        // White space is subtracted from the character count, so both figures use the same unit.
        charactersWithoutSpaces += figures.characters - figures.whiteSpace;
        // A blank text adds no paragraph and no sentence.
        if (figures.words > 0) {
            // Breaks separate paragraphs, so two breaks mean three paragraphs.
            paragraphs += figures.paragraphBreaks + 1;
            // A text with words but no sentence end, such as a bare heading, still counts as one
            // sentence.
            sentences += std::max<qint64>(1, figures.sentenceEnds);
        }
    }
};

// Divides and rounds up, so a started page or minute counts in full. With 220 words per minute,
// 220 words give 439 / 220 = 1 and 221 words give 440 / 220 = 2. A zero or negative unit, which
// settings could hold, gives 0 instead of a division by zero.
qint64 ceilDiv(qint64 value, qint64 unit)
{
    if (value <= 0 || unit <= 0)
        return 0;
    return (value + unit - 1) / unit;
}

ManuscriptStatistics statisticsOf(const StatisticsTotals &totals, const BookAnalyticsSettings &settings)
{
    // Author sheets and standard pages always use their fixed units.
    constexpr double charactersPerAuthorSheet = 40000;
    constexpr double charactersPerStandardPage = 1800;
    ManuscriptStatistics s;
    s.words = totals.words;
    s.characters = totals.characters;
    s.charactersWithoutSpaces = totals.charactersWithoutSpaces;
    s.paragraphs = totals.paragraphs;
    s.sentences = totals.sentences;
    // Sheets and standard pages stay fractional while the other pages and the minutes are rounded
    // up. At the default densities 45000 characters give 1.125 author sheets, 25 standard pages,
    // 15 A4 pages and 25 A5 pages. Spaces are included in the characters.
    s.authorSheets = double(totals.characters) / charactersPerAuthorSheet;
    s.standardPages = double(totals.characters) / charactersPerStandardPage;
    s.a4Pages = ceilDiv(totals.characters, settings.a4CharactersPerPage);
    s.a5Pages = ceilDiv(totals.characters, settings.a5CharactersPerPage);
    s.readingMinutes = ceilDiv(totals.words, settings.wordsPerMinute);
    return s;
}

// "1 long paragraph", "2 long paragraphs": the singular only for exactly one.
QString counted(qint64 count, const QString &before, const QString &singular, const QString &plural,
                const QString &after)
{
    // The caller supplies the spaces inside the surrounding parts: 2 with " long " and " over 120
    // words." becomes "2 long paragraphs over 120 words."
    return QString::number(count) + before + (count == 1 ? singular : plural) + after;
}

// The id and title are copied into the finding, so it stays valid after the list of nodes is gone.
BookAnalyticsFinding sectionFinding(BookAnalyticsCategory category, ManuscriptIssueSeverity severity,
                                    QString message, const BookNode &node)
{
    return BookAnalyticsFinding{category, severity, std::move(message), node.id, node.title};
}

// A text section that may be measured against the manuscript average.
struct OutlierCandidate
{
    // Borrowed from the node list in analyze(), which must neither change nor go away while
    // candidates are in use.
    const BookNode *node;
    qint64 words;
};

} // namespace

QString readabilityLabel(double score)
{
    // The limits are tested from the highest down and each belongs to the better label: 60 is
    // "comfortable", 59.9 is "moderately complex". Negative scores, and a NaN, which fails every
    // comparison, end at the last label.
    if (score >= 80)
        return QStringLiteral("easy");
    if (score >= 60)
        return QStringLiteral("comfortable");
    if (score >= 40)
        return QStringLiteral("moderately complex");
    if (score >= 20)
        return QStringLiteral("complex");
    return QStringLiteral("very complex");
}

bool BookAnalyticsService::_isContentNode(BookNodeType type)
{
    // Decides which nodes get a section line and section findings. It does not decide what counts
    // towards the book totals; that depends on the export flag alone. The missing default lets a
    // compiler report a new type that has not been sorted into either group.
    switch (type) {
    case BookNodeType::chapter:
    case BookNodeType::subchapter:
    case BookNodeType::scene:
    case BookNodeType::section:
    case BookNodeType::introduction:
    case BookNodeType::authorNote:
    case BookNodeType::appendix:
        return true;
    case BookNodeType::book:
    case BookNodeType::folder:
    case BookNodeType::part:
    case BookNodeType::note:
        return false;
    }
    return false;
}

qint64 BookAnalyticsService::_wordCount(QStringView text)
{
    return BookTextScanner::wordCount(text);
}

// Expects texts already converted to content text. Stored texts belong in
// calculateManuscriptStatistics(), which converts them before scanning.
ManuscriptStatistics BookAnalyticsService::_calculatePlainTextStatistics(const QStringList &contentTexts,
                                                                         const BookAnalyticsSettings &settings)
{
    StatisticsTotals totals;
    for (const QString &text : contentTexts)
        totals.add(BookTextScanner::scan(text));
    return statisticsOf(totals, settings);
}

ManuscriptStatistics BookAnalyticsService::calculateManuscriptStatistics(const QStringList &storedTexts)
{
    StatisticsTotals totals;
    for (const QString &stored : storedTexts)
        totals.add(BookTextScanner::scan(ManuscriptFormatting::toContentText(stored)));
    // Default settings are used here, so pages and minutes do not follow the user's own densities
    // or reading speed.
    return statisticsOf(totals, BookAnalyticsSettings());
}

BookAnalyticsReport BookAnalyticsService::analyze(ProjectDatabase &database, const BookAnalyticsSettings &settings,
                                                  const WorkProgress &progress)
{
    // The same database is passed three times, once for each repository interface the full
    // overload reads from.
    return analyze(database, database, database, settings, progress);
}

BookAnalyticsReport BookAnalyticsService::analyze(ProjectManuscriptRepository &manuscript,
                                                  ProjectAnalyticsRepository &counts,
                                                  ProjectPlanningRepository &planning,
                                                  const BookAnalyticsSettings &settings, const WorkProgress &progress)
{
    // Rough shares of the time: the check, the sections, the text analysis.
    constexpr double checkShare = 0.4;
    constexpr double sectionsEnd = 0.9;
    // The sections take the range from 0.4 to 0.9 of the whole progress, which leaves the last
    // tenth to the text analysis.
    const WorkProgress sectionsProgress = progress.part(checkShare, sectionsEnd);
    progress.step(0, 1);
    const std::optional<ProjectMetadata> metadata = manuscript.getMetadata();
    const ManuscriptCheckReport check = ManuscriptValidator::check(manuscript);
    sectionsProgress.step(0, 1);
    const std::vector<BookNode> nodes = manuscript.listNodes();
    const std::vector<PlanningItem> items = planning.listPlanningItems();
    const std::map<qint64, std::set<qint64>> links = planning.listPlanningItemIdsByNode();
    // The counts of all nodes in two reads instead of reading every version
    // and comment of every node.
    const std::map<qint64, qint64> versionCounts = counts.countVersionsByNode();
    const std::map<qint64, qint64> openCommentCounts = counts.countOpenCommentsByNode();
    // A node missing from a count map has no such entries and counts as 0. The lookup uses find()
    // because the maps are const and must not gain entries.
    const auto countOf = [](const std::map<qint64, qint64> &map, qint64 nodeId) {
        const auto found = map.find(nodeId);
        return found == map.end() ? qint64(0) : found->second;
    };

    BookAnalyticsReport report;
    report.settings = settings;

    std::vector<BookAnalyticsFinding> findings;
    for (const ManuscriptIssue &issue : check.issues) {
        findings.push_back(BookAnalyticsFinding{BookAnalyticsCategory::exportCheck, issue.severity, issue.message,
                                                issue.nodeId, issue.nodeTitle});
    }

    // Seeds each status with 0 before counting. The cast from the index needs enumerators numbered
    // from 0 without gaps.
    for (size_t i = 0; i < enumCount<BookNodeStatus>(); ++i)
        report.statusCounts[BookNodeStatus(i)] = 0;
    // Counts nodes of every type, whether or not they are exported.
    for (const BookNode &node : nodes)
        ++report.statusCounts[node.status];

    StatisticsTotals totals;
    QString bookText;
    std::vector<OutlierCandidate> candidates;
    const qint64 nodeCount = qint64(nodes.size());
    qint64 nodesDone = 0;
    for (const BookNode &node : nodes) {
        // Passes the number of nodes finished before this one: four nodes report 0 to 3 here, and
        // the step after the loop reports 4 of 4.
        sectionsProgress.step(nodesDone++, nodeCount);
        const std::optional<NodeVersion> current = manuscript.getCurrentVersion(node.id);
        const qint64 versionCount = countOf(versionCounts, node.id);
        // A node without a current version is treated as empty text. It still gets a section line,
        // with zero words, if its type is a content type.
        const QString content = current ? ManuscriptFormatting::toContentText(current->content) : QString();
        const BookTextScanner::Figures figures = BookTextScanner::scan(content);
        // Open comments are taken into account only for nodes that have a current version.
        const qint64 openComments = current ? countOf(openCommentCounts, node.id) : 0;
        const auto linked = links.find(node.id);
        const qint64 linkCount = linked == links.end() ? 0 : qint64(linked->second.size());

        // This block must stay ahead of the type filter below, so that an exported folder or part
        // with text of its own still counts. The section lines therefore need not add up to the
        // book totals: such nodes are missing from the lines, while content nodes kept out of the
        // export are listed but not totalled.
        if (node.includeInExport) {
            totals.add(figures);
            if (figures.words > 0) {
                bookText += content;
                // The blank line keeps the end of one node from running into the start of the next
                // when the joined text is analysed. Nodes without words add no separator.
                bookText += QStringLiteral("\n\n");
            }
            report.openComments += openComments;
        }
        if (!_isContentNode(node.nodeType))
            continue;

        report.sections.push_back(BookNodeAnalytics{node.id, node.title, node.nodeType, figures.words,
                                                    figures.characters, versionCount, openComments, linkCount});
        // From here on the checks cover content nodes even when they are not exported. The null
        // test must come first because the summary is dereferenced after it; a summary of white
        // space alone counts as missing.
        if (!node.summary || ecma::isBlank(*node.summary)) {
            findings.push_back(sectionFinding(BookAnalyticsCategory::structure, ManuscriptIssueSeverity::info,
                                              QStringLiteral("No summary is set for this section."), node));
        }
        if (node.nodeType == BookNodeType::scene && linkCount == 0) {
            findings.push_back(sectionFinding(
                BookAnalyticsCategory::story, ManuscriptIssueSeverity::info,
                QStringLiteral("The scene is not linked to a character, plot thread, or location."), node));
        }
        if (openComments > 0) {
            findings.push_back(sectionFinding(
                BookAnalyticsCategory::versions, ManuscriptIssueSeverity::warning,
                counted(openComments, QStringLiteral(" unresolved editorial "), QStringLiteral("comment"),
                        QStringLiteral("comments"), QStringLiteral(".")),
                node));
        }
        // The scanner applies the length limits. The 120 in this message and the 35 in the next
        // are plain text and have to be changed together with the scanner.
        if (figures.longParagraphs > 0) {
            findings.push_back(sectionFinding(
                BookAnalyticsCategory::text, ManuscriptIssueSeverity::info,
                counted(figures.longParagraphs, QStringLiteral(" long "), QStringLiteral("paragraph"),
                        QStringLiteral("paragraphs"), QStringLiteral(" over 120 words.")),
                node));
        }
        if (figures.longSentences > 0) {
            findings.push_back(sectionFinding(
                BookAnalyticsCategory::text, ManuscriptIssueSeverity::info,
                counted(figures.longSentences, QStringLiteral(" long "), QStringLiteral("sentence"),
                        QStringLiteral("sentences"), QStringLiteral(" over 35 words.")),
                node));
        }
        // The scanner gives a flag rather than a number, so a section gets at most one such
        // finding.
        if (figures.repeatedCharacters) {
            findings.push_back(sectionFinding(BookAnalyticsCategory::text, ManuscriptIssueSeverity::info,
                                              QStringLiteral("Repeated spaces or punctuation were found."), node));
        }
        // Blank and unexported sections stay out of the comparison, since they would pull the
        // average away from the length of the real text.
        if (node.includeInExport && figures.words > 0)
            candidates.push_back(OutlierCandidate{&node, figures.words});
    }

    // Sections far from the average length, once there are enough to compare.
    if (candidates.size() >= 3) {
        qint64 total = 0;
        for (const OutlierCandidate &candidate : candidates)
            total += candidate.words;
        // The average includes the section being judged, and both limits are exclusive. Sections
        // of 50, 50 and 1100 words average 400, so the first two fall below 100 and the last
        // exceeds 1000. With 100, 100 and 1000 words the average is again 400, yet each section
        // lies exactly on a limit and nothing is reported.
        const double average = double(total) / double(candidates.size());
        for (const OutlierCandidate &candidate : candidates) {
            const double words = double(candidate.words);
            if (words < average * 0.25) {
                findings.push_back(sectionFinding(
                    BookAnalyticsCategory::structure, ManuscriptIssueSeverity::info,
                    QStringLiteral("This section is much shorter than the manuscript average."), *candidate.node));
            } else if (words > average * 2.5) {
                findings.push_back(sectionFinding(
                    BookAnalyticsCategory::structure, ManuscriptIssueSeverity::warning,
                    QStringLiteral("This section is much longer than the manuscript average."), *candidate.node));
            }
        }
    }

    // Merges the linked item ids of all nodes. One link from any node makes an item used, even if
    // that node is not exported.
    std::set<qint64> usedIds;
    for (const auto &entry : links)
        usedIds.insert(entry.second.begin(), entry.second.end());
    const auto reportUnused = [&](PlanningItemType type, const QString &word) {
        for (const PlanningItem &item : items) {
            if (item.type != type || usedIds.count(item.id) > 0)
                continue;
            // No node is given, because an unused item concerns the book as a whole.
            findings.push_back(BookAnalyticsFinding{
                BookAnalyticsCategory::story, ManuscriptIssueSeverity::warning,
                word + QStringLiteral(" \"") + item.name + QStringLiteral("\" is not used in the manuscript structure."),
                std::nullopt, std::nullopt});
        }
    };
    // Characters are reported before plot threads. Both kinds of finding share severity and
    // category, so the stable sort below keeps this order. Other item types are not checked for
    // use.
    reportUnused(PlanningItemType::character, QStringLiteral("Character"));
    reportUnused(PlanningItemType::plotThread, QStringLiteral("Plot thread"));
    // Uses the same set of ids as the findings above, so the total minus the linked count equals
    // the number of unused items reported for that type.
    for (const PlanningItem &item : items) {
        const bool used = usedIds.count(item.id) > 0;
        if (item.type == PlanningItemType::character) {
            ++report.characterCount;
            report.linkedCharacterCount += used ? 1 : 0;
        } else if (item.type == PlanningItemType::plotThread) {
            ++report.plotThreadCount;
            report.linkedPlotThreadCount += used ? 1 : 0;
        }
    }

    // Closes the section range before the text analysis starts. For a project without nodes this
    // passes 0 of 0.
    sectionsProgress.step(nodeCount, nodeCount);
    // Needs the complete joined text and so cannot run inside the loop. Without project metadata
    // the language falls back to "ru".
    report.text = _analyzeText(bookText, metadata ? metadata->languageCode : QStringLiteral("ru"));
    // Adds up the occurrences of all listed filler words, so the book gets one finding with the
    // total instead of one for each word.
    qint64 fillers = 0;
    for (const BookTextFrequency &filler : report.text.fillerWords)
        fillers += filler.count;
    if (fillers > 0) {
        findings.push_back(BookAnalyticsFinding{
            BookAnalyticsCategory::text, ManuscriptIssueSeverity::info,
            counted(fillers, QStringLiteral(" possible filler-word "), QStringLiteral("occurrence"),
                    QStringLiteral("occurrences"), QStringLiteral(" found.")),
            std::nullopt, std::nullopt});
    }

    // Severity first, then category; equal keys keep the order they were found in.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const BookAnalyticsFinding &a, const BookAnalyticsFinding &b) {
                         // Both comparisons use the numeric order of the enumerators, so
                         // reordering either enum also reorders the findings shown.
                         if (a.severity != b.severity)
                             return a.severity < b.severity;
                         return a.category < b.category;
                     });
    // The local list is moved from here and left unspecified, so every finding has to be added
    // before this point.
    report.findings = std::move(findings);

    // Converted once from the summed characters and words. Rounding up for each section and adding
    // the results would count many partly filled pages as full ones.
    const ManuscriptStatistics statistics = statisticsOf(totals, settings);
    report.words = statistics.words;
    report.characters = statistics.characters;
    report.charactersWithoutSpaces = statistics.charactersWithoutSpaces;
    report.paragraphs = statistics.paragraphs;
    report.sentences = statistics.sentences;
    report.authorSheets = statistics.authorSheets;
    report.standardPages = statistics.standardPages;
    report.a4Pages = statistics.a4Pages;
    report.a5Pages = statistics.a5Pages;
    report.readingMinutes = statistics.readingMinutes;
    // Includes exported nodes of any type, even blank ones, so this number can differ from the
    // number of section lines.
    report.includedNodes = qint64(std::count_if(nodes.begin(), nodes.end(),
                                                [](const BookNode &node) { return node.includeInExport; }));
    return report;
}

} // namespace zembra
