/*
 * Shows two texts in parallel panels and marks their word differences once a comparison is ready.
 * The constructor builds the widgets, draws the plain texts, then either starts compare() on the
 * job runner or compares at once. Whatever changes the scale or brings the result stores it in a
 * member and calls redraw(), which derives buttons, counts and panels from _textScale and _diff.
 * Theme and language changes take the lighter redrawInPlace(), and a resize only rearranges the
 * panels. The choice leaves as the dialog's accepted or rejected result.
 */
#include "features/ai/ai_revision_comparison_screen.h"

#include "features/editor/editor_status_bar.h"
#include "features/editor/version_diff_text_panel.h"
#include "jobs/await_guard.h"
#include "jobs/background_jobs.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "l10n/plural.h"
#include "theme/app_theme.h"
#include "ui_kit/dialog_enter_key.h"
#include "ui_kit/full_window_page.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zembra {

namespace {

// Scales are compared with a tolerance, so a value that picked up a rounding error still matches
// its step.
bool same(double a, double b) { return std::abs(a - b) < 1e-9; }

std::vector<VersionDiffSpan> unmarked(const QString &text)
{
    if (text.isEmpty())
        return {};
    return {VersionDiffSpan{text, VersionDiffKind::equal}};
}

} // namespace

AiRevisionComparisonScreen::AiRevisionComparisonScreen(QString chapterText, QString revisedText, double textScale,
                                                       BackgroundJobs *jobs, QWidget *parent)
    : QDialog(parent)
    , _chapterText(std::move(chapterText))
    , _revisedText(std::move(revisedText))
{
    setObjectName(QStringLiteral("AiRevisionComparisonScreen"));
    followLanguage(this, [this]() { setWindowTitle(uiText(QStringLiteral("Review AI revision"))); });
    setModal(true);
    // Only a listed step is taken over: 1.25 opens at 1.25, while 1.1 matches none and leaves the
    // default of 1.0. changeTextScale() relies on the scale being one of the steps.
    for (const double step : zoomSteps) {
        if (same(step, textScale))
            _textScale = step;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margin, 12, margin, margin);
    column->setSpacing(12);
    auto *bar = new QHBoxLayout();
    auto *title = new LocalizedText(QStringLiteral("Review AI revision"), this);
    applyTextStyle(title, AppTextStyle::titleLarge);
    bar->addWidget(title, 1);
    _zoomOut = new IconButton(QStringLiteral("remove"), QStringLiteral("Zoom out"), [this]() { changeTextScale(-1); },
                              this);
    _zoomOut->setObjectName(QStringLiteral("ai-comparison-zoom-out"));
    _zoomReset = new QToolButton(this);
    _zoomReset->setObjectName(QStringLiteral("ai-comparison-zoom"));
    _zoomReset->setAutoRaise(true);
    applyTextStyle(_zoomReset, AppTextStyle::labelLarge);
    Tooltip::attach(_zoomReset, QStringLiteral("Reset zoom"));
    connect(_zoomReset, &QToolButton::clicked, this, &AiRevisionComparisonScreen::resetTextScale);
    _zoomIn = new IconButton(QStringLiteral("add"), QStringLiteral("Zoom in"), [this]() { changeTextScale(1); }, this);
    _zoomIn->setObjectName(QStringLiteral("ai-comparison-zoom-in"));
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this]() { reject(); }, this);
    close->setObjectName(QStringLiteral("ai-comparison-close"));
    bar->addWidget(_zoomOut);
    bar->addWidget(_zoomReset);
    bar->addWidget(_zoomIn);
    bar->addWidget(close);
    column->addLayout(bar);

    auto *metrics = new QHBoxLayout();
    metrics->setSpacing(8);
    // The index fixes the meaning used in showCounts(): 0 added words, 1 removed words, 2 changed
    // paragraphs. It is also part of the object name.
    for (std::size_t i = 0; i < _metrics.size(); ++i) {
        _metrics[i] = new MetricChip(this);
        _metrics[i]->setObjectName(QStringLiteral("ai-comparison-metric-%1").arg(i));
        metrics->addWidget(_metrics[i]);
    }
    metrics->addStretch(1);
    column->addLayout(metrics);

    // Both panels start without title and text; the first redraw() below fills them.
    _original = new VersionDiffTextPanel(QString(), {}, _textScale, this);
    _original->setObjectName(QStringLiteral("ai-comparison-original"));
    _revised = new VersionDiffTextPanel(QString(), {}, _textScale, this);
    _revised->setObjectName(QStringLiteral("ai-comparison-revised"));
    _panels = new QBoxLayout(QBoxLayout::LeftToRight);
    _panels->setSpacing(12);
    _panels->addWidget(_original, 1);
    _panels->addWidget(_revised, 1);
    column->addLayout(_panels, 1);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *discard = new LocalizedButton(QStringLiteral("Discard"), ButtonKind::text, this);
    discard->setObjectName(QStringLiteral("discard-ai-revision"));
    _accept = new LocalizedButton(QStringLiteral("Create AI version"), ButtonKind::filled, this);
    _accept->setObjectName(QStringLiteral("accept-ai-revision"));
    _accept->setIconName(QStringLiteral("difference"));
    actions->addWidget(discard);
    actions->addWidget(_accept);
    column->addLayout(actions);
    connect(discard, &QPushButton::clicked, this, &QDialog::reject);
    connect(_accept, &QPushButton::clicked, this, &QDialog::accept);
    // A page read before one of two decisions: Enter in the text makes
    // neither of them.
    setEnterAction(*this, nullptr);

    // The panels' texts, chips and titles are made from the theme and the
    // language in force.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &AiRevisionComparisonScreen::redrawInPlace);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &AiRevisionComparisonScreen::redrawInPlace);
    // Comes before the comparison, so that the texts can be read while it runs. All widgets must
    // exist by now, since redraw() touches them.
    redraw();
    if (jobs) {
        compare(jobs);
    } else {
        // The result is there before the constructor returns. comparedChanged() is not emitted on
        // this path, as nobody could be connected yet; compared() is already true.
        _diff = buildVersionTextDiff(_chapterText, _revisedText);
        redraw();
    }
}

