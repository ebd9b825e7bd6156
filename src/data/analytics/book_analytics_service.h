#pragma once

#include "data/analytics/book_analytics_records.h"
#include "data/store/repositories/project_analytics_repository.h"
#include "data/store/repositories/project_manuscript_repository.h"
#include "data/store/repositories/project_planning_repository.h"
#include "data/util/work_progress.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>
#include <vector>

namespace zembra {

class ProjectDatabase;

// The offline statistics and rule-based findings of a whole book. Holds no
// state; both operations are static. The full-book preview and the analytics
// workspace count with the same rules, so the same texts give the same
// figures in both places.
class BookAnalyticsService
{
public:
    // Reads the book (metadata, manuscript check, nodes, planning items and
    // links, the version and open comment counts, then each node's current
    // version, one after the other) and builds the report. Nothing is caught:
    // the first error of a read or of the manuscript check ends the analysis.
    // The share done goes to progress (nothing done at the start, the
    // manuscript check as a whole, then node by node); asked to stop, the
    // analysis throws WorkStopped at its next step.
    static BookAnalyticsReport analyze(ProjectManuscriptRepository &manuscript, ProjectAnalyticsRepository &counts,
                                       ProjectPlanningRepository &planning,
                                       const BookAnalyticsSettings &settings = {},
                                       const WorkProgress &progress = {});
    static BookAnalyticsReport analyze(ProjectDatabase &database, const BookAnalyticsSettings &settings = {},
                                       const WorkProgress &progress = {});

    // Statistics of stored texts (version contents), with the default settings.
    static ManuscriptStatistics calculateManuscriptStatistics(const QStringList &storedTexts);

    // Statistics of content texts (plain text, paragraphs between blank lines).
    static ManuscriptStatistics _calculatePlainTextStatistics(const QStringList &contentTexts,
                                                              const BookAnalyticsSettings &settings);
    // Chapters, subchapters, scenes, sections, introductions, author's notes
    // and appendices carry the manuscript's text; the others do not.
    static bool _isContentNode(BookNodeType type);
    // Whitespace-separated words.
    static qint64 _wordCount(QStringView text);

    // The text analysis of the running text of the book (every non-blank
    // content text included in export, each followed by two line feeds).
    // Russian when the lower-cased language code starts with "ru".
    static BookTextAnalytics _analyzeText(QStringView text, const QString &languageCode);
    // The entries of at least `minimum`, highest count first (then by text in
    // code-unit order), at most `limit` of them, with their share of `total`.
    static std::vector<BookTextFrequency> _frequencyList(std::vector<std::pair<QString, qint64>> counts,
                                                         qint64 total, int limit, qint64 minimum);
    // Runs of vowels of the language, at least 1; the word is lower case.
    static int _syllableCount(QStringView word, bool russian);
};

} // namespace zembra
