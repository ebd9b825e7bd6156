#pragma once

#include "data/checks/manuscript_check_report.h"
#include "data/records/records.h"
#include "data/util/enum_names.h"

#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace zembra {

// How the publishing units and the reading time are computed. Author sheets
// and standard pages always use their fixed units; only the reading speed and
// the two page densities are ever changed by the user.
struct BookAnalyticsSettings
{
    int wordsPerMinute = 220;
    int charactersPerAuthorSheet = 40000;
    int charactersPerStandardPage = 1800;
    int a4CharactersPerPage = 3000;
    int a5CharactersPerPage = 1800;

    bool operator==(const BookAnalyticsSettings &) const = default;
};

// Plain-text figures of a list of content texts.
struct ManuscriptStatistics
{
    qint64 words = 0;
    // UTF-16 code units, not grapheme clusters.
    qint64 characters = 0;
    qint64 charactersWithoutSpaces = 0;
    qint64 paragraphs = 0;
    qint64 sentences = 0;
    double authorSheets = 0;
    double standardPages = 0;
    qint64 a4Pages = 0;
    qint64 a5Pages = 0;
    qint64 readingMinutes = 0;

    bool operator==(const ManuscriptStatistics &) const = default;
};

// One line per text section of the book.
struct BookNodeAnalytics
{
    qint64 nodeId = 0;
    QString title;
    BookNodeType type = BookNodeType::chapter;
    qint64 words = 0;
    qint64 characters = 0;
    qint64 versionCount = 0;
    qint64 openComments = 0;
    qint64 linkCount = 0;

    bool operator==(const BookNodeAnalytics &) const = default;
};

// Declaration order is the second sort key of the findings.
enum class BookAnalyticsCategory { structure, text, story, versions, exportCheck };

template<> struct EnumNames<BookAnalyticsCategory> {
    static constexpr const char *typeName = "BookAnalyticsCategory";
    static constexpr std::array<const char *, 5> names{"structure", "text", "story", "versions", "export"};
};

// A finding without a node id concerns the whole book.
struct BookAnalyticsFinding
{
    BookAnalyticsCategory category = BookAnalyticsCategory::structure;
    ManuscriptIssueSeverity severity = ManuscriptIssueSeverity::info;
    QString message;
    std::optional<qint64> nodeId;
    std::optional<QString> nodeTitle;

    bool operator==(const BookAnalyticsFinding &) const = default;
};

// One entry of a frequency list: a lower-case word or two-word phrase.
struct BookTextFrequency
{
    QString text;
    qint64 count = 0;
    double share = 0;

    bool operator==(const BookTextFrequency &) const = default;
};

// What a copy editor looks at first in the running text of the book.
struct BookTextAnalytics
{
    double averageSentenceWords = 0;
    double averageParagraphWords = 0;
    qint64 longSentences = 0;
    qint64 longParagraphs = 0;
    // A fraction, not capped at 1: free-standing dashes count as words.
    double dialogueShare = 0;
    double readability = 0;
    std::vector<BookTextFrequency> frequentWords;
    std::vector<BookTextFrequency> repeatedPhrases;
    std::vector<BookTextFrequency> fillerWords;

    bool operator==(const BookTextAnalytics &) const = default;
};

struct BookAnalyticsReport
{
    BookAnalyticsSettings settings;
    qint64 words = 0;
    qint64 characters = 0;
    qint64 charactersWithoutSpaces = 0;
    qint64 paragraphs = 0;
    qint64 sentences = 0;
    qint64 includedNodes = 0;
    qint64 openComments = 0;
    double authorSheets = 0;
    double standardPages = 0;
    qint64 a4Pages = 0;
    qint64 a5Pages = 0;
    qint64 readingMinutes = 0;
    // Every status is present, 0 when no node has it.
    std::map<BookNodeStatus, qint64> statusCounts;
    std::vector<BookNodeAnalytics> sections;
    std::vector<BookAnalyticsFinding> findings;
    qint64 characterCount = 0;
    qint64 plotThreadCount = 0;
    qint64 linkedCharacterCount = 0;
    qint64 linkedPlotThreadCount = 0;
    BookTextAnalytics text;

    qint64 count(ManuscriptIssueSeverity severity) const
    {
        qint64 n = 0;
        for (const BookAnalyticsFinding &finding : findings)
            n += finding.severity == severity ? 1 : 0;
        return n;
    }
};

// The words the workspace uses to describe a readability score.
QString readabilityLabel(double score);

} // namespace zembra
