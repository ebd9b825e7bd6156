#pragma once

#include "data/ai/ai_settings.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QComboBox;

namespace zembra {

class LocalizedText;

struct AiTaskSettingsFieldsInputs
{
    // Only the configured model is read.
    AiSettings settings;
    QString model;
    AiReasoningEffort reasoningEffort = AiReasoningEffort::modelDefault;
    std::function<void(const QString &)> onModelChanged;
    std::function<void(AiReasoningEffort)> onReasoningEffortChanged;
};

namespace ai_task_settings {
// The configured model first, then the presets' models, each once.
QStringList modelChoices(const QString &configuredModel);
// A preset's model as "<translated label> - <model>", any other as it is.
QString modelLabel(const QString &model);
} // namespace ai_task_settings

// The model and reasoning-depth pickers of one AI request. It holds no state:
// the dialog that embeds it keeps both values, passes them in and replaces
// them when a callback reports a new choice (it calls a copy of the callback,
// which may thus give it new inputs while it runs).
class AiTaskSettingsFields : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sideBySideMinWidth = 520;
    static constexpr int gap = 12;

    explicit AiTaskSettingsFields(AiTaskSettingsFieldsInputs inputs, QWidget *parent = nullptr);
    void setInputs(AiTaskSettingsFieldsInputs inputs);

    QComboBox *modelField() const { return _model; }
    QComboBox *reasoningField() const { return _reasoning; }
    bool sideBySide() const;

    // The height follows the width the fields are offered, not the
    // arrangement they were last laid out in: side by side from
    // sideBySideMinWidth, one above the other below it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fill();
    void arrange(int width);

    AiTaskSettingsFieldsInputs _inputs;
    QWidget *_row;
    QBoxLayout *_layout;
    QComboBox *_model;
    QComboBox *_reasoning;
    bool _filling = false;
};

} // namespace zembra
