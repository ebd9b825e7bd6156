#pragma once

#include "data/analytics/ai_audience_report_repository.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace zembra {

// Every heading and label of an exported report, already in the interface
// language: the service translates nothing itself.
struct AiAudienceReportExportLabels
{
    QString title;
    QString disclaimer;
    QString authorshipDisclaimer;
    QString created;
    QString scope;
    QString analysisType;
    QString textType;
    QString model;
    QString reasoningEffort;
    QString sourceWords;
    QString tokenUsage;
    QString status;
    QString currentSnapshot;
    QString outdated;
    QString excerptAnalyzed;
    QString summary;
    QString authorshipEstimate;
    QString likelyHuman;
    QString likelyAiAssisted;
    QString dimensions;
    QString score;
    QString primaryAudience;
    QString secondaryAudience;
    QString resonates;
    QString audienceRisks;
    QString strengths;
    QString risks;
    QString humanSignals;
    QString aiSignals;
    QString recommendations;
    QString positioning;
    QString conclusion;
    QString limitationsConclusion;
    QString fit;
    QString why;
    QString expects;
    QString risk;
    QString confidence;
    QString sectionId;
    QString evidence;
    QString intendedAudience;
    QString languageOrMarket;

    // The English texts, each of which the caller passes through the
    // translation lookup.
    static AiAudienceReportExportLabels english();
    bool operator==(const AiAudienceReportExportLabels &) const = default;
};

// Lays a stored report out as a Markdown or an A4 PDF document, asks where to
// save it and writes it there; a saved PDF is then opened. Saving, loading the
// fonts and opening are operations given at construction, so that each can be
// replaced. Nothing is caught: a font that does not load, a failed save or a
// failed opening reaches the caller. A cancelled save is no error: the result
// is absent and nothing is opened.
class AiAudienceReportExportService
{
public:
    // Bytes and a suggested file name; the saved path, or none when cancelled.
    using SaveFile = std::function<std::optional<QString>(const QByteArray &bytes, const QString &suggestedName)>;
    // An asset key; the asset's bytes.
    using LoadAsset = std::function<QByteArray(const QString &key)>;
    using OpenExportedFile = std::function<void(const QString &path)>;
    using ConfidenceLabel = std::function<QString(AudienceConfidence)>;

    // The keys of the four Noto Sans faces (the App's compiled resources).
    static const QString regularFontKey;
    static const QString boldFontKey;
    static const QString italicFontKey;
    static const QString boldItalicFontKey;

    AiAudienceReportExportService(SaveFile saveFile, LoadAsset loadAsset, OpenExportedFile openExportedFile);

    static QString buildMarkdown(const QString &analysisKindLabel, const ConfidenceLabel &confidenceLabel,
                                 const QString &documentKindLabel, const AiAudienceReportExportLabels &labels,
                                 const QString &reasoningEffortLabel, const AiAudienceReport &report, bool stale);
    std::optional<QString> exportMarkdown(const QString &analysisKindLabel, const ConfidenceLabel &confidenceLabel,
                                          const QString &documentKindLabel,
                                          const AiAudienceReportExportLabels &labels,
                                          const QString &reasoningEffortLabel, const AiAudienceReport &report,
                                          bool stale) const;
    QByteArray buildPdf(const QString &analysisKindLabel, const ConfidenceLabel &confidenceLabel,
                        const QString &documentKindLabel, const AiAudienceReportExportLabels &labels,
                        const QString &reasoningEffortLabel, const AiAudienceReport &report, bool stale) const;
    std::optional<QString> exportPdf(const QString &analysisKindLabel, const ConfidenceLabel &confidenceLabel,
                                     const QString &documentKindLabel, const AiAudienceReportExportLabels &labels,
                                     const QString &reasoningEffortLabel, const AiAudienceReport &report,
                                     bool stale) const;

    // A file name made of the scope title: runs of characters that file
    // systems refuse and runs of white space become one "_", no "_" at
    // either end; "ai_analysis_report" when nothing is left.
    static QString safeFileName(const QString &scopeTitle);
    // Reads an asset from the program's resources or from a file.
    static QByteArray loadResource(const QString &key);

private:
    SaveFile m_saveFile;
    LoadAsset m_loadAsset;
    OpenExportedFile m_openExportedFile;
};

} // namespace zembra