// Runs up to the co_await inside the constructor and continues from the event loop when the job is
// done.
QCoro::Task<> AiRevisionComparisonScreen::compare(BackgroundJobs *jobs)
{
    // The dialog can be closed and destroyed while the job runs. The guard tells of that
    // afterwards, before any member is touched.
    const AwaitGuard<AiRevisionComparisonScreen> alive(this);
    // A named work, not a lambda inside the co_await: GCC 12 destroys the
    // captures of such a lambda twice, which released the revised text (the
    // AI's answer, still held by the caller) once too often.
    auto work = [left = _chapterText, right = _revisedText]() { return buildVersionTextDiff(left, right); };
    BackgroundJobResult<VersionTextDiff> result = co_await jobs->compute(std::move(work));
    // The guard is tested first. A job that did not finish leaves _diff empty, so the texts stay
    // unmarked and the counts keep their ellipsis, while both decisions remain available.
    if (!alive || result.status != BackgroundJobStatus::finished || !result.value)
        co_return;
    _diff = std::move(*result.value);
    redraw();
    // Emitted last, so a listener finds the diff stored and the panels already drawn.
    emit comparedChanged();
}

// Moves by whole entries of zoomSteps, not by a factor. From 1.0, index 1, a step of -1 gives
// index 0 and 0.75; another -1 is clamped and stays there. From 4.0, index 9, a step of 1 gives
// 10, clamped back to 9.
void AiRevisionComparisonScreen::changeTextScale(int step)
{
    int index = 0;
    for (std::size_t i = 0; i < zoomSteps.size(); ++i) {
        if (same(zoomSteps[i], _textScale))
            index = int(i);
    }
    index = std::clamp(index + step, 0, int(zoomSteps.size()) - 1);
    _textScale = zoomSteps[std::size_t(index)];
    redraw();
}

void AiRevisionComparisonScreen::resetTextScale()
{
    // 1.0 is itself one of the steps, so the next zoom finds its index.
    _textScale = 1.0;
    redraw();
}

