/*
 * Collects what an AI analysis run needs: a scope, a set of analysis kinds, the text type,
 * audience, market and model settings. The chosen kinds live in one ordered set, and the check
 * boxes, counter and buttons are only a picture of it: every change goes to the set first and
 * redraw() then brings the widgets into line. The other choices are kept in members or read from
 * their fields when analyze() builds the request and accepts the dialog. The constructor must have
 * made all widgets before redraw() first runs.
 */
#include "features/analytics/audience_analysis_dialog.h"

#include "data/analytics/ai_audience_report_labels.h"
#include "data/util/ecma_whitespace.h"
#include "ui_kit/ai_dialog_parts.h"
#include "ui_kit/dialog_enter_key.h"
#include "ui_kit/ai_task_settings_fields.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_items.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "ui_kit/labelled_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

namespace {

constexpr int fieldGap = 12;
constexpr int settingsGap = 16;
constexpr int kindGap = 8;
constexpr int groupPadding = 12;
constexpr int scopeMenuMaxHeight = 360;
constexpr int fieldIconSize = 20;

// Each kind's numeric value is also its index in _kindBoxes, so the values must run from 0 to
// kindCount - 1. A kind missing from this list would have no check box, and redraw() and
// arrangeKinds() would meet a null pointer.
constexpr std::array<AiAnalysisKind, AudienceAnalysisDialog::kindCount> allKinds{
    AiAnalysisKind::basicReview,       AiAnalysisKind::audience,          AiAnalysisKind::engagement,
    AiAnalysisKind::structureLogic,    AiAnalysisKind::genreExpectations, AiAnalysisKind::argumentEvidence,
    AiAnalysisKind::publishingPosition, AiAnalysisKind::storyConsistency, AiAnalysisKind::authorshipSignals};

// The order has to follow the enumeration's numeric values, because the constructor selects the
// current item with int(_documentKind) as its index.
constexpr std::array<AudienceDocumentKind, 3> documentKinds{AudienceDocumentKind::fiction,
                                                             AudienceDocumentKind::nonfiction,
                                                             AudienceDocumentKind::article};

// Folders and notes cannot be chosen as a scope; every other node type can.
bool eligible(const BookNode &node)
{
    return node.nodeType != BookNodeType::folder && node.nodeType != BookNodeType::note;
}

// A field with its icon in front, the label above the editor.
QWidget *iconField(const QString &icon, const char *englishLabel, QWidget *editor, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Aligned to the bottom so that the icon stands beside the editor and not beside the label
    // above it.
    row->addWidget(ai_dialog::icon(icon, fieldIconSize, ColorRole::onSurfaceVariant, holder), 0, Qt::AlignBottom);
    row->addWidget(labelledField(englishLabel, editor), 1);
    return holder;
}

} // namespace

