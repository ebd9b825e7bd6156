/*
 * Builds a pair of drop-downs, one for the model and one for the reasoning effort, from a set of
 * inputs that also carries the callbacks to run on a choice. The inputs are the only source of
 * what is shown: the constructor, new inputs and a language change all go through the same refill,
 * which rebuilds both lists and selects the current values. A user's pick is not stored here but
 * passed to the matching callback, whose owner may answer with new inputs. The two fields stand
 * side by side or stacked depending on the width, and the height reported to the parent follows
 * the same threshold.
 */
#include "ui_kit/ai_task_settings_fields.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace zembra {

namespace ai_task_settings {

// The configured model comes first and a preset with the same id is not repeated: with "b"
// configured and presets a, b, c the list is b, a, c.
QStringList modelChoices(const QString &configuredModel)
{
    QStringList choices{configuredModel};
    for (const AiModelPreset &preset : aiModelPresets) {
        const QString id = QString::fromUtf16(preset.modelId);
        if (!choices.contains(id))
            choices << id;
    }
    return choices;
}

// A preset reads as its label, a dash and the id, so "Fast" with id "m-1" gives "Fast - m-1"; an
// id that matches no preset is shown as it is.
QString modelLabel(const QString &model)
{
    for (const AiModelPreset &preset : aiModelPresets) {
        if (model == QString::fromUtf16(preset.modelId))
            return uiText(QString::fromUtf16(preset.label)) + QStringLiteral(" - ") + model;
    }
    return model;
}

} // namespace ai_task_settings

namespace {

// A field: the icon and the translated label above its drop-down.
QWidget *labelledField(const QString &icon, const QString &englishLabel, QComboBox *box, QWidget *parent)
{
    auto *field = new QWidget(parent);
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout();
    row->setSpacing(6);
    auto *glyph = new QLabel(field);
    setThemeIcon(glyph, icon, 18, ColorRole::onSurfaceVariant);
    row->addWidget(glyph);
    auto *label = new LocalizedText(englishLabel, field);
    applyTextStyle(label, AppTextStyle::labelLarge);
    setThemeForeground(label, ColorRole::onSurfaceVariant);
    row->addWidget(label, 1);
    column->addLayout(row);
    box->setParent(field);
    // The width hint comes from the eight characters set below plus an icon, not from the longest
    // entry, so a long model label does not widen the field.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    column->addWidget(box);
    return field;
}

} // namespace

AiTaskSettingsFields::AiTaskSettingsFields(AiTaskSettingsFieldsInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("AiTaskSettingsFields"));
    // The fields are laid out on a row of their own: the widget itself has
    // no layout, so that what it asks of its parent's layout (heightForWidth)
    // is reckoned from the width it is offered, not from the arrangement it
    // was last given.
    _row = new QWidget(this);
    _layout = new QBoxLayout(QBoxLayout::TopToBottom, _row);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(gap);
    // Created without a parent; labelledField() places each box under its field, which then owns
    // it.
    _model = new QComboBox();
    _model->setObjectName(QStringLiteral("AiTaskModel"));
    _reasoning = new QComboBox();
    _reasoning->setObjectName(QStringLiteral("AiTaskReasoning"));
    // Equal stretch gives both fields the same share of the row. The size methods read the items
    // by position, so the model must stay item 0 and the reasoning effort item 1.
    _layout->addWidget(labelledField(QStringLiteral("memory"), QStringLiteral("Model level"), _model, _row), 1,
                       Qt::AlignTop);
    _layout->addWidget(
        labelledField(QStringLiteral("psychology"), QStringLiteral("Reasoning depth"), _reasoning, _row), 1,
        Qt::AlignTop);
    // activated comes from the user's action only, also when the current entry is picked again, so
    // the callback may receive an unchanged value.
    connect(_model, &QComboBox::activated, this, [this](int index) {
        if (_filling || index < 0 || !_inputs.onModelChanged)
            return;
        // A copy: the dialog answers a choice by giving the fields new
        // inputs, which replaces the callback while it runs.
        const auto changed = _inputs.onModelChanged;
        changed(_model->itemData(index).toString());
    });
    connect(_reasoning, &QComboBox::activated, this, [this](int index) {
        if (_filling || index < 0 || !_inputs.onReasoningEffortChanged)
            return;
        // A copy, as for the model.
        const auto changed = _inputs.onReasoningEffortChanged;
        changed(AiReasoningEffort(_reasoning->itemData(index).toInt()));
    });
    // The labels of the choices follow the interface language.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, &AiTaskSettingsFields::fill);
    fill();
    arrange(width());
}

// Replaces the callbacks along with the values, then refills; no callback runs from this.
void AiTaskSettingsFields::setInputs(AiTaskSettingsFieldsInputs inputs)
{
    _inputs = std::move(inputs);
    fill();
}

bool AiTaskSettingsFields::sideBySide() const
{
    return _layout->direction() == QBoxLayout::LeftToRight;
}

void AiTaskSettingsFields::fill()
{
    _filling = true;
    _model->clear();
    // The list is built from the configured model but the selection below from the chosen one, so
    // the configured model stays first whatever is picked. A chosen model that is not in the list
    // gives index -1 and leaves the box with no selection.
    for (const QString &model : ai_task_settings::modelChoices(_inputs.settings.model))
        _model->addItem(ai_task_settings::modelLabel(model), model);
    _model->setCurrentIndex(_model->findData(_inputs.model));
    _reasoning->clear();
    // The effort is kept as an int in the item data; the lookup below and the cast back in the
    // activated handler both rely on that form.
    for (const AiReasoningEffort effort : allAiReasoningEfforts)
        _reasoning->addItem(uiText(label(effort)), int(effort));
    _reasoning->setCurrentIndex(_reasoning->findData(int(_inputs.reasoningEffort)));
    _filling = false;
}

// The height is that of the taller field alone, as if side by side; the height needed when stacked
// is told by heightForWidth().
QSize AiTaskSettingsFields::sizeHint() const
{
    const QSize model = _layout->itemAt(0)->sizeHint();
    const QSize reasoning = _layout->itemAt(1)->sizeHint();
    return {std::max(model.width(), reasoning.width()), std::max(model.height(), reasoning.height())};
}

QSize AiTaskSettingsFields::minimumSizeHint() const
{
    const QSize model = _layout->itemAt(0)->minimumSize();
    const QSize reasoning = _layout->itemAt(1)->minimumSize();
    return {std::max(model.width(), reasoning.width()), std::max(model.height(), reasoning.height())};
}

// Must use the same threshold as arrange(), or the height granted would not fit the arrangement.
// With fields 50 and 60 high it gives 60 side by side and 110 plus the gap when stacked.
int AiTaskSettingsFields::heightForWidth(int width) const
{
    const int model = _layout->itemAt(0)->sizeHint().height();
    const int reasoning = _layout->itemAt(1)->sizeHint().height();
    return width >= sideBySideMinWidth ? std::max(model, reasoning) : model + gap + reasoning;
}

void AiTaskSettingsFields::arrange(int width)
{
    _layout->setDirection(width >= sideBySideMinWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void AiTaskSettingsFields::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
    // No layout manages the row, so it has to be sized by hand here; the direction is set first,
    // so that the fields are placed in the arrangement for the new width.
    _row->setGeometry(rect());
}


} // namespace zembra
