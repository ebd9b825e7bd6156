#pragma once

#include "features/editor/editor_prompts.h"
#include "features/editor/version_text_diff.h"

#include <QDialog>

#include <array>

class QBoxLayout;
class QComboBox;
class QToolButton;

namespace zembra {

class IconButton;
class LocalizedButton;
class MetricChip;
class VersionDiffTextPanel;

// Two versions of the section side by side with the words the right one adds
// and the left one loses marked; the author may make the right version
// current or start a new version from it. It writes nothing itself.
class VersionComparisonDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr std::array<double, 10> zoomSteps{0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0};
    static constexpr int selectorsInRowFrom = 620;
    static constexpr int panelsSideBySideFrom = 800;

    VersionComparisonDialog(std::optional<qint64> currentVersionId, std::vector<NodeVersion> versions,
                            double textScale, QWidget *parent = nullptr);

    const NodeVersion &left() const { return _left; }
    const NodeVersion &right() const { return _right; }
    double textScale() const { return _textScale; }
    const std::optional<VersionComparisonAction> &action() const { return _action; }

    void chooseLeft(qint64 versionId);
    void chooseRight(qint64 versionId);
    void swap();
    void changeTextScale(int delta);
    void resetTextScale();

    IconButton *zoomOutButton() const { return _zoomOut; }
    IconButton *zoomInButton() const { return _zoomIn; }
    QToolButton *zoomResetButton() const { return _zoomReset; }
    VersionDiffTextPanel *leftPanel() const { return _leftPanel; }
    VersionDiffTextPanel *rightPanel() const { return _rightPanel; }
    MetricChip *chip(int index) const { return _chips.at(std::size_t(index)); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void redraw();
    // The counts of the comparison shown, in the interface language.
    void presentChips();
    void arrange();
    void finish(VersionComparisonActionType type);
    QString sideTitle(const NodeVersion &version) const;
    const NodeVersion *find(qint64 versionId) const;

    std::vector<NodeVersion> _versions;
    NodeVersion _left;
    NodeVersion _right;
    double _textScale = 1.0;
    std::optional<VersionComparisonAction> _action;
    IconButton *_zoomOut;
    QToolButton *_zoomReset;
    IconButton *_zoomIn;
    QComboBox *_leftSelector;
    QComboBox *_rightSelector;
    IconButton *_swap;
    QBoxLayout *_selectors;
    QBoxLayout *_panels;
    std::array<MetricChip *, 3> _chips{};
    VersionDiffStats _stats;
    VersionDiffTextPanel *_leftPanel;
    VersionDiffTextPanel *_rightPanel;
    bool _redrawing = false;
};

// Shows the comparison over the window; none when closed without a choice.
std::optional<VersionComparisonAction> showVersionComparisonDialog(QWidget *parent,
                                                                   std::optional<qint64> currentVersionId,
                                                                   std::vector<NodeVersion> versions,
                                                                   double textScale);

} // namespace zembra
