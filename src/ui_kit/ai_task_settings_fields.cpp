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

namespace zembra {

namespace ai_task_settings {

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
    _layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(gap);
    _model = new QComboBox();
    _model->setObjectName(QStringLiteral("AiTaskModel"));
    _reasoning = new QComboBox();
    _reasoning->setObjectName(QStringLiteral("AiTaskReasoning"));
    _layout->addWidget(labelledField(QStringLiteral("memory"), QStringLiteral("Model level"), _model, this), 1,
                       Qt::AlignTop);
    _layout->addWidget(
        labelledField(QStringLiteral("psychology"), QStringLiteral("Reasoning depth"), _reasoning, this), 1,
        Qt::AlignTop);
    connect(_model, &QComboBox::activated, this, [this](int index) {
        if (_filling || index < 0 || !_inputs.onModelChanged)
            return;
        _inputs.onModelChanged(_model->itemData(index).toString());
    });
    connect(_reasoning, &QComboBox::activated, this, [this](int index) {
        if (_filling || index < 0 || !_inputs.onReasoningEffortChanged)
            return;
        _inputs.onReasoningEffortChanged(AiReasoningEffort(_reasoning->itemData(index).toInt()));
    });
    // The labels of the choices follow the interface language.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, &AiTaskSettingsFields::fill);
    fill();
    arrange(width());
}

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
    for (const QString &model : ai_task_settings::modelChoices(_inputs.settings.model))
        _model->addItem(ai_task_settings::modelLabel(model), model);
    _model->setCurrentIndex(_model->findData(_inputs.model));
    _reasoning->clear();
    for (const AiReasoningEffort effort : allAiReasoningEfforts)
        _reasoning->addItem(uiText(label(effort)), int(effort));
    _reasoning->setCurrentIndex(_reasoning->findData(int(_inputs.reasoningEffort)));
    _filling = false;
}

void AiTaskSettingsFields::arrange(int width)
{
    _layout->setDirection(width >= sideBySideMinWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void AiTaskSettingsFields::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}


} // namespace zembra
