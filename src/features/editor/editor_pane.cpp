#include "features/editor/editor_pane.h"

#include "features/editor/editor_text_model.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zembra {

EditorPane::EditorPane(EditorPaneInputs inputs, QWidget *parent)
    : InputsPlaceholder(QStringLiteral("EditorPane"), std::move(inputs), parent)
{
    // The placeholder's name and details give way to the two fields.
    QLayout *layout = replaceContent();
    layout->setContentsMargins(32, 20, 32, 12);
    layout->setSpacing(8);
    _title = new QLineEdit(this);
    _title->setObjectName(QStringLiteral("EditorTitleField"));
    _title->setFrame(false);
    applyTextStyle(_title, AppTextStyle::headlineSmall);
    layout->addWidget(_title);
    _body = new QPlainTextEdit(this);
    _body->setObjectName(QStringLiteral("EditorBodyField"));
    _body->setFrameShape(QFrame::NoFrame);
    applyTextStyle(_body, AppTextStyle::bodyLarge);
    layout->addWidget(_body);
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("EditorStatusLine"));
    applyTextStyle(_status, AppTextStyle::labelMedium);
    setThemeForeground(_status, ColorRole::onSurfaceVariant);
    layout->addWidget(_status);

    QObject::connect(_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (_boundTitle && !_pushing)
            _boundTitle->setText(text);
    });
    QObject::connect(_body, &QPlainTextEdit::textChanged, this, [this]() {
        if (_boundBody && !_pushing)
            _boundBody->setText(_body->toPlainText());
    });
    bind();
}

void EditorPane::refresh(EditorPaneInputs inputs)
{
    setInputs(std::move(inputs));
    bind();
}

void EditorPane::bind()
{
    const EditorPaneInputs &in = inputs();
    if (_boundTitle != in.titleController) {
        if (_boundTitle)
            QObject::disconnect(_boundTitle, nullptr, this, nullptr);
        _boundTitle = in.titleController;
        if (_boundTitle)
            QObject::connect(_boundTitle, &EditorTextModel::changed, this, [this]() { pullFromModels(); });
    }
    if (_boundBody != in.bodyController) {
        if (_boundBody)
            QObject::disconnect(_boundBody, nullptr, this, nullptr);
        _boundBody = in.bodyController;
        if (_boundBody)
            QObject::connect(_boundBody, &EditorTextModel::changed, this, [this]() { pullFromModels(); });
    }
    const bool editable = in.canEdit && !in.currentVersionLocked;
    _title->setReadOnly(!editable);
    _body->setReadOnly(!editable);
    _title->setEnabled(in.canEdit);
    _body->setEnabled(in.canEdit);
    QFont font = textFont(AppTextStyle::bodyLarge);
    font.setPixelSize(std::max(8, int(font.pixelSize() * in.textScale)));
    if (_body->font() != font)
        _body->setFont(font);
    QString status = uiText(in.saving ? QStringLiteral("Saving")
                                      : in.saved ? QStringLiteral("Saved") : QStringLiteral("Unsaved changes"));
    status += QStringLiteral(" · ") + uiText(QString::number(in.metrics.words) + QStringLiteral(" words"));
    _status->setText(status);
    pullFromModels();
}

void EditorPane::pullFromModels()
{
    _pushing = true;
    if (_boundTitle && _title->text() != _boundTitle->text())
        _title->setText(_boundTitle->text());
    if (_boundBody && _body->toPlainText() != _boundBody->text())
        _body->setPlainText(_boundBody->text());
    _pushing = false;
}

} // namespace zembra