// Sets the panels' content anew, which is needed when the scale or the diff has changed. For theme
// and language alone, redrawInPlace() is enough.
void AiRevisionComparisonScreen::redraw()
{
    // The small margin keeps a scale equal to the first or last step from counting as beyond it,
    // so the button is disabled at its end of the range.
    _zoomOut->setEnabled(_textScale > zoomSteps.front() + 1e-9);
    _zoomIn->setEnabled(_textScale < zoomSteps.back() - 1e-9);
    // Rounded to the nearest whole percent: 1.25 shows as 125%.
    _zoomReset->setText(QString::number(std::lround(_textScale * 100)) + QStringLiteral("%"));
    _zoomReset->setEnabled(!same(_textScale, 1.0));
    showCounts();
    _original->setContent(uiText(QStringLiteral("Original version")), _diff ? _diff->left : unmarked(_chapterText),
                          _textScale);
    _revised->setContent(uiText(QStringLiteral("AI revision")), _diff ? _diff->right : unmarked(_revisedText),
                         _textScale);
    arrange();
}

void AiRevisionComparisonScreen::showCounts()
{
    // Zeros before the comparison is there; the ellipsis passed along below marks them as pending,
    // not as a result of no changes.
    const VersionDiffStats stats = _diff ? _diff->stats : VersionDiffStats{};
    const QString pending = QStringLiteral("…");
    // No change is no word, without a sign ("0 words", not "-0 words").
    const auto signedWords = [&](qint64 words, const QString &one, const QString &other) {
        // Only a finished comparison takes the unsigned form; a pending zero keeps its sign and
        // gets the ellipsis.
        if (_diff && words == 0)
            return countedText(0, QStringLiteral("{count} word"), QStringLiteral("{count} words"));
        return countedText(words, one, other, _diff ? QString() : pending);
    };
    _metrics[0]->present(QStringLiteral("add"), signedWords(stats.addedWords, QStringLiteral("+{count} word"), QStringLiteral("+{count} words")),
                         ColorRole::surfaceContainerHighest, ColorRole::onSurfaceVariant);
    _metrics[1]->present(QStringLiteral("remove"),
                         signedWords(stats.removedWords, QStringLiteral("-{count} word"), QStringLiteral("-{count} words")),
                         ColorRole::surfaceContainerHighest, ColorRole::onSurfaceVariant);
    _metrics[2]->present(QStringLiteral("subject"),
                         countedText(stats.changedParagraphs, QStringLiteral("{count} paragraph"),
                                     QStringLiteral("{count} paragraphs"), _diff ? QString() : pending),
                         ColorRole::surfaceContainerHighest, ColorRole::onSurfaceVariant);
}

// Leaves out the zoom controls and the layout too, as neither the scale nor the width has changed.
void AiRevisionComparisonScreen::redrawInPlace()
{
    // The texts are kept as they are (the panels colour them again
    // themselves), with their selection and scroll.
    showCounts();
    _original->setTitle(uiText(QStringLiteral("Original version")));
    _revised->setTitle(uiText(QStringLiteral("AI revision")));
}

void AiRevisionComparisonScreen::arrange()
{
    // Measures the width left between the side margins: a window of 832 leaves 832 - 32 = 800 and
    // puts the panels side by side, one of 831 leaves 799 and stacks them, the original on top.
    _panels->setDirection(width() - 2 * margin >= panelsSideBySideFrom ? QBoxLayout::LeftToRight
                                                                      : QBoxLayout::TopToBottom);
}

void AiRevisionComparisonScreen::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

// Blocks in exec() until the author decides. Closing the screen any other way than by the accept
// button counts as discarding and returns false.
bool showAiRevisionComparison(QWidget *parent, const QString &chapterText, const QString &revisedText,
                              double textScale, BackgroundJobs *jobs)
{
    AiRevisionComparisonScreen screen(chapterText, revisedText, textScale, jobs, parent);
    // The screen fills the window.
    fillWindow(screen, parent);
    return screen.exec() == QDialog::Accepted;
}

} // namespace zembra
