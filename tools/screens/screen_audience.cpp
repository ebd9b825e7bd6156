// The AI analysis of the manuscript: the analysis dialog, the run's progress,
// an opened report and the confirmation before a report is deleted.
#include "ui_kit/ai_task_progress_dialog.h"
#include "features/analytics/audience_analysis_dialog.h"
#include "features/analytics/audience_prompts.h"
#include "features/analytics/audience_report_view.h"
#include "screen_registry.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zembra::screens {

namespace {

// Builds four widgets with hand-made sample values and hands each builder, with a name and a size,
// to a RegisterScreen constant at the end. No database is opened: nodes, insights and the report
// are plain structs filled in here, with ids that have to agree by hand. Most text goes through
// pick, which chooses by context.russian and decodes the literal as UTF-8, so both languages of a
// string stay side by side. The report is assembled from the bottom up, with insight making the
// entries that sampleReport collects and buildReport shows.
QString pick(const ScreenContext &context, const char *english, const char *russian)
{
    return context.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

// Sets just the id, type and title; every other field keeps the default that BookNode gives it.
BookNode sampleNode(qint64 id, BookNodeType type, const QString &title)
{
    BookNode node;
    node.id = id;
    node.nodeType = type;
    node.title = title;
    return node;
}

QWidget *buildRequest(const ScreenContext &context)
{
    AudienceAnalysisDialogInputs inputs;
    // The ids are made up and have to stay distinct, since selectedNodeId refers to a node by its
    // id. The value 1 below selects the chapter "Part one".
    inputs.nodes = {sampleNode(1, BookNodeType::chapter, pick(context, "Part one", "Часть первая")),
                    sampleNode(2, BookNodeType::scene, pick(context, "The harbour at dawn", "Гавань на рассвете")),
                    sampleNode(3, BookNodeType::folder, pick(context, "Drafts", "Черновики"))};
    inputs.selectedNodeId = 1;
    // The market stays an English word in both languages; it differs by which language is named,
    // not by translation, so it does not go through pick.
    inputs.market = context.russian ? QStringLiteral("Russian") : QStringLiteral("English");
    inputs.settings.model = QStringLiteral("gpt-5.6-sol");
    inputs.settings.reasoningEffort = AiReasoningEffort::medium;
    auto *dialog = new AudienceAnalysisDialog(inputs);
    // Two kinds are ticked together, so the dialog is shown with more than one analysis chosen.
    dialog->kindBox(AiAnalysisKind::audience)->setChecked(true);
    dialog->kindBox(AiAnalysisKind::authorshipSignals)->setChecked(true);
    dialog->audienceField()->setText(pick(context, "Readers of quiet literary fiction", "Читатели камерной прозы"));
    return dialog;
}

QWidget *buildProgress(const ScreenContext &context)
{
    // The title is the same English text in both languages; the step line set below is the part
    // that changes with the language.
    auto *dialog = runningAiProgressDialog(QStringLiteral("Analyzing manuscript"));
    dialog->setProgressText(pick(context, "2 / 3 - Audience fit", "2 / 3 - Соответствие аудитории"));
    return dialog;
}

// The evidence pair may be left out. A caller that passes evidence should pass evidenceRu as well,
// because pick reads the second pointer when the screen is Russian.
AudienceInsight insight(const ScreenContext &context, const char *title, const char *titleRu, const char *details,
                        const char *detailsRu, AudienceConfidence confidence, std::optional<qint64> nodeId,
                        const char *evidence = nullptr, const char *evidenceRu = nullptr)
{
    AudienceInsight made;
    made.title = pick(context, title, titleRu);
    made.details = pick(context, details, detailsRu);
    made.confidence = confidence;
    made.nodeId = nodeId;
    // Without this check a null pointer would go to pick; with it, an insight without a quote
    // keeps its default evidence.
    if (evidence)
        made.evidence = pick(context, evidence, evidenceRu);
    return made;
}

AiAudienceReport sampleReport(const ScreenContext &context)
{
    AiAudienceReport report;
    report.id = 7;
    report.scopeNodeId = 1;
    report.scopeTitle = pick(context, "Part one", "Часть первая");
    report.analysisKind = AiAnalysisKind::audience;
    report.documentKind = AudienceDocumentKind::fiction;
    report.model = QStringLiteral("gpt-5.6-sol");
    report.reasoningEffort = AiReasoningEffort::medium;
    // These values are set independently of one another. The token counts have to agree by hand:
    // 24310 input plus 2210 output gives the 26520 total.
    report.sourceWordCount = 18420;
    report.sourceTruncated = true;
    report.inputTokens = 24310;
    report.outputTokens = 2210;
    report.totalTokens = 26520;
    // A constant instead of the current time, so the report carries the same creation time on
    // every run.
    report.createdAt = 1765800000000;
    // A reference into report, so everything written through data below is part of the object
    // returned at the end. A copy here would lose it.
    AiAudienceReportData &data = report.report;
    data.summary = pick(context,
                        "A quiet coastal story that will suit readers of literary fiction who enjoy atmosphere over "
                        "plot; the slow opening may lose readers who expect a thriller.",
                        "Камерная прибрежная история для читателей литературной прозы, которым атмосфера важнее "
                        "сюжета; медленное начало может отпугнуть любителей триллеров.");
    data.dimensions = {{pick(context, "Clarity of the offer", "Ясность предложения"), 78,
                        pick(context, "The storm frames the book from the first page.",
                             "Шторм задаёт рамку книги с первой страницы.")}};
    data.primaryAudience = {{pick(context, "Readers of literary fiction", "Читатели литературной прозы"), 84,
                             pick(context, "Atmosphere, a small cast and an old lighthouse.",
                                  "Атмосфера, немного героев и старый маяк."),
                             pick(context, "Careful language and a quiet ending.", "Бережный язык и тихий финал."),
                             pick(context, "Little happens in the first chapter.",
                                  "В первой главе происходит мало событий.")}};
    data.secondaryAudience = {{pick(context, "Book clubs", "Книжные клубы"), 61,
                               pick(context, "Letters invite discussion.", "Письма располагают к обсуждению."),
                               pick(context, "Themes to talk about.", "Темы для разговора."),
                               pick(context, "Short book for a month.", "Короткая книга на месяц.")}};
    // The strength fills every field of an insight: node 2, the id buildRequest gives the harbour
    // scene, and a quote in both languages.
    data.strengths = {insight(context, "The harbour scene sets the tone", "Сцена в гавани задаёт тон",
                              "The opening image returns at the end.", "Образ из начала возвращается в финале.",
                              AudienceConfidence::high, 2, "their lamps still lit", "с ещё горящими фонарями")};
    // The risk covers the opposite case, with no node and no quote, so insight skips its evidence
    // branch.
    data.risks = {insight(context, "Repetitive adjectives", "Повторы прилагательных",
                          "\"Very\" appears in most sentences of the letter.",
                          "«Очень» встречается почти в каждом предложении письма.", AudienceConfidence::medium,
                          std::nullopt)};
    data.positioning = pick(context, "For readers of quiet literary fiction about the sea.",
                            "Для читателей камерной прозы о море.");
    return report;
}

QWidget *buildReport(const ScreenContext &context)
{
    // The actions are default-constructed, so no handlers are supplied from here.
    return new AudienceReportPreview(sampleReport(context), true, AudienceReportPreviewActions());
}

QWidget *buildDelete(const ScreenContext &context)
{
    return new AudienceDeleteDialog(pick(context, "Part one", "Часть первая"));
}

// Constants at namespace scope are constructed during static initialization, and they receive the
// address of a builder without calling it. The name strings have to stay distinct to tell the
// screens apart.
const RegisterScreen requestScreen{{QStringLiteral("analytics_ai_request"), {760, 0}, &buildRequest}};
const RegisterScreen progressScreen{{QStringLiteral("analytics_ai_progress"), {520, 0}, &buildProgress}};
const RegisterScreen reportScreen{{QStringLiteral("analytics_ai_report"), {1100, 1500}, &buildReport}};
const RegisterScreen deleteScreen{{QStringLiteral("analytics_ai_delete"), {500, 0}, &buildDelete}};

} // namespace

} // namespace zembra::screens
