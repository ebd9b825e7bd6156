#pragma once

#include "features/editor/version_text_diff.h"

#include <QDialog>
#include <qcoro/qcorotask.h>

#include <array>
#include <optional>

class QBoxLayout;
class QToolButton;

namespace zembra {

class BackgroundJobs;
class IconButton;
class LocalizedButton;
class MetricChip;
class VersionDiffTextPanel;

// "Review AI revision": the chapter and its revision side by side with the
// word changes marked, three counts, a zoom, and the choice between
// discarding the revision and creating the AI version. The comparison of a
// long chapter is worked out off the interface thread; until it arrives the
// two texts show unmarked.
class AiRevisionComparisonScreen : public QDialog
{
    Q_OBJECT

public:
    static constexpr std::array<double, 10> zoomSteps{0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0};
    static constexpr int panelsSideBySideFrom = 800;
    static constexpr int margin = 16;

    // jobs: where the comparison runs; on this thread when none.
    AiRevisionComparisonScreen(QString chapterText, QString revisedText, double textScale, BackgroundJobs *jobs,
                               QWidget *parent = nullptr);

    double textScale() const { return _textScale; }
    bool compared() const { return _diff.has_value(); }
    const std::optional<VersionTextDiff> &diff() const { return _diff; }
    void changeTextScale(int step);
    void resetTextScale();

    IconButton *zoomOutButton() const { return _zoomOut; }
    IconButton *zoomInButton() const { return _zoomIn; }
    QToolButton *zoomResetButton() const { return _zoomReset; }
    MetricChip *metricChip(int index) const { return _metrics.at(std::size_t(index)); }
    VersionDiffTextPanel *originalPanel() const { return _original; }
    VersionDiffTextPanel *revisedPanel() const { return _revised; }
    LocalizedButton *acceptButton() const { return _accept; }

signals:
    // The comparison arrived and is shown.
    void comparedChanged();

protected:
    // The paint device's metric stays reachable beside the chip accessor.
    using QDialog::metric;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> compare(BackgroundJobs *jobs);
    void redraw();
    // The counts' chips, in the theme and language in force.
    void showCounts();
    // Draws the chips and titles again in the theme and language in force;
    // the panels' texts stay as they are, with their selection and scroll.
    void redrawInPlace();
    void arrange();

    QString _chapterText;
    QString _revisedText;
    double _textScale = 1.0;
    std::optional<VersionTextDiff> _diff;
    IconButton *_zoomOut;
    QToolButton *_zoomReset;
    IconButton *_zoomIn;
    std::array<MetricChip *, 3> _metrics{};
    VersionDiffTextPanel *_original;
    VersionDiffTextPanel *_revised;
    QBoxLayout *_panels;
    LocalizedButton *_accept;
};

// Shows the screen over the window: true only when the author chose to
// create the AI version.
bool showAiRevisionComparison(QWidget *parent, const QString &chapterText, const QString &revisedText,
                              double textScale, BackgroundJobs *jobs);

} // namespace zembra