AudienceAnalysisDialog::AudienceAnalysisDialog(AudienceAnalysisDialogInputs inputs, QWidget *parent)
    : QDialog(parent)
    , _documentKind(inputs.documentKind)
    , _model(inputs.settings.model)
    , _reasoningEffort(inputs.settings.reasoningEffort)
{
    setObjectName(QStringLiteral("AudienceAnalysisDialog"));
    QVBoxLayout *outer = ai_dialog::frame(this, QStringLiteral("auto_awesome"), QStringLiteral("AI analysis"),
                                          contentWidth);
    QVBoxLayout *column = nullptr;
    QWidget *body = ai_dialog::scrollingBody(this, outer, &column);
    column->setSpacing(fieldGap);

    // The scope: the whole book, then every section by title.
    std::vector<const BookNode *> scopes;
    // The list holds pointers into inputs.nodes. They stay valid because inputs is the
    // constructor's own copy and its nodes are not changed here.
    for (const BookNode &node : inputs.nodes) {
        if (eligible(node))
            scopes.push_back(&node);
    }
    // Case is ignored, and titles that differ only in case keep the order of the input. The
    // comparison is by character code, not by language rules, so a title starting with "é" comes
    // after one starting with "z".
    std::stable_sort(scopes.begin(), scopes.end(), [](const BookNode *a, const BookNode *b) {
        return a->title.toLower() < b->title.toLower();
    });
    _scope = new QComboBox(body);
    _scope->setObjectName(QStringLiteral("audience-analysis-scope"));
    // Turns a height in pixels into a number of items: with a font height of 17 an item counts as
    // 25, and 360 / 25 shows 14. The lower bound of 1 keeps the divisor positive.
    _scope->setMaxVisibleItems(scopeMenuMaxHeight / std::max(1, _scope->fontMetrics().height() + 8));
    _scope->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _scope->setMinimumContentsLength(20);
    _scope->view()->setTextElideMode(Qt::ElideRight);
    // The id 0 stands for the whole book; analyze() leaves the scope of the request unset for it.
    addLocalizedItem(_scope, QStringLiteral("Whole book"), qint64(0));
    for (const BookNode *node : scopes) {
        _scope->addItem(node->title, node->id);
        if (inputs.selectedNodeId == node->id)
            _scopeId = node->id;
    }
    // findData() gives -1 for an id that is not in the list, and the bound turns that into the
    // first item, the whole book. A selected folder or note never reaches _scopeId, because the
    // loop above sees only eligible nodes.
    _scope->setCurrentIndex(std::max(0, _scope->findData(_scopeId)));
    // activated is sent for the user's choices only, so setting the index above does not run this
    // handler.
    connect(_scope, &QComboBox::activated, this, [this](int index) {
        _scopeId = _scope->itemData(index).toLongLong();
        redraw();
    });
    column->addWidget(iconField(QStringLiteral("account_tree"), uiKey("Analyze"), _scope, body));

    // The kinds, each one request.
    _kindGroup = new QFrame(body);
    _kindGroup->setObjectName(QStringLiteral("audienceAnalysisKinds"));
    followTheme(_kindGroup, [this]() {
        // The selector names the frame, so the border is not inherited by the labels and check
        // boxes inside it.
        _kindGroup->setStyleSheet(
            QStringLiteral("QFrame#audienceAnalysisKinds { border: 1px solid %1; border-radius: 8px; }")
                .arg(ThemeScope::instance().theme().color(ColorRole::outline).name()));
    });
    auto *group = new QVBoxLayout(_kindGroup);
    group->setContentsMargins(groupPadding, groupPadding / 2, groupPadding, groupPadding);
    group->setSpacing(kindGap);
    auto *groupTitle = new LocalizedText(UiText("Analysis types"), _kindGroup);
    applyTextStyle(groupTitle, AppTextStyle::labelLarge);
    setThemeForeground(groupTitle, ColorRole::onSurfaceVariant);
    group->addWidget(groupTitle);
    auto *countRow = new QHBoxLayout;
    countRow->setSpacing(kindGap);
    _count = new QLabel(_kindGroup);
    _count->setObjectName(QStringLiteral("audience-analysis-kind-count"));
    applyTextStyle(_count, AppTextStyle::titleSmall);
    Tooltip::attach(_count, QStringLiteral("Each type creates a separate API request"));
    countRow->addWidget(_count);
    countRow->addStretch(1);
    _selectAll = new LocalizedButton(UiText("Select all"), ButtonKind::text, _kindGroup);
    _selectAll->setObjectName(QStringLiteral("select-all-analysis-kinds"));
    connect(_selectAll, &QPushButton::clicked, this, &AudienceAnalysisDialog::selectAll);
    _clear = new LocalizedButton(UiText("Clear"), ButtonKind::text, _kindGroup);
    _clear->setObjectName(QStringLiteral("clear-analysis-kinds"));
    connect(_clear, &QPushButton::clicked, this, &AudienceAnalysisDialog::clearKinds);
    countRow->addWidget(_selectAll);
    countRow->addWidget(_clear);
    group->addLayout(countRow);
    _kindGrid = new QGridLayout;
    _kindGrid->setHorizontalSpacing(kindGap);
    _kindGrid->setVerticalSpacing(0);
    for (AiAnalysisKind kind : allKinds) {
        auto *box = new QCheckBox(_kindGroup);
        followLanguage(box, [box, kind]() { box->setText(uiText(label(kind))); });
        box->setObjectName(QStringLiteral("ai-analysis-kind-") + enumName(kind));
        // A click on a box changes the set through setKindSelected(). redraw() blocks this signal
        // while it sets the boxes itself.
        connect(box, &QCheckBox::toggled, this, [this, kind](bool on) { setKindSelected(kind, on); });
        _kindBoxes[std::size_t(kind)] = box;
    }
    group->addLayout(_kindGrid);
    // The boxes enter the grid here, arranged for the planned width. The event filter installed
    // next corrects the arrangement once the group has its real width.
    arrangeKinds(contentWidth);
    _kindGroup->installEventFilter(this);
    column->addWidget(_kindGroup);

    _documentKindBox = new QComboBox(body);
    _documentKindBox->setObjectName(QStringLiteral("audience-document-kind"));
    for (AudienceDocumentKind kind : documentKinds)
        addLocalizedItem(_documentKindBox, label(kind), int(kind));
    _documentKindBox->setCurrentIndex(int(_documentKind));
    connect(_documentKindBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            _documentKind = AudienceDocumentKind(_documentKindBox->itemData(index).toInt());
        redraw();
    });
    column->addWidget(iconField(QStringLiteral("article"), uiKey("Text type"), _documentKindBox, body));

    _audience = new QLineEdit(body);
    _audience->setObjectName(QStringLiteral("intended-audience"));
    column->addWidget(iconField(QStringLiteral("people"), uiKey("Intended audience (optional)"), _audience, body));

    _market = new QLineEdit(inputs.market, body);
    _market->setObjectName(QStringLiteral("audience-market"));
    column->addWidget(iconField(QStringLiteral("language"), uiKey("Language or market"), _market, body));

    // Adds 4 to the column's own gap of 12, which puts the settings 16 below the field above.
    column->addSpacing(settingsGap - fieldGap);
    _settingsFields = new AiTaskSettingsFields({}, body);
    // The binding receives pointers to _model and _reasoningEffort, and analyze() reads these
    // members, not the widgets.
    ai_dialog::bindRequestSettings(_settingsFields, inputs.settings, &_model, &_reasoningEffort);
    column->addWidget(_settingsFields);
    column->addStretch(1);

    QHBoxLayout *buttons = ai_dialog::actions(outer);
    auto *cancel = new LocalizedButton(UiText("Cancel"), ButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("audience-analysis-cancel"));
    _analyze = new LocalizedButton(UiText("Analyze"), ButtonKind::filled, this);
    _analyze->setObjectName(QStringLiteral("submit-audience-analysis"));
    _analyze->setIconName(QStringLiteral("auto_awesome"));
    buttons->addWidget(cancel);
    buttons->addWidget(_analyze);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_analyze, &QPushButton::clicked, this, &AudienceAnalysisDialog::analyze);
    // Comes last because redraw() uses the boxes, the counter and three of the buttons. It also
    // gives them their first state.
    redraw();
    // Enter in a field presses none of the buttons.
    setEnterAction(*this, nullptr);
}

