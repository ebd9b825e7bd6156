#include "features/ai/ai_branch_translation_dialog.h"

#include "features/ai/ai_article_languages.h"
#include "features/ai/ai_dialog_parts.h"
#include "features/settings/ai_task_settings_fields.h"
#include "l10n/localized_button.h"
#include "ui_kit/labelled_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

AiBranchTranslationDialog::AiBranchTranslationDialog(const AiSettings &settings, const QString &projectLanguageCode,
                                                     const QString &branchTitle, QWidget *parent)
    : QDialog(parent)
    , _settings(settings)
    , _language(projectLanguageCode == QLatin1String("ru") ? QStringLiteral("English") : QStringLiteral("Russian"))
    , _model(settings.model)
    , _reasoningEffort(settings.reasoningEffort)
{
    setObjectName(QStringLiteral("AiBranchTranslationDialog"));
    QVBoxLayout *column = ai_dialog::frame(this, QStringLiteral("translate"),
                                           QStringLiteral("Translate selected branch"), contentWidth);
    // The node's own title, shown as it is.
    auto *title = new QLabel(branchTitle, this);
    title->setObjectName(QStringLiteral("translation-branch-title"));
    applyTextStyle(title, AppTextStyle::titleMedium);
    column->addWidget(title);
    column->addSpacing(4);
    _languageBox = new QComboBox(this);
    _languageBox->setObjectName(QStringLiteral("translation-language"));
    fillArticleLanguages(_languageBox, _language);
    connect(_languageBox, &QComboBox::activated, this, [this](int index) {
        const QString chosen = _languageBox->itemData(index).toString();
        if (!chosen.isEmpty())
            _language = chosen;
    });
    column->addWidget(labelledField("Target language", _languageBox));
    column->addSpacing(4);
    _settingsFields = new AiTaskSettingsFields({}, this);
    ai_dialog::bindRequestSettings(_settingsFields, _settings, &_model, &_reasoningEffort);
    column->addWidget(_settingsFields);

    QHBoxLayout *buttons = ai_dialog::actions(column);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, this);
    cancel->setObjectName(QStringLiteral("translation-cancel"));
    _translate = new LocalizedButton(QStringLiteral("Translate"), ButtonKind::filled, this);
    _translate->setObjectName(QStringLiteral("translate-branch"));
    _translate->setIconName(QStringLiteral("translate"));
    buttons->addWidget(cancel);
    buttons->addWidget(_translate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_translate, &QPushButton::clicked, this, &AiBranchTranslationDialog::translate);
}

void AiBranchTranslationDialog::translate()
{
    _request = AiBranchTranslationRequest{_language, _model, _reasoningEffort};
    accept();
}

} // namespace zembra
