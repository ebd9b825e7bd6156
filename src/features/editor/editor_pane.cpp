#include "features/editor/editor_pane.h"

#include "features/editor/body_text_formatting.h"
#include "features/editor/editor_navigation_toolbar.h"
#include "features/editor/editor_status_bar.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/editor_widget_style.h"
#include "features/editor/formatting_toolbar.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

std::optional<NodeVersion> EditorPaneInputs::currentVersion() const
{
    if (!currentVersionId)
        return std::nullopt;
    for (const NodeVersion &version : versions) {
        if (version.id == *currentVersionId)
            return version;
    }
    return std::nullopt;
}

int EditorPaneInputs::unresolvedComments() const
{
    return int(std::count_if(comments.begin(), comments.end(), [](const VersionComment &c) { return !c.resolved; }));
}

EditorPane::EditorPane(EditorPaneInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("EditorPane"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Below the minimum height the whole column scrolls instead of squeezing
    // the editor.
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(_scroll);
    _column = new QWidget(_scroll);
    _column->setObjectName(QStringLiteral("EditorColumn"));
    _layout = new QVBoxLayout(_column);
    _layout->setSpacing(0);
    _scroll->setWidget(_column);

    _navigation = new EditorNavigationToolbar(_column);
    _layout->addWidget(_navigation);
    _navigationGap = new QWidget(_column);
    _navigationGap->setFixedHeight(6);
    _layout->addWidget(_navigationGap);

    _title = new QLineEdit(_column);
    _title->setObjectName(QStringLiteral("EditorTitleField"));
    _title->setFrame(false);
    applyTextStyle(_title, AppTextStyle::headlineSmall);
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _layout->addWidget(_title);
    _layout->addSpacing(8);
    _formatting = new FormattingToolbar(_column);
    _layout->addWidget(_formatting);
    _layout->addSpacing(8);

    _body = new QPlainTextEdit(_column);
    _body->setObjectName(QStringLiteral("EditorBodyField"));
    _body->setFrameShape(QFrame::NoFrame);
    _layout->addWidget(_body, 1);
    _layout->addSpacing(12);
    _status = new EditorStatusBar(_column);
    _layout->addWidget(_status);

    connect(_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (_boundTitle && !_pushing)
            _boundTitle->setText(text);
    });
    // Moving to the body is the title's next action.
    connect(_title, &QLineEdit::returnPressed, this, [this]() { _body->setFocus(Qt::TabFocusReason); });
    connect(_body, &QPlainTextEdit::textChanged, this, [this]() { pushBody(); });
    connect(_body, &QPlainTextEdit::cursorPositionChanged, this, [this]() { pushSelection(); });
    connect(_body, &QPlainTextEdit::selectionChanged, this, [this]() { pushSelection(); });
    refresh(_inputs);
}

void EditorPane::refresh(EditorPaneInputs inputs)
{
    _inputs = std::move(inputs);
    const EditorPaneInputs &in = _inputs;
    bind();
    const int m = in.focusMode ? focusMargin : margin;
    _layout->setContentsMargins(m, m, m, m);
    _navigation->setVisible(!in.focusMode);
    _navigationGap->setVisible(!in.focusMode);
    _navigation->refresh(in);
    _formatting->refresh(in);
    _status->refresh(in);

    const bool editable = in.editable();
    _title->setPlaceholderText(uiText(QStringLiteral("Chapter title")));
    _title->setReadOnly(!editable);
    _body->setReadOnly(!editable);
    _title->setEnabled(in.canEdit);
    _body->setEnabled(in.canEdit);
    _body->setStyleSheet(editor_style::roundedBox(_body->objectName(), ColorRole::surface, 8));
    _body->setContentsMargins(0, 0, 0, 0);
    QFont font = textFont(AppTextStyle::bodyLarge);
    font.setPixelSize(std::max(8, int(bodyFontSize * in.textScale + 0.5)));
    if (_body->font() != font)
        _body->setFont(font);
    if (in.lineHeight != _appliedLineHeight || in.paragraphSpacing != _appliedSpacing)
        applyTextLayout();
    fitColumn();
}

void EditorPane::applyTextLayout()
{
    _appliedLineHeight = _inputs.lineHeight;
    _appliedSpacing = _inputs.paragraphSpacing;
    // Line height and paragraph spacing apply to every block of the text;
    // blocks typed later take the format of the block they split.
    QTextDocument *document = _body->document();
    QTextBlockFormat format;
    format.setLineHeight(_inputs.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    format.setBottomMargin(_inputs.paragraphSpacing);
    const bool wasPushing = _pushing;
    _pushing = true;
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
    _pushing = wasPushing;
}

void EditorPane::bind()
{
    const EditorPaneInputs &in = _inputs;
    if (_boundTitle != in.titleController) {
        if (_boundTitle)
            disconnect(_boundTitle, nullptr, this, nullptr);
        _boundTitle = in.titleController;
        if (_boundTitle)
            connect(_boundTitle, &EditorTextModel::changed, this, [this]() { pullFromModels(); });
    }
    if (_boundBody != in.bodyController) {
        if (_boundBody)
            disconnect(_boundBody, nullptr, this, nullptr);
        _boundBody = in.bodyController;
        if (_boundBody)
            connect(_boundBody, &EditorTextModel::changed, this, [this]() { pullFromModels(); });
    }
    pullFromModels();
}

void EditorPane::pushBody()
{
    if (!_boundBody || _pushing)
        return;
    const QTextCursor cursor = _body->textCursor();
    _pushing = true;
    _boundBody->setValue(_body->toPlainText(), TextSelection{cursor.anchor(), cursor.position()});
    _pushing = false;
}

void EditorPane::pushSelection()
{
    if (!_boundBody || _pushing)
        return;
    const QTextCursor cursor = _body->textCursor();
    _pushing = true;
    _boundBody->setSelection(TextSelection{cursor.anchor(), cursor.position()});
    _pushing = false;
}

void EditorPane::pullFromModels()
{
    if (_pushing)
        return;
    _pushing = true;
    if (_boundTitle && _title->text() != _boundTitle->text())
        _title->setText(_boundTitle->text());
    if (_boundBody) {
        const QString &text = _boundBody->text();
        if (_body->toPlainText() != text) {
            _body->setPlainText(text);
            applyTextLayout();
        }
        const TextSelection selection = _boundBody->selection();
        if (selection.isValid()) {
            // Offsets from the model are clamped to the field's text and kept
            // off the middle of a surrogate pair.
            const QString shown = _body->toPlainText();
            const int anchor = body_text_formatting::clampOffset(selection.base, shown, selection.base > selection.extent);
            const int position =
                body_text_formatting::clampOffset(selection.extent, shown, selection.extent > selection.base);
            QTextCursor cursor = _body->textCursor();
            if (cursor.anchor() != anchor || cursor.position() != position) {
                cursor.setPosition(anchor);
                cursor.setPosition(position, QTextCursor::KeepAnchor);
                _body->setTextCursor(cursor);
            }
        }
    }
    _pushing = false;
}

void EditorPane::fitColumn()
{
    _column->setMinimumHeight(height() < minimumColumnHeight ? minimumColumnHeight : 0);
}

void EditorPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumn();
}

} // namespace zembra