std::vector<AiAnalysisKind> AudienceAnalysisDialog::selectedKinds() const
{
    // The set keeps the enumeration's order.
    return {_kinds.begin(), _kinds.end()};
}

void AudienceAnalysisDialog::setKindSelected(AiAnalysisKind kind, bool selected)
{
    // Adding a kind already present, or removing one that is absent, leaves the set as it was.
    if (selected)
        _kinds.insert(kind);
    else
        _kinds.erase(kind);
    redraw();
}

void AudienceAnalysisDialog::selectAll()
{
    // The set is replaced in one step and the boxes follow in a single redraw(), instead of one
    // pass for each box.
    _kinds = {allKinds.begin(), allKinds.end()};
    redraw();
}

void AudienceAnalysisDialog::clearKinds()
{
    _kinds.clear();
    redraw();
}

void AudienceAnalysisDialog::analyze()
{
    // Without a kind there is nothing to request. The button is disabled in that state too, but
    // the check holds for any other way of calling this.
    if (_kinds.empty())
        return;
    AudienceRunRequest request;
    if (_scopeId != 0)
        request.scopeNodeId = _scopeId;
    request.kinds = selectedKinds();
    request.documentKind = _documentKind;
    // The audience is optional: a field with only spaces becomes an empty string and does not stop
    // the run. The market is trimmed in the same way.
    request.intendedAudience = ecma::trim(_audience->text());
    request.market = ecma::trim(_market->text());
    request.model = _model;
    request.reasoningEffort = _reasoningEffort;
    // Stored before accept(), so that a handler of the accepted signal finds the finished request.
    _request = std::move(request);
    accept();
}

bool AudienceAnalysisDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes: the resize event is passed on, so the group still lays out its contents.
    if (watched == _kindGroup && event->type() == QEvent::Resize)
        arrangeKinds(_kindGroup->width());
    return QDialog::eventFilter(watched, event);
}

// Boxes are placed row by row. In two columns the box with index 3 goes to row 1, column 1; in one
// column it goes to row 3.
void AudienceAnalysisDialog::arrangeKinds(int width)
{
    const int columns = width >= twoColumnMinWidth ? 2 : 1;
    // Resizes come often, but the grid is rebuilt only when the number of columns changes.
    if (columns == _kindColumns)
        return;
    _kindColumns = columns;
    // removeWidget() takes a box out of the layout only; it remains a child of the group and can
    // be added again.
    for (QCheckBox *box : _kindBoxes)
        _kindGrid->removeWidget(box);
    for (std::size_t i = 0; i < _kindBoxes.size(); ++i)
        _kindGrid->addWidget(_kindBoxes[i], int(i) / columns, int(i) % columns);
    // Going back to one column must reset the second stretch to 0, or the empty column would keep
    // a share of the width.
    for (int c = 0; c < 2; ++c)
        _kindGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

void AudienceAnalysisDialog::redraw()
{
    for (AiAnalysisKind kind : allKinds) {
        QCheckBox *box = _kindBoxes[std::size_t(kind)];
        // Without the blocker setChecked() would send toggled, which calls setKindSelected() and
        // then redraw() again from inside this loop.
        const QSignalBlocker quiet(box);
        box->setChecked(_kinds.contains(kind));
    }
    _count->setText(QStringLiteral("%1 / %2").arg(_kinds.size()).arg(kindCount));
    // With nothing chosen, "Clear" and "Analyze" are disabled; with every kind chosen, only
    // "Select all" is.
    _selectAll->setEnabled(_kinds.size() < std::size_t(kindCount));
    _clear->setEnabled(!_kinds.empty());
    _analyze->setEnabled(!_kinds.empty());
}

} // namespace zembra
