/*
 * Carries the choices for translating one branch from the dialog's controls to its caller, which
 * reads them from request() once the dialog has closed; it stays empty if nothing was confirmed.
 */
#pragma once

#include "data/ai/ai_structure_service.h"

#include <QDialog>

#include <optional>

class QComboBox;

namespace zembra {

class AiTaskSettingsFields;
class LocalizedButton;

// "Translate selected branch": the target language and the model and depth
// of this request.
class AiBranchTranslationDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 600;

    AiBranchTranslationDialog(const AiSettings &settings, const QString &projectLanguageCode,
                              const QString &branchTitle, QWidget *parent = nullptr);

    const std::optional<AiBranchTranslationRequest> &request() const { return _request; }
    QString language() const { return _language; }
    QComboBox *languageField() const { return _languageBox; }
    LocalizedButton *translateButton() const { return _translate; }
    void translate();

private:
    AiSettings _settings;
    // The drop-down holds this member's address and writes each choice into it, so the text is
    // current before translate() runs.
    QString _language;
    QString _model;
    AiReasoningEffort _reasoningEffort;
    std::optional<AiBranchTranslationRequest> _request;
    QComboBox *_languageBox;
    AiTaskSettingsFields *_settingsFields;
    LocalizedButton *_translate;
};

} // namespace zembra
