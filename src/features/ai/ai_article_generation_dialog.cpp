/*
 * Collects the inputs for one AI-written article and turns them into a request that the caller
 * reads after the dialog closes. Each edit of the topic or word count reaches redraw(), which
 * enables the confirm button by canGenerate(); the brief may stay empty. The language, model and
 * effort are kept in members whose addresses are given to the controls. generate() checks the same
 * condition again, stores the request and only then accepts.
 */
#include "features/ai/ai_article_generation_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "features/ai/ai_article_languages.h"
#include "ui_kit/ai_dialog_parts.h"
#include "ui_kit/dialog_enter_key.h"
#include "ui_kit/ai_task_settings_fields.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "ui_kit/labelled_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace zembra {

namespace {

// Brief height in text lines, with 12 pixels added: a line spacing of 16 gives 60 to 108.
constexpr int briefMinLines = 3;
constexpr int briefMaxLines = 6;

// Text that is empty, not a number or too large for an int makes toInt fail, and a number outside
// the request's own limits is refused too; both limits themselves are accepted.
std::optional<int> targetWords(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < AiArticleGenerationRequest::minTargetWords || value > AiArticleGenerationRequest::maxTargetWords)
        return std::nullopt;
    return value;
}

} // namespace

// Russian is preselected for the code "ru" and English for any other, such as "de" or an empty
// one.
AiArticleGenerationDialog::AiArticleGenerationDialog(const AiSettings &settings, const QString &projectLanguageCode,
                                                     QWidget *parent)
    : QDialog(parent)
    , _settings(settings)
    , _language(projectLanguageCode == QLatin1String("ru") ? QStringLiteral("Russian") : QStringLiteral("English"))
    , _model(settings.model)
    , _reasoningEffort(settings.reasoningEffort)
{
    setObjectName(QStringLiteral("AiArticleGenerationDialog"));
    QVBoxLayout *column = ai_dialog::frame(this, QStringLiteral("auto_awesome"),
                                           QStringLiteral("Generate article with AI"), contentWidth);
    _topic = new QLineEdit(this);
    _topic->setObjectName(QStringLiteral("article-topic"));
    // redraw() uses _generate, which is created further down, so the text of _topic and _words
    // must not change before that.
    connect(_topic, &QLineEdit::textChanged, this, &AiArticleGenerationDialog::redraw);
    column->addWidget(labelledField("Article topic or title", _topic));

    _brief = new QPlainTextEdit(this);
    _brief->setObjectName(QStringLiteral("article-brief"));
    const int line = _brief->fontMetrics().lineSpacing();
    _brief->setMinimumHeight(line * briefMinLines + 12);
    _brief->setMaximumHeight(line * briefMaxLines + 12);
    column->addWidget(labelledField("Brief and source facts", _brief));

    auto *row = new QHBoxLayout();
    row->setSpacing(12);
    _languageBox = articleLanguageBox(QStringLiteral("article-language"), &_language, this);
    _words = new QLineEdit(QStringLiteral("1500"), this);
    _words->setObjectName(QStringLiteral("article-word-count"));
    // The validator only keeps out non-digits and still lets an empty field or a huge number
    // through; targetWords() does the range check.
    _words->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _words));
    connect(_words, &QLineEdit::textChanged, this, &AiArticleGenerationDialog::redraw);
    row->addWidget(labelledField("Language", _languageBox), 1);
    row->addWidget(labelledField("Target words", _words), 1);
    column->addLayout(row);

    column->addSpacing(4);
    _settingsFields = new AiTaskSettingsFields({}, this);
    ai_dialog::bindRequestSettings(_settingsFields, _settings, &_model, &_reasoningEffort);
    column->addWidget(_settingsFields);

    _generate = ai_dialog::cancelAndConfirm(this, column, QStringLiteral("article-cancel"), "Generate article", QStringLiteral("generate-article"),
                                     QStringLiteral("auto_awesome"));
    connect(_generate, &QPushButton::clicked, this, &AiArticleGenerationDialog::generate);
    redraw();
    _topic->setFocus(Qt::OtherFocusReason);
    // Enter in a field presses none of the buttons.
    setEnterAction(*this, nullptr);
}

bool AiArticleGenerationDialog::canGenerate() const
{
    return !ecma::isBlank(_topic->text()) && targetWords(_words->text()).has_value();
}

void AiArticleGenerationDialog::generate()
{
    if (!canGenerate())
        return;
    AiArticleGenerationRequest request;
    request.topic = ecma::trim(_topic->text());
    request.language = _language;
    // canGenerate() has just found a value for the same text, so the optional can be dereferenced.
    request.targetWords = *targetWords(_words->text());
    request.brief = ecma::trim(_brief->toPlainText());
    request.model = _model;
    request.reasoningEffort = _reasoningEffort;
    _request = std::move(request);
    accept();
}

void AiArticleGenerationDialog::redraw()
{
    _generate->setEnabled(canGenerate());
}

} // namespace zembra
