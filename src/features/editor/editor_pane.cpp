/*
 * Lays out the writing column and ties it to the title and body models of its inputs. refresh() is
 * the centre: it stores the inputs, lets bind() follow the models, and hands the same inputs to
 * the toolbars, the status bar and the visual editor. Between redraws the models' change signals
 * keep the title field and the text counts current. Showing and hiding the pane attaches and
 * detaches the visual editor at the window's key, so that key leads to it only while it is on
 * screen.
 */
#include "features/editor/editor_pane.h"

#include "features/editor/body_text_formatting.h"
#include "features/editor/editor_navigation_toolbar.h"
#include "features/editor/editor_status_bar.h"
#include "features/editor/editor_text_model.h"
#include "ui_kit/editor_widget_style.h"
#include "features/editor/formatting_toolbar.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/editor/visual_editor_handle.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

// Answers a copy, and nothing both when no version is current and when the current id is not in
// the list.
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
    // The column fills the view until the minimum height set by fitColumn() is larger, and then it
    // scrolls.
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
    // A widget rather than layout spacing, so that it can be hidden together with the toolbar in
    // focus mode.
    _navigationGap = new QWidget(_column);
    _navigationGap->setFixedHeight(6);
    _layout->addWidget(_navigationGap);

    _title = new QLineEdit(_column);
    _title->setObjectName(QStringLiteral("EditorTitleField"));
    _title->setFrame(false);
    _title->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
    applyTextStyle(_title, AppTextStyle::headlineSmall);
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _layout->addWidget(_title);
    _layout->addSpacing(8);
    _formatting = new FormattingToolbar(_column);
    _layout->addWidget(_formatting);
    _layout->addSpacing(8);

    _body = new ManuscriptVisualEditor(_column);
    _body->setObjectName(QStringLiteral("EditorBodyField"));
    // The stretch gives the text all the height the other rows leave.
    _layout->addWidget(_body, 1);
    _layout->addSpacing(12);
    _status = new EditorStatusBar(_column);
    _layout->addWidget(_status);

    // textEdited comes only from the user's typing, not from setText(), so text pulled from the
    // model is not sent back to it.
    connect(_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (_boundTitle && !_pushing)
            _boundTitle->setText(text);
    });
    // Moving to the body is the title's next action.
    connect(_title, &QLineEdit::returnPressed, this, [this]() { _body->setFocus(Qt::TabFocusReason); });
    followLanguage(_title, [field = _title]() { field->setPlaceholderText(uiText(QStringLiteral("Chapter title"))); });
    // Every child widget must exist by now, as refresh() reaches them all. The argument is taken
    // by value, so the member is copied before refresh() moves the copy back into it.
    refresh(_inputs);
    // The toolbar's version icon and the counts under the text are drawn in
    // the theme's colours and the interface language: a switch redraws them
    // from the inputs in hand, leaving the text, caret and undo alone.
    auto redrawBars = [this]() {
        _navigation->refresh(_inputs);
        _status->refresh(_inputs);
    };
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, redrawBars);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, redrawBars);
}

// The inputs are stored first because bind() and attachKey() read the member, and the parameter is
// empty after the move.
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
    // A locked version leaves the title enabled but read-only, so its text can still be selected
    // and copied. With no section to edit (canEdit is false) the field is disabled as well.
    _title->setReadOnly(!editable);
    _title->setEnabled(in.canEdit);
    ManuscriptVisualEditorInputs visual;
    visual.controller = in.bodyController;
    // The visual editor gets a plain pointer; the shared one in _inputs keeps the images alive
    // between redraws.
    visual.database = in.images.get();
    visual.enabled = in.canEdit;
    visual.readOnly = !editable;
    visual.lineHeight = in.lineHeight;
    visual.paragraphSpacing = in.paragraphSpacing;
    visual.textScale = in.textScale;
    visual.scrollable = true;
    visual.expands = true;
    visual.framed = true;
    visual.comments = QList<VersionComment>(in.comments.begin(), in.comments.end());
    _body->setInputs(std::move(visual));
    // The inputs may bring another key. In the constructor's first refresh() this does nothing, as
    // the pane is not visible yet; showEvent() attaches then.
    attachKey();
    fitColumn();
}

// Moves the connections only when a model is another one, so repeated redraws do not stack them
// up. The former model must still exist, because it is disconnected through a plain pointer.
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
    // The counts follow every change of the body, not only the redraws of
    // the window (which come when the saved state changes).
    if (_boundBody != in.bodyController) {
        if (_boundBody)
            disconnect(_boundBody, nullptr, this, nullptr);
        _boundBody = in.bodyController;
        if (_boundBody)
            connect(_boundBody, &EditorTextModel::changed, this, [this]() { countBody(); });
    }
    // The inputs bring counts of their own, so the present text is marked as counted, and
    // countBody() works only once the text differs from it.
    _countedBody = _boundBody ? _boundBody->text() : QString();
    // A newly bound model sends no signal for the text it already holds, so the title is fetched
    // here.
    pullFromModels();
}

void EditorPane::countBody()
{
    // A moved cursor changes the model but not the text.
    if (!_boundBody || _boundBody->text() == _countedBody)
        return;
    _countedBody = _boundBody->text();
    // Kept in the inputs so that a theme or language switch, which redraws the bars from them,
    // shows these counts and not the older ones of the last refresh().
    _inputs.metrics = EditorTextMetrics::calculate(_countedBody);
    _status->refresh(_inputs);
}

// Brings the model's title into the field. The flag stops the two from calling each other in a
// circle while the field is being set.
void EditorPane::pullFromModels()
{
    if (_pushing)
        return;
    _pushing = true;
    // setText() moves the caret to the end and clears the undo history, so it is skipped when the
    // texts agree, as they do after the user's own typing.
    if (_boundTitle && _title->text() != _boundTitle->text())
        _title->setText(_boundTitle->text());
    _pushing = false;
}

void EditorPane::attachKey()
{
    VisualEditorHandle *key = _inputs.visualEditorKey;
    if (!key || !isVisible())
        return;
    // The key may hold these callbacks longer than the editor lives; the guarded pointer makes
    // them do nothing then.
    QPointer<ManuscriptVisualEditor> editor(_body);
    key->attach(
        _body,
        [editor](TextFormatAction action) {
            if (editor)
                editor->apply(action);
        },
        [editor](const BookImageAsset &image) {
            if (editor)
                editor->insertImage(image);
        });
}

void EditorPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt marks the widget visible before it sends this event, so the visibility check in
    // attachKey() passes.
    attachKey();
}

void EditorPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Off screen the window formats the stored text itself.
    if (_inputs.visualEditorKey)
        _inputs.visualEditorKey->detach(_body);
}

// At a pane height of 300 the column is held at 360 and scrolls; at 500 the minimum is 0 and it
// simply fills the view. The pane's own height is compared, as the column's depends on the result.
void EditorPane::fitColumn()
{
    _column->setMinimumHeight(height() < minimumColumnHeight ? minimumColumnHeight : 0);
}

// The scroll area hides how wide its contents are, so the widest of the three bars is asked
// directly: 700 pixels with margins of 16 gives 732. The navigation row counts even while focus
// mode hides it. The height is left alone, since the column can scroll.
QSize EditorPane::minimumSizeHint() const
{
    const QSize least = QWidget::minimumSizeHint();
    const int whole = std::max({_navigation->wholeWidth(), _formatting->wholeWidth(), _status->minimumSizeHint().width()});
    const QMargins margins = _layout->contentsMargins();
    return {std::max(least.width(), whole + margins.left() + margins.right()), least.height()};
}

void EditorPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumn();
}

} // namespace zembra
