/*
 * Translates the enum values of an audience analysis into English display texts, icon names and
 * section headings, and formats a report's time. The functions share no state and do not call each
 * other, so they can be used in any order. Since the texts serve as lookup keys for the screens,
 * changing one here also changes the key that a translation has to match.
 */
#include "data/analytics/ai_audience_report_labels.h"

#include "data/records/records.h"

namespace zembra {

QString label(AiAnalysisKind kind)
{
    switch (kind) {
    case AiAnalysisKind::basicReview: return QStringLiteral("Basic analysis");
    case AiAnalysisKind::audience: return QStringLiteral("Audience fit");
    case AiAnalysisKind::engagement: return QStringLiteral("Engagement and pacing");
    case AiAnalysisKind::structureLogic: return QStringLiteral("Structure and logic");
    case AiAnalysisKind::genreExpectations: return QStringLiteral("Genre expectations");
    case AiAnalysisKind::argumentEvidence: return QStringLiteral("Argument and evidence");
    case AiAnalysisKind::publishingPosition: return QStringLiteral("Publishing position");
    case AiAnalysisKind::storyConsistency: return QStringLiteral("Story consistency");
    case AiAnalysisKind::authorshipSignals: return QStringLiteral("AI authorship signals");
    }
    // Reached when the value matches no case, for example one cast from a stray integer. Because
    // the switch has no default, a compiler that checks enum switches can point out a new kind
    // without a text.
    return QString();
}

QString label(AudienceDocumentKind kind)
{
    switch (kind) {
    case AudienceDocumentKind::fiction: return QStringLiteral("Fiction");
    case AudienceDocumentKind::nonfiction: return QStringLiteral("Nonfiction");
    case AudienceDocumentKind::article: return QStringLiteral("Article");
    }
    return QString();
}

QString label(AudienceConfidence confidence)
{
    switch (confidence) {
    case AudienceConfidence::low: return QStringLiteral("Low confidence");
    case AudienceConfidence::medium: return QStringLiteral("Medium confidence");
    case AudienceConfidence::high: return QStringLiteral("High confidence");
    }
    return QString();
}

QString iconName(AiAnalysisKind kind)
{
    switch (kind) {
    case AiAnalysisKind::basicReview: return QStringLiteral("assessment");
    case AiAnalysisKind::audience: return QStringLiteral("groups");
    case AiAnalysisKind::engagement: return QStringLiteral("speed");
    case AiAnalysisKind::structureLogic: return QStringLiteral("account_tree");
    case AiAnalysisKind::genreExpectations: return QStringLiteral("menu_book");
    case AiAnalysisKind::argumentEvidence: return QStringLiteral("fact_check");
    case AiAnalysisKind::publishingPosition: return QStringLiteral("campaign");
    case AiAnalysisKind::storyConsistency: return QStringLiteral("timeline");
    case AiAnalysisKind::authorshipSignals: return QStringLiteral("manage_search");
    }
    return QString();
}

AiAudienceReportHeadings AiAudienceReportHeadings::of(AiAnalysisKind kind)
{
    // The initialisers follow the declaration order strengths, risks, recommendations,
    // positioning. All four are strings, so a swapped pair would still compile. The switch then
    // overwrites single headings: publishingPosition ends as Strengths, Risks, Recommendations,
    // Positioning.
    AiAudienceReportHeadings h{QStringLiteral("Strengths"), QStringLiteral("Risks"),
                               QStringLiteral("Recommendations"), QStringLiteral("Conclusion")};
    switch (kind) {
    case AiAnalysisKind::audience:
        h.strengths = QStringLiteral("What may resonate");
        h.risks = QStringLiteral("Audience risks");
        h.positioning = QStringLiteral("Positioning");
        break;
    case AiAnalysisKind::authorshipSignals:
        h.strengths = QStringLiteral("Human-writing signals");
        h.risks = QStringLiteral("AI-like signals");
        h.positioning = QStringLiteral("Limitations and conclusion");
        break;
    case AiAnalysisKind::publishingPosition:
        h.positioning = QStringLiteral("Positioning");
        break;
    // The remaining kinds keep the general headings, and so does a newly added kind, without any
    // compiler warning here.
    default:
        break;
    }
    return h;
}

QString formatReportDate(qint64 millisecondsSinceEpoch)
{
    const QDateTime time = localDateTime(millisecondsSinceEpoch);
    const QDate date = time.date();
    // Each arg call fills the lowest numbered marker left, so the calls must stay in marker order.
    // Width 2 with fill '0' turns day 5 into "05"; the year is written without padding.
    return QStringLiteral("%1.%2.%3 %4:%5")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(time.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(time.time().minute(), 2, 10, QLatin1Char('0'));
}

} // namespace zembra
