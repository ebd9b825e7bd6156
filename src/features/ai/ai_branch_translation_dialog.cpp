/*
 * Asks for the target language, model and effort of one branch translation and stores them as a
 * request for the caller. The choices are kept in members, and translate() gathers these before
 * accepting. The confirm button needs no check, because the language starts with a value and the
 * drop-down never writes an empty one.
 */
#include "features/ai/ai_branch_translation_dialog.h"

#include "features/ai/ai_article_languages.h"
#include "ui_kit/ai_dialog_parts.h"
#include "ui_kit/ai_task_settings_fields.h"
#include "l10n/localized_button.h"
#include "ui_kit/labelled_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zembra {

// The preselected target is the other language of a pair: "ru" gives English, while "en", "de" or
// an empty code give Russian.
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
    _languageBox = articleLanguageBox(QStringLiteral("translation-language"), &_language, this);
    column->addWidget(labelledField("Target language", _languageBox));
    column->addSpacing(4);
    _settingsFields = new AiTaskSettingsFields({}, this);
    ai_dialog::bindRequestSettings(_settingsFields, _settings, &_model, &_reasoningEffort);
    column->addWidget(_settingsFields);

    _translate = ai_dialog::cancelAndConfirm(this, column, QStringLiteral("translation-cancel"), "Translate", QStringLiteral("translate-branch"),
                                     QStringLiteral("translate"));
    connect(_translate, &QPushButton::clicked, this, &AiBranchTranslationDialog::translate);
}

void AiBranchTranslationDialog::translate()
{
    // Filled by position: swapping the language and the model, both strings, would still compile.
    // The request must be stored before accept(), which ends the dialog.
    _request = AiBranchTranslationRequest{_language, _model, _reasoningEffort};
    accept();
}

} // namespace zembra
