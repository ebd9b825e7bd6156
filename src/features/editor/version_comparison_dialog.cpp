/*
 * Shows two versions of a text side by side with their differences and lets the user pick what to
 * do with the right one. The chosen pair and the text scale are the dialog's state; the selectors,
 * the swap button and the zoom buttons change that state and then call redraw(), which diffs the
 * pair again and refreshes the controls, chips and panels from it. The constructor must therefore
 * have created every widget before its own redraw() call. The result leaves through finish(),
 * which records an action on the right version and accepts; any other way of closing yields no
 * action.
 */
#include "features/editor/version_comparison_dialog.h"

#include "features/editor/editor_status_bar.h"
#include "features/editor/editor_version_commands.h"
#include "ui_kit/editor_widget_style.h"
#include "features/editor/version_diff_text_panel.h"
#include "features/editor/version_text_diff.h"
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
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zembra {

namespace {

// The width in pixels to which a selector's entries are elided, so that a long version label
// cannot stretch the combo box.
constexpr int selectorTextWidth = 260;

// Puts a caption above a selector. The layout belongs to the holder, so adding the selector makes
// the holder its parent, in place of the dialog that created it.
QWidget *labelled(const QString &english, QComboBox *selector, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new LocalizedText(english, holder);
    applyTextStyle(label, AppTextStyle::labelMedium);
    setThemeForeground(label, ColorRole::onSurfaceVariant);
    column->addWidget(label);
    column->addWidget(selector);
    return holder;
}

} // namespace

VersionComparisonDialog::VersionComparisonDialog(std::optional<qint64> currentVersionId,
                                                 std::vector<NodeVersion> versions, double textScale,
                                                 QWidget *parent)
    : QDialog(parent)
    , _versions(std::move(versions))
{
    setObjectName(QStringLiteral("VersionComparisonDialog"));
    followLanguage(this, [this]() { setWindowTitle(uiText(QStringLiteral("Compare versions"))); });
    // The right side shows the current version, else the first; the left the
    // first other version, else the last.
    if (!_versions.empty()) {
        // An id that is not in the list gives null here and is treated like no id at all. With ids
        // 7, 5, 3 and current 5, the right side becomes 5 and the left 7; without a current
        // version the right is 7 and the left 5.
        const NodeVersion *current = currentVersionId ? find(*currentVersionId) : nullptr;
        _right = current ? *current : _versions.front();
        // This value stays only when the loop finds no version with another id, as with a single
        // version, which is then compared with itself.
        _left = _versions.back();
        for (const NodeVersion &version : _versions) {
            if (version.id != _right.id) {
                _left = version;
                break;
            }
        }
    }
    // Takes over the passed scale only when it matches a zoom step, and stores the step itself, so
    // that changeTextScale() can find its position later. Any other scale leaves the member's
    // initial value.
    for (double step : zoomSteps) {
        if (std::abs(step - textScale) < 1e-9)
            _textScale = step;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = new LocalizedText(QStringLiteral("Compare versions"), this);
    applyTextStyle(title, AppTextStyle::titleLarge);
    titleRow->addWidget(title, 1);
    _zoomOut = new IconButton(QStringLiteral("zoom_out"), QStringLiteral("Zoom out"), [this]() { changeTextScale(-1); },
                              this);
    _zoomOut->setObjectName(QStringLiteral("ComparisonZoomOut"));
    _zoomReset = new QToolButton(this);
    _zoomReset->setObjectName(QStringLiteral("version-comparison-zoom"));
    _zoomReset->setAutoRaise(true);
    applyTextStyle(_zoomReset, AppTextStyle::labelLarge);
    Tooltip::attach(_zoomReset, QStringLiteral("Reset zoom"));
    connect(_zoomReset, &QToolButton::clicked, this, &VersionComparisonDialog::resetTextScale);
    _zoomIn = new IconButton(QStringLiteral("zoom_in"), QStringLiteral("Zoom in"), [this]() { changeTextScale(1); },
                             this);
    _zoomIn->setObjectName(QStringLiteral("ComparisonZoomIn"));
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this]() { reject(); }, this);
    close->setObjectName(QStringLiteral("ComparisonCloseIcon"));
    titleRow->addWidget(_zoomOut);
    titleRow->addWidget(_zoomReset);
    titleRow->addWidget(_zoomIn);
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    _leftSelector = new QComboBox(this);
    _leftSelector->setObjectName(QStringLiteral("LeftVersionSelector"));
    _rightSelector = new QComboBox(this);
    _rightSelector->setObjectName(QStringLiteral("RightVersionSelector"));
    for (QComboBox *selector : {_leftSelector, _rightSelector}) {
        selector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QFontMetrics metrics(selector->font());
        for (const NodeVersion &version : _versions) {
            const QString entry = sideTitle(version);
            // The item carries the version id as its data; both the handlers below and redraw() go
            // by this id, not by the text, which may be elided. The full title remains available
            // as the item's tooltip.
            selector->addItem(metrics.elidedText(entry, Qt::ElideRight, selectorTextWidth), version.id);
            selector->setItemData(selector->count() - 1, entry, Qt::ToolTipRole);
        }
    }
    // The activated signal comes only from a user's choice, not from setCurrentIndex(), so
    // redraw() can set the selectors without being called again through these handlers.
    connect(_leftSelector, &QComboBox::activated, this,
            [this](int index) { chooseLeft(_leftSelector->itemData(index).toLongLong()); });
    connect(_rightSelector, &QComboBox::activated, this,
            [this](int index) { chooseRight(_rightSelector->itemData(index).toLongLong()); });
    _swap = new IconButton(QStringLiteral("swap_horiz"), QStringLiteral("Swap versions"), [this]() { swap(); }, this);
    _swap->setObjectName(QStringLiteral("SwapVersions"));
    _selectors = new QBoxLayout(QBoxLayout::LeftToRight);
    _selectors->setSpacing(8);
    _selectors->addWidget(labelled(QStringLiteral("Left version"), _leftSelector, this), 1);
    _selectors->addWidget(_swap, 0, Qt::AlignBottom | Qt::AlignHCenter);
    _selectors->addWidget(labelled(QStringLiteral("Right version"), _rightSelector, this), 1);
    column->addLayout(_selectors);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (std::size_t i = 0; i < _chips.size(); ++i) {
        _chips[i] = new MetricChip(this);
        _chips[i]->setObjectName(QStringLiteral("ComparisonChip%1").arg(i));
        chips->addWidget(_chips[i]);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    // The panels start without title or text; redraw() at the end of the constructor fills them.
    _leftPanel = new VersionDiffTextPanel(QString(), {}, _textScale, this);
    _leftPanel->setObjectName(QStringLiteral("LeftDiffPanel"));
    _rightPanel = new VersionDiffTextPanel(QString(), {}, _textScale, this);
    _rightPanel->setObjectName(QStringLiteral("RightDiffPanel"));
    _panels = new QBoxLayout(QBoxLayout::LeftToRight);
    _panels->setSpacing(12);
    _panels->addWidget(_leftPanel, 1);
    _panels->addWidget(_rightPanel, 1);
    column->addLayout(_panels, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *closeButton = new LocalizedButton(QStringLiteral("Close"), ButtonKind::text, this);
    closeButton->setObjectName(QStringLiteral("ComparisonClose"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *makeCurrent = new LocalizedButton(QStringLiteral("Make right current"), ButtonKind::outlined, this);
    makeCurrent->setObjectName(QStringLiteral("ComparisonMakeCurrent"));
    connect(makeCurrent, &QPushButton::clicked, this,
            [this]() { finish(VersionComparisonActionType::makeCurrent); });
    auto *newVersion = new LocalizedButton(QStringLiteral("New from right"), ButtonKind::filled, this);
    newVersion->setObjectName(QStringLiteral("ComparisonNewFromRight"));
    connect(newVersion, &QPushButton::clicked, this, [this]() { finish(VersionComparisonActionType::createVersion); });
    actions->addWidget(closeButton);
    actions->addWidget(makeCurrent);
    actions->addWidget(newVersion);
    column->addLayout(actions);
    // Keeping the right version and making a new one from it are choices
    // of equal weight: Enter in a selector makes neither.
    setEnterAction(*this, nullptr);
    // Must come after all widgets are built, because redraw() uses the zoom buttons, selectors,
    // chips, panels and both switchable layouts.
    redraw();
    // A new language changes the wording of the counts but not the counts, so only the chips are
    // presented again, from the stored statistics and without another diff.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &VersionComparisonDialog::presentChips);
}

// Linear search by id; null when no version has it. The pointer refers into _versions, so it holds
// only while that vector is unchanged; callers copy the version at once.
const NodeVersion *VersionComparisonDialog::find(qint64 versionId) const
{
    for (const NodeVersion &version : _versions) {
        if (version.id == versionId)
            return &version;
    }
    return nullptr;
}

QString VersionComparisonDialog::sideTitle(const NodeVersion &version) const
{
    return versionPositionLabel(_versions, version) + QStringLiteral(" · ") + version.label;
}

// An id that is not in the list changes nothing. The same version may be chosen on both sides,
// since no check against the other side is made.
void VersionComparisonDialog::chooseLeft(qint64 versionId)
{
    if (const NodeVersion *version = find(versionId)) {
        _left = *version;
        redraw();
    }
}

void VersionComparisonDialog::chooseRight(qint64 versionId)
{
    if (const NodeVersion *version = find(versionId)) {
        _right = *version;
        redraw();
    }
}

void VersionComparisonDialog::swap()
{
    // The qualified name is needed: inside the class a plain swap would find this member function,
    // which takes no arguments.
    std::swap(_left, _right);
    redraw();
}

// Moves by delta places in zoomSteps and stops at either end. A scale that matches no step leaves
// the index at -1, and the clamp then turns a move of 1 or -1 into the first step.
void VersionComparisonDialog::changeTextScale(int delta)
{
    int index = -1;
    for (std::size_t i = 0; i < zoomSteps.size(); ++i) {
        if (std::abs(zoomSteps[i] - _textScale) < 1e-9)
            index = int(i);
    }
    index = std::clamp(index + delta, 0, int(zoomSteps.size()) - 1);
    _textScale = zoomSteps[std::size_t(index)];
    redraw();
}

void VersionComparisonDialog::resetTextScale()
{
    _textScale = 1.0;
    redraw();
}

// The action is stored before accept(), since the caller reads it once exec() has returned. It
// carries its own copy of the version that is on the right at that moment, so after a swap it is
// the former left one.
void VersionComparisonDialog::finish(VersionComparisonActionType type)
{
    _action = VersionComparisonAction{type, _right};
    accept();
}

// Brings all that is visible in line with _left, _right and _textScale. Call it after every change
// to one of them. It diffs both texts anew each time, even when only the zoom changed.
void VersionComparisonDialog::redraw()
{
    // The tolerance keeps a button from staying enabled at the end of the range because of a tiny
    // floating-point difference.
    _zoomOut->setEnabled(_textScale > zoomSteps.front() + 1e-9);
    _zoomIn->setEnabled(_textScale < zoomSteps.back() - 1e-9);
    // Rounds instead of truncating: 1.15 * 100 is slightly below 115 in floating point and would
    // otherwise show as 114%.
    _zoomReset->setText(QString::number(std::lround(_textScale * 100)) + QStringLiteral("%"));
    _zoomReset->setEnabled(std::abs(_textScale - 1.0) >= 1e-9);
    _leftSelector->setCurrentIndex(_leftSelector->findData(_left.id));
    _rightSelector->setCurrentIndex(_rightSelector->findData(_right.id));

    const VersionTextDiff diff = buildVersionTextDiff(_left.content, _right.content);
    // Kept as a member so that presentChips() can word the counts again when the language changes.
    _stats = diff.stats;
    presentChips();
    _leftPanel->setContent(sideTitle(_left), diff.left, _textScale);
    _rightPanel->setContent(sideTitle(_right), diff.right, _textScale);
    arrange();
}

// Writes the added words, removed words and changed paragraphs of the last diff into the three
// chips. A count of zero has its own wording without a sign, so it reads "0 words" and not "+0
// words".
void VersionComparisonDialog::presentChips()
{
    _chips[0]->present(QStringLiteral("add"),
                       _stats.addedWords > 0
                           ? countedText(_stats.addedWords, QStringLiteral("+{count} word"), QStringLiteral("+{count} words"))
                           : countedText(0, QStringLiteral("{count} word"), QStringLiteral("{count} words")),
                       ColorRole::surfaceContainerLowest, ColorRole::onSurfaceVariant);
    _chips[1]->present(QStringLiteral("remove"),
                       _stats.removedWords > 0
                           ? countedText(_stats.removedWords, QStringLiteral("-{count} word"), QStringLiteral("-{count} words"))
                           : countedText(0, QStringLiteral("{count} word"), QStringLiteral("{count} words")),
                       ColorRole::surfaceContainerLowest, ColorRole::onSurfaceVariant);
    _chips[2]->present(QStringLiteral("subject"),
                       countedText(_stats.changedParagraphs, QStringLiteral("{count} paragraph"),
                                   QStringLiteral("{count} paragraphs")),
                       ColorRole::surfaceContainerLowest, ColorRole::onSurfaceVariant);
}

// Chooses between a row and a column for the selectors and for the panels, each by its own
// threshold, so one pair may already be stacked while the other is still side by side. The swap
// icon turns with the selectors.
void VersionComparisonDialog::arrange()
{
    // The 40 pixels are the left and right margins of the main layout, 20 each; a dialog 1000 wide
    // leaves 960. Change this together with those margins.
    const int available = width() - 40;
    const bool row = available >= selectorsInRowFrom;
    _selectors->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _swap->setIconName(row ? QStringLiteral("swap_horiz") : QStringLiteral("swap_vert"));
    _panels->setDirection(available >= panelsSideBySideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// The width that redraw() used in the constructor is not yet the shown one, so the arrangement is
// decided again at each resize.
void VersionComparisonDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    arrange();
}

// Runs the dialog modally and returns once it is closed. Close and Escape reject it and give no
// value; only the two action buttons, through finish(), lead to a result.
std::optional<VersionComparisonAction> showVersionComparisonDialog(QWidget *parent,
                                                                   std::optional<qint64> currentVersionId,
                                                                   std::vector<NodeVersion> versions,
                                                                   double textScale)
{
    VersionComparisonDialog dialog(currentVersionId, std::move(versions), textScale, parent);
    // The comparison fills the window.
    fillWindow(dialog, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog lives on this stack frame, so its action is handed over by value before it is
    // destroyed.
    return dialog.action();
}

} // namespace zembra
