/*
 * Keeps the state of one article request while its dialog is open and hands it over as a single
 * optional value. request() is empty until generate() succeeds, so an empty one after closing
 * means that nothing was confirmed.
 */
#pragma once

#include "data/ai/ai_structure_service.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace zembra {

class AiTaskSettingsFields;
class LocalizedButton;

// "Generate article with AI": the topic, a brief, the language and length,
// and the model and depth of this request.
class AiArticleGenerationDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 640;

    AiArticleGenerationDialog(const AiSettings &settings, const QString &projectLanguageCode,
                              QWidget *parent = nullptr);

    const std::optional<AiArticleGenerationRequest> &request() const { return _request; }
    // The current choice, which can be read before anything is confirmed.
    QString language() const { return _language; }
    bool canGenerate() const;
    void generate();

    QLineEdit *topicField() const { return _topic; }
    QPlainTextEdit *briefField() const { return _brief; }
    QComboBox *languageField() const { return _languageBox; }
    QLineEdit *wordsField() const { return _words; }
    LocalizedButton *generateButton() const { return _generate; }

private:
    void redraw();

    AiSettings _settings;
    QString _language;
    QString _model;
    AiReasoningEffort _reasoningEffort;
    std::optional<AiArticleGenerationRequest> _request;
    // The fields are created with the dialog as their Qt parent, which deletes them.
    QLineEdit *_topic;
    QPlainTextEdit *_brief;
    QComboBox *_languageBox;
    QLineEdit *_words;
    AiTaskSettingsFields *_settingsFields;
    LocalizedButton *_generate;
};

} // namespace zembra
