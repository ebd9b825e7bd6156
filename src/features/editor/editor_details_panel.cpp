/*
 * Builds the editor's details inspector: a header, a strip of three icon tabs and one content area
 * that shows versions, comments or planning links. An EditorInspectorInputs value carries both the
 * data and the pointer to the actions. setInputs compares a new value with the last one, and
 * rebuild makes the content afresh from it, so tiles are replaced rather than updated. Clicks
 * travel back through callbacks made by `bound` and may cause that very rebuild, which is why
 * handlers work on copies and replaced content is handed to deleteAfterUserActions. Theme and
 * language switches go through rebuildInPlace, which also keeps the scroll position.
 */
#include "features/editor/editor_details_panel.h"

#include "data/util/ecma_whitespace.h"
#include "ui_kit/editor_widget_style.h"
#include "ui_kit/workspace_empty_state.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/user_action.h"
#include "l10n/plural.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zembra {

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    return line;
}

// For words set as given, such as comment bodies, item summaries and counts; interface words in
// these panes go through LocalizedText instead.
QLabel *plainLabel(const QString &text, AppTextStyle style, ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    applyTextStyle(label, style);
    setThemeForeground(label, role);
    return label;
}

// A label of at most `lines` lines, cut with an ellipsis.
QLabel *clampedLabel(const QString &text, int lines, AppTextStyle style, ColorRole role, QWidget *parent, int width)
{
    // Starts empty because the text is set only after it has been cut. The cut is computed once
    // for the given width, so a later change of the label's width does not bring hidden words
    // back.
    QLabel *label = plainLabel(QString(), style, role, parent);
    label->setWordWrap(true);
    const QFontMetrics metrics(textFont(style));
    // The width is kept at 80 pixels or more, so that a tiny or negative width still leaves room
    // to measure in. The height is the line limit: two lines at a spacing of 16 make a box 32
    // pixels high.
    const QRect box(0, 0, std::max(80, width), metrics.lineSpacing() * lines);
    // Word wrapping makes the text grow downwards, so comparing the height alone tells whether it
    // keeps to the line limit.
    auto fits = [&](const QString &candidate) {
        return metrics.boundingRect(box, Qt::TextWordWrap, candidate).height() <= box.height();
    };
    QString shown = text;
    if (!fits(shown)) {
        QString base = text;
        // Cuts about a twentieth at a time so that long texts need few measurements: 400
        // characters lose 20, then 380 lose 19. Below 40 characters it goes one by one. The
        // ellipsis is measured along with the text, since it can itself push a word onto another
        // line. The loop stops at one character even if that does not fit.
        while (base.size() > 1 && !fits(base + QStringLiteral("…")))
            base.chop(std::max<qsizetype>(1, base.size() / 20));
        shown = base + QStringLiteral("…");
    }
    label->setText(shown);
    // The full text is offered as a tooltip only when something was cut; an empty string leaves
    // the label without one.
    label->setToolTip(shown == text ? QString() : text);
    return label;
}

// Takes over `content`: QScrollArea::setWidget makes it a child of the scroll area, so the two are
// deleted together. With the content resizable and no horizontal bar, rows follow the width of the
// area and only the height scrolls.
QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Pixel widths that texts are cut to when the tiles are made, before any layout has given them a
// real width.
constexpr int contentWidth = 260;
constexpr int labelWidth = 190;

} // namespace

// The words are English keys, not translated here: callers pass them on to LocalizedText. The
// order of the strings in each row must match the order of the fields in PlanningTypeLook.
PlanningTypeLook planningTypeLook(PlanningItemType type)
{
    switch (type) {
    case PlanningItemType::character:
        return {"person", uiKey("Characters"), uiKey("No linked characters"), uiKey("No characters available")};
    case PlanningItemType::location:
        return {"place", uiKey("Locations"), uiKey("No linked locations"), uiKey("No locations available")};
    case PlanningItemType::plotThread:
        return {"timeline", uiKey("Plot threads"), uiKey("No linked plot threads"),
                uiKey("No plot threads available")};
    case PlanningItemType::note:
        return {"sticky_note_2", uiKey("Project notes"), uiKey("No linked project notes"),
                uiKey("No project notes available")};
    }
    // Reached only by a value outside the four enumerators. It keeps the function defined for such
    // a value, with an icon and empty words.
    return {"help", "", "", ""};
}

namespace {

// A control's callback made from the inspector's actions; empty (the
// control shows disabled) without them or when not given.
template<typename... Args>
std::function<void(Args...)> bound(EditorInspectorActions *actions, void (EditorInspectorActions::*method)(Args...),
                                   bool given = true)
{
    if (!actions || !given)
        return {};
    // The actions pointer is captured raw, so the actions object must outlive each control that
    // holds such a callback. This is also why setInputs rebuilds the content when the pointer
    // changes.
    return [actions, method](Args... args) { (actions->*method)(args...); };
}

} // namespace

// ---- VersionButton ---------------------------------------------------------

VersionButton::VersionButton(const NodeVersion &version, bool current, const EditorInspectorInputs &inputs,
                             QWidget *parent)
    : QFrame(parent)
    , _version(version)
    , _current(current)
    , _select(bound(inputs.actions, &EditorInspectorActions::selectVersion))
{
    // The name carries the version's id and has to be set before the style sheet below, which is
    // built from objectName().
    setObjectName(QStringLiteral("VersionButton_%1").arg(version.id));
    setCursor(Qt::PointingHandCursor);
    const ColorRole background = current ? ColorRole::primary : ColorRole::surfaceContainerLowest;
    const ColorRole foreground = current ? ColorRole::onPrimary : ColorRole::onSurface;
    setStyleSheet(editor_style::roundedBox(objectName(), background, radius, !current));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(10);
    auto *icon = new QLabel(this);
    editor_style::setIconPixmap(icon, version.locked ? QStringLiteral("lock") : QStringLiteral("history"), 20,
                                editor_style::color(foreground));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Version labels are the author's own words, shown as written.
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("VersionLabel"));
    QFont bold = textFont(AppTextStyle::titleSmall);
    bold.setBold(true);
    label->setFont(bold);
    // Cut to the fixed labelWidth rather than to the real width, which is not known before layout.
    // A label that fits comes back unchanged, and the comparison below then leaves the tooltip
    // empty.
    const QString elided = QFontMetrics(bold).elidedText(version.label, Qt::ElideRight, labelWidth);
    label->setText(elided);
    label->setToolTip(elided == version.label ? QString() : version.label);
    label->setMinimumWidth(0);
    // Ignored, together with the zero minimum, keeps a long label from widening the tile: the
    // layout gives it whatever space is left beside the icon and the menu button.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(editor_style::color(foreground).name()));
    texts->addWidget(label);
    auto *words = new QLabel(countedText(version.wordCount, QStringLiteral("{count} word"), QStringLiteral("{count} words")), this);
    applyTextStyle(words, AppTextStyle::bodySmall);
    words->setStyleSheet(QStringLiteral("color: %1;").arg(editor_style::color(foreground).name()));
    texts->addWidget(words);
    row->addLayout(texts, 1);

    // The English keys serve three purposes: they are translated for the menu, name the actions,
    // and identify the entry in trigger(). They must therefore stay distinct within the list. Lock
    // and Unlock share one toggle callback; only the word depends on the version's state.
    _entries = {{uiKey("Rename"), bound(inputs.actions, &EditorInspectorActions::renameVersion)},
                {uiKey("Duplicate"), bound(inputs.actions, &EditorInspectorActions::duplicateVersion)},
                {version.locked ? uiKey("Unlock") : uiKey("Lock"), bound(inputs.actions, &EditorInspectorActions::toggleVersionLock)},
                {uiKey("Delete"), bound(inputs.actions, &EditorInspectorActions::deleteVersion)}};
    auto *more = new QToolButton(this);
    more->setObjectName(QStringLiteral("VersionActions"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setIcon(app_icons::icon(QStringLiteral("more_vert"), editor_style::color(foreground)));
    more->setToolTip(uiText(QStringLiteral("Version actions")));
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(more);
    for (const auto &[english, callback] : _entries) {
        QAction *action = menu->addAction(uiText(english));
        action->setObjectName(english);
        const QString entry = english;
        // The lambda holds its own copy of the key and finds the callback again through trigger().
        // Running inside runUserAction matters to rebuild(), which leaves the deletion of old
        // content to deleteAfterUserActions.
        connect(action, &QAction::triggered, this, [this, entry]() { runUserAction([this, entry]() { trigger(entry); }); });
    }
    more->setMenu(menu);
    row->addWidget(more);
}

// Finds the entry by its English key, whatever language the menu shows. An unknown key, or an
// entry whose callback is empty because there are no actions, does nothing.
void VersionButton::trigger(const QString &englishEntry)
{
    for (const auto &[english, callback] : _entries) {
        if (english == englishEntry && callback) {
            // Copies: the callback may rebuild the inspector and delete this.
            const NodeVersion version = _version;
            const auto call = callback;
            // This tile and `_entries`, over which the loop runs, may be gone when the call comes
            // back. Hence the return right after it: no further step of the loop and no member may
            // be touched.
            call(version);
            return;
        }
    }
}

// Selects on release, and only if the pointer is still over the tile, so pressing, dragging off
// and letting go cancels the click. The base class is served first because `this` may no longer
// exist after the callback.
void VersionButton::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _select) {
        // Copied for the same reason as in trigger(): selecting a version can replace the list
        // that holds this tile.
        const NodeVersion version = _version;
        const auto select = _select;
        select(version);
    }
}

// ---- VersionCommentsPane ---------------------------------------------------

namespace {

// Fades a resolved comment: a wash of the pane's own surface over it, which
// shows it as drawn at resolvedOpacity on that surface. Not a graphics
// effect: the inspector floating over the editor casts its shadow through
// one, and an effect inside another paints into the window while the window
// is being painted.
class ResolvedCommentWash : public QWidget
{
public:
    explicit ResolvedCommentWash(QWidget *comment) : QWidget(comment)
    {
        setObjectName(QStringLiteral("ResolvedCommentWash"));
        // The wash covers the whole comment, so without this it would swallow the clicks meant for
        // the buttons, the quoted strip and the selectable text beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(comment->rect());
        // The wash is not part of the comment's layout, so nothing else would resize it. The
        // rectangle taken above is the one from before layout; the first resize of the comment
        // corrects it.
        comment->installEventFilter(this);
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // False lets the comment handle the event itself; the filter only listens.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        // The colour is looked up at each painting and has to be the surface the pane itself is
        // drawn with, otherwise the comment would look tinted instead of faded.
        QColor wash = editor_style::color(ColorRole::surfaceContainerLowest);
        // The alpha is what the comment loses. If resolvedOpacity were 0.6, the wash would be 0.4
        // opaque, and each pixel would end up as 0.6 of the comment and 0.4 of the surface.
        wash.setAlphaF(float(1.0 - VersionCommentsPane::resolvedOpacity));
        QPainter(this).fillRect(rect(), wash);
    }
};

} // namespace

// Lays out the whole pane once from `inputs` and has no way to update itself: a changed comment
// appears when the inspector makes a new pane. The callbacks keep copies of the comments, so
// `inputs` need not outlive the constructor.
VersionCommentsPane::VersionCommentsPane(const EditorInspectorInputs &inputs, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("VersionCommentsPane"));
    setStyleSheet(editor_style::roundedBox(objectName(), ColorRole::surfaceContainerLowest, 8));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto *addRow = new QHBoxLayout;
    addRow->addStretch(1);
    auto *add = new LocalizedButton(QStringLiteral("Add comment"), ButtonKind::text, this);
    add->setObjectName(QStringLiteral("AddComment"));
    add->setIconName(QStringLiteral("add_comment"));
    const auto addComment = bound(inputs.actions, &EditorInspectorActions::addVersionComment);
    // Without actions the callback is empty and the button is disabled. The test in the click
    // handler guards the call as well, because calling an empty std::function throws.
    add->setEnabled(bool(addComment));
    connect(add, &QPushButton::clicked, this, [addComment]() {
        if (addComment)
            addComment();
    });
    addRow->addWidget(add);
    column->addLayout(addRow);

    // With no comments the pane ends here, and the message is centred vertically by a stretch on
    // either side. No scroll area is made in this case, so scrollAreaIn finds none in the pane.
    if (inputs.comments.empty()) {
        auto *empty = new LocalizedText(QStringLiteral("No comments in this version"), this);
        empty->setObjectName(QStringLiteral("NoComments"));
        empty->setAlignment(Qt::AlignCenter);
        applyTextStyle(empty, AppTextStyle::bodyMedium);
        setThemeForeground(empty, ColorRole::onSurfaceVariant);
        column->addStretch(1);
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    auto *list = new QWidget(this);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    bool first = true;
    for (const VersionComment &comment : inputs.comments) {
        // Dividers go between comments, not before the first: three comments get two lines.
        if (!first)
            rows->addWidget(divider(list));
        first = false;
        auto *item = new QWidget(list);
        item->setObjectName(QStringLiteral("Comment_%1").arg(comment.id));
        auto *itemColumn = new QVBoxLayout(item);
        itemColumn->setContentsMargins(4, 4, 4, 4);
        itemColumn->setSpacing(6);
        // A comment with no anchor text, or an empty one, gets no strip and starts with its body.
        if (comment.anchorText && !comment.anchorText->isEmpty()) {
            auto *strip = new QToolButton(item);
            strip->setObjectName(QStringLiteral("CommentAnchor"));
            strip->setAutoRaise(true);
            strip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            // The quoted text can outlive its place: without an anchorStart the strip still shows
            // the quote, but with the broken-link icon. It stays clickable, and the action
            // receives the comment with its missing position.
            const bool lost = !comment.anchorStart.has_value();
            strip->setIcon(app_icons::icon(lost ? QStringLiteral("link_off") : QStringLiteral("format_quote"),
                                           editor_style::color(ColorRole::primary)));
            QFont italic = textFont(AppTextStyle::bodySmall);
            italic.setItalic(true);
            strip->setFont(italic);
            const QFontMetrics metrics(italic);
            // simplified() turns line breaks and runs of spaces into single spaces, so a quote
            // that spans paragraphs fits on the strip's one line. The tooltip keeps the text as
            // stored.
            QString quoted = comment.anchorText->simplified();
            // The limit comes to 260 * 2 - 40 = 480 pixels, fixed at creation and independent of
            // the strip's real width.
            strip->setText(metrics.elidedText(quoted, Qt::ElideRight, contentWidth * 2 - 40));
            strip->setToolTip(*comment.anchorText);
            strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            const auto select = bound(inputs.actions, &EditorInspectorActions::selectCommentAnchor);
            // The comment is captured by value: the loop variable refers into `inputs`, which may
            // be gone by the time of the click.
            connect(strip, &QToolButton::clicked, item, [select, comment]() {
                if (select)
                    select(comment);
            });
            itemColumn->addWidget(strip);
        }
        auto *body = plainLabel(comment.body, AppTextStyle::bodyMedium, ColorRole::onSurface, item);
        body->setObjectName(QStringLiteral("CommentBody"));
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        itemColumn->addWidget(body);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        // Adapts a callback that takes a comment to the argument-free one of IconButton, with a
        // copy of the comment bound in. An empty callback has to be passed on as an empty
        // function: wrapped in a lambda it would look callable, and the button would not show as
        // disabled.
        auto addButton = [&](const QString &name, const QString &icon, const QString &tooltip,
                             const std::function<void(const VersionComment &)> &callback) {
            auto *button = new IconButton(icon, tooltip, callback ? std::function<void()>([callback, comment]() {
                callback(comment);
            })
                                                                  : std::function<void()>(),
                                          item);
            button->setObjectName(name);
            button->setIconPixelSize(20);
            buttons->addWidget(button);
        };
        // Both buttons call the same toggle. Only the name, icon and tooltip differ with the
        // present state, so the action must work out the new state from the comment it is given.
        if (comment.resolved)
            addButton(QStringLiteral("ReopenComment"), QStringLiteral("refresh"), QStringLiteral("Reopen"),
                      bound(inputs.actions, &EditorInspectorActions::toggleCommentResolved));
        else
            addButton(QStringLiteral("ResolveComment"), QStringLiteral("check"), QStringLiteral("Resolve"),
                      bound(inputs.actions, &EditorInspectorActions::toggleCommentResolved));
        addButton(QStringLiteral("EditComment"), QStringLiteral("edit"), QStringLiteral("Edit comment"),
                  bound(inputs.actions, &EditorInspectorActions::editComment));
        addButton(QStringLiteral("DeleteComment"), QStringLiteral("delete"), QStringLiteral("Delete comment"),
                  bound(inputs.actions, &EditorInspectorActions::deleteComment));
        itemColumn->addLayout(buttons);
        // Made after the strip, the body and the buttons, because a new child is stacked above its
        // older siblings and raise() affects only those that already exist. The comment item owns
        // the wash and deletes it.
        if (comment.resolved)
            new ResolvedCommentWash(item);
        rows->addWidget(item);
    }
    rows->addStretch(1);
    column->addWidget(scrolling(list, this), 1);
}

// ---- PlanningLinksPanel ----------------------------------------------------

PlanningLinksPanel::PlanningLinksPanel(const EditorInspectorInputs &inputs, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PlanningLinksPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(EditorInspector::margin, 8, EditorInspector::margin, 8);
    column->setSpacing(6);
    // The order of the groups on screen, which is set here and does not follow from the enum. A
    // planning type missing from this list would have no group, and its links would not be shown.
    const PlanningItemType order[] = {PlanningItemType::character, PlanningItemType::plotThread,
                                      PlanningItemType::location, PlanningItemType::note};
    bool first = true;
    for (PlanningItemType type : order) {
        if (!first)
            column->addWidget(divider(list));
        first = false;
        const PlanningTypeLook look = planningTypeLook(type);
        // Each type gets its group even without links. With two characters and one note linked,
        // the counts read 2, 0, 0 and 1, and the two middle groups show their empty text.
        std::vector<PlanningItem> linked;
        for (const PlanningItem &item : inputs.planningItems) {
            if (item.type == type)
                linked.push_back(item);
        }
        auto *group = new QWidget(list);
        group->setObjectName(QStringLiteral("PlanningLinksGroup_") + enumName(type));
        auto *groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(2);
        auto *header = new QHBoxLayout;
        header->setSpacing(8);
        auto *icon = new QLabel(group);
        editor_style::setIconPixmap(icon, QString::fromLatin1(look.icon), 20, editor_style::color(ColorRole::primary));
        header->addWidget(icon);
        auto *label = new LocalizedText(QString::fromUtf8(look.label), group);
        QFont bold = textFont(AppTextStyle::titleSmall);
        bold.setBold(true);
        label->setFont(bold);
        header->addWidget(label);
        header->addWidget(plainLabel(formatGroupedInteger(qint64(linked.size())), AppTextStyle::labelMedium,
                                     ColorRole::onSurfaceVariant, group));
        header->addStretch(1);
        // Managing and removing links both depend on linksEditable: when it is false the callbacks
        // are empty. Opening a linked item does not depend on it and keeps working.
        const auto manage = bound(inputs.actions, &EditorInspectorActions::managePlanningLinks, inputs.linksEditable);
        auto *add = new IconButton(QStringLiteral("add"), QStringLiteral("Manage links"),
                                   manage ? std::function<void()>([manage, type]() { manage(type); })
                                          : std::function<void()>(),
                                   group);
        add->setObjectName(QStringLiteral("planning-links-add-") + enumName(type));
        header->addWidget(add);
        groupColumn->addLayout(header);
        for (const PlanningItem &item : linked) {
            auto *tile = new QWidget(group);
            tile->setObjectName(QStringLiteral("planning-link-%1").arg(item.id));
            auto *tileRow = new QHBoxLayout(tile);
            tileRow->setContentsMargins(28, 2, 0, 2);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto *name = new QToolButton(tile);
            name->setObjectName(QStringLiteral("planning-link-open-%1").arg(item.id));
            name->setAutoRaise(true);
            name->setText(item.name);
            applyTextStyle(name, AppTextStyle::bodyMedium);
            const auto open = bound(inputs.actions, &EditorInspectorActions::openPlanningItem);
            // The tile is the context object, so the connection ends with it. The item is captured
            // by value because `linked` is local to this pass of the loop.
            connect(name, &QToolButton::clicked, tile, [open, item]() {
                if (open)
                    open(item);
            });
            texts->addWidget(name, 0, Qt::AlignLeft);
            // A summary of nothing but white space counts as none; otherwise the tile would carry
            // a blank label under the name.
            if (item.summary && !ecma::trim(*item.summary).isEmpty()) {
                QLabel *summary = clampedLabel(*item.summary, 2, AppTextStyle::bodySmall,
                                               ColorRole::onSurfaceVariant, tile, contentWidth);
                summary->setContentsMargins(6, 0, 0, 0);
                texts->addWidget(summary);
            }
            tileRow->addLayout(texts, 1);
            const auto remove = bound(inputs.actions, &EditorInspectorActions::removePlanningLink, inputs.linksEditable);
            auto *unlink = new IconButton(QStringLiteral("link_off"), QStringLiteral("Remove link"),
                                          remove ? std::function<void()>([remove, item]() { remove(item); })
                                                 : std::function<void()>(),
                                          tile);
            unlink->setObjectName(QStringLiteral("planning-link-remove-%1").arg(item.id));
            unlink->setIconPixelSize(20);
            tileRow->addWidget(unlink);
            groupColumn->addWidget(tile);
        }
        if (linked.empty()) {
            auto *empty = new LocalizedText(QString::fromUtf8(look.emptyLinked), group);
            applyTextStyle(empty, AppTextStyle::bodySmall);
            setThemeForeground(empty, ColorRole::onSurfaceVariant);
            empty->setContentsMargins(28, 0, 0, 4);
            groupColumn->addWidget(empty);
        }
        column->addWidget(group);
    }
    column->addStretch(1);
    outer->addWidget(scrolling(list, this));
}

// ---- EditorInspector -------------------------------------------------------

EditorInspector::EditorInspector(EditorInspectorInputs inputs, QWidget *parent)
    : QFrame(parent)
    , _inputs(std::move(inputs))
{
    // The style sheet made in styleTabs() selects this object by the name "EditorInspector", so
    // the two must change together.
    setObjectName(QStringLiteral("EditorInspector"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(margin + 4, 0, 4, 0);
    auto *title = new LocalizedText(QStringLiteral("Details"), this);
    QFont bold = textFont(AppTextStyle::titleMedium);
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    // Reads the actions from `_inputs` at the time of the click. The header and the tabs are made
    // only once, so unlike the tiles they have to follow an actions pointer changed by setInputs.
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close details panel"),
                                 [this]() {
                                     if (_inputs.actions)
                                         _inputs.actions->close();
                                 },
                                 this);
    close->setObjectName(QStringLiteral("InspectorClose"));
    header->addWidget(close);
    column->addLayout(header);

    // The segmented tab switch: three icon-only segments.
    auto *segments = new QHBoxLayout;
    segments->setContentsMargins(margin, 6, margin, 0);
    segments->setSpacing(0);
    // The order must match the numeric values of EditorInspectorTab, because tabButton() and
    // styleTabs() use the value as an index into `_tabs`. Links must also stay last: the badge and
    // its event filter are attached to `_tabs.back()`.
    const std::tuple<EditorInspectorTab, const char *, const char *, const char *> looks[] = {
        {EditorInspectorTab::versions, "history", uiKey("Versions"), "InspectorTabVersions"},
        {EditorInspectorTab::comments, "comment", uiKey("Comments"), "InspectorTabComments"},
        {EditorInspectorTab::links, "hub", uiKey("Links"), "InspectorTabLinks"},
    };
    for (const auto &[tab, icon, tooltip, name] : looks) {
        const EditorInspectorTab chosen = tab;
        auto *segment = new IconButton(QString::fromLatin1(icon), QString::fromUtf8(tooltip),
                                       [this, chosen]() {
                                           if (_inputs.actions)
                                               _inputs.actions->setTab(chosen);
                                       },
                                       this);
        segment->setObjectName(QString::fromLatin1(name));
        segment->setMinimumHeight(36);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segments->addWidget(segment);
        _tabs.push_back(segment);
    }
    // A child of the links segment, so it moves with the segment and is drawn over it. It lies
    // outside any layout and is positioned by placeLinksBadge(); clicks on it pass through to the
    // segment.
    _linksBadge = new QLabel(_tabs.back());
    _linksBadge->setObjectName(QStringLiteral("LinksBadge"));
    _linksBadge->setAlignment(Qt::AlignCenter);
    _linksBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTextStyle(_linksBadge, AppTextStyle::labelSmall);
    column->addLayout(segments);
    column->addSpacing(8);
    column->addWidget(divider(this));
    _contentLayout = new QVBoxLayout;
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_contentLayout, 1);
    // Has to come after the tabs, the badge and `_contentLayout` exist, since rebuild() and the
    // styleTabs() it calls use them without a check.
    rebuild();
    // The tiles and panes take the theme's colours and the language's texts
    // (counts, menu entries) when they are made: a switch makes them again,
    // or a light pane stays in a dark window.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &EditorInspector::rebuildInPlace);
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            &EditorInspector::rebuildInPlace);
    // The badge sits on the links segment's icon, wherever the segment's
    // width puts it.
    _tabs.back()->installEventFilter(this);
}

// Indexes by the enum's value; at() throws std::out_of_range for a value that has no segment.
IconButton *EditorInspector::tabButton(EditorInspectorTab tab) const
{
    return _tabs.at(std::size_t(tab));
}

// A new input that the content shows must be added to the comparison below, or its changes will
// not appear until something else forces a rebuild. A rebuild from here starts the new list at the
// top; only rebuildInPlace restores the scroll position.
void EditorInspector::setInputs(EditorInspectorInputs inputs)
{
    // The lists change far less often than the window redraws (every
    // keystroke): the content is rebuilt only when what it shows changed.
    const bool same = _built && inputs.tab == _inputs.tab && inputs.versions == _inputs.versions
                      && inputs.currentVersionId == _inputs.currentVersionId && inputs.comments == _inputs.comments
                      && inputs.planningItems == _inputs.planningItems
                      && inputs.actions == _inputs.actions && inputs.linksEditable == _inputs.linksEditable;
    // Stored even when nothing shown has changed, so the comparison has to be made before the
    // move. The tabs read `_inputs` when clicked.
    _inputs = std::move(inputs);
    if (same) {
        styleTabs();
        return;
    }
    rebuild();
}

void EditorInspector::styleTabs()
{
    setStyleSheet(QStringLiteral("#EditorInspector { background-color: %1; }")
                      .arg(editor_style::color(ColorRole::surfaceContainerLowest).name()));
    for (std::size_t i = 0; i < _tabs.size(); ++i) {
        const bool active = std::size_t(_inputs.tab) == i;
        IconButton *segment = _tabs[i];
        // Only the outer ends of the strip are rounded: segment 0 on the left, the last on the
        // right. The middle one gets no corner rule and keeps the zero radius of the sheet below.
        const QString corners = i == 0 ? QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")
                                : i + 1 == _tabs.size()
                                    ? QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;")
                                    : QString();
        segment->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid %2; "
                                              "border-radius: 0px; %3 }")
                                   .arg(editor_style::color(active ? ColorRole::primary : ColorRole::surfaceContainerLow)
                                            .name(),
                                        editor_style::color(ColorRole::outlineVariant).name(), corners));
        segment->setIconColor(active ? std::optional<QColor>(editor_style::color(ColorRole::onPrimary))
                                     : std::nullopt);
    }
    const std::size_t linked = _inputs.planningItems.size();
    // The badge counts the linked items of all types together and disappears at zero.
    _linksBadge->setVisible(linked > 0);
    _linksBadge->setText(formatGroupedInteger(qint64(linked)));
    _linksBadge->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 7px; padding: 0 3px;")
                                   .arg(editor_style::color(ColorRole::error).name(),
                                        editor_style::color(ColorRole::onError).name()));
    // The size can be taken only after the text and the style, with its padding, are set. The
    // minimum then widens a narrow badge to 14 pixels, twice the corner radius of 7, so that a
    // single digit sits in a round shape.
    _linksBadge->adjustSize();
    _linksBadge->setMinimumWidth(14);
    placeLinksBadge();
}

void EditorInspector::placeLinksBadge()
{
    // The left edge goes 6 pixels right of the segment's middle, beside the centred icon: in a
    // segment 90 pixels wide, at 45 + 6 = 51.
    _linksBadge->move(_tabs.back()->width() / 2 + 6, 2);
}

bool EditorInspector::eventFilter(QObject *watched, QEvent *event)
{
    // The layout decides the segment's width after construction and again whenever the panel is
    // resized, so the badge is placed anew each time.
    if (watched == _tabs.back() && event->type() == QEvent::Resize)
        placeLinksBadge();
    return QFrame::eventFilter(watched, event);
}

namespace {

// The versions list is itself the scroll area, while the comments and links contents hold theirs
// deeper inside. Null when there is no content or it has nothing to scroll.
QScrollArea *scrollAreaIn(QWidget *content)
{
    if (!content)
        return nullptr;
    if (auto *area = qobject_cast<QScrollArea *>(content))
        return area;
    return content->findChild<QScrollArea *>();
}

} // namespace

void EditorInspector::rebuildInPlace()
{
    // The position must be read before rebuild(), which detaches this area and puts another in
    // `_content`. The inputs are unchanged here, so the same tab is built again.
    QScrollArea *area = scrollAreaIn(_content);
    const int scrolled = area ? area->verticalScrollBar()->value() : 0;
    rebuild();
    if (scrolled <= 0)
        return;
    // The new list has its length once it is laid out.
    if (layout())
        layout()->activate();
    // setValue clamps to the bar's range, so without the layout pass above a new bar could still
    // end at 0 and drop the position. If the new list is shorter, the value stops at its end: 300
    // becomes 240 when 240 is the maximum.
    if (QScrollArea *shown = scrollAreaIn(_content))
        shown->verticalScrollBar()->setValue(scrolled);
}

// Replaces the content widget with a new one for the current tab. On return `_content` is the new
// widget, already in the layout.
void EditorInspector::rebuild()
{
    _built = true;
    // The strip is restyled on each rebuild too, so that the active tab, the badge and the theme's
    // colours match the content made below.
    styleTabs();
    if (_content) {
        // Not deleted at once: the old content may be running the click that
        // led here, or a menu entry of it may still wait on a dialog.
        _content->hide();
        // Taking the parent away also removes the widget from the layout. From here on the
        // inspector no longer owns it, so the call below is what gets it deleted.
        _content->setParent(nullptr);
        deleteAfterUserActions(_content);
        _content = nullptr;
    }
    switch (_inputs.tab) {
    case EditorInspectorTab::versions: {
        if (_inputs.versions.empty()) {
            _content = new WorkspaceEmptyState(QStringLiteral("history"), QStringLiteral("No versions"), this);
            break;
        }
        auto *list = new QWidget(this);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(margin, margin, margin, margin);
        rows->setSpacing(tileSpacing);
        // The id comparison marks the current version; if no id matches, no tile is highlighted.
        // Each tile takes what it needs from `_inputs` while it is being made.
        for (const NodeVersion &version : _inputs.versions)
            rows->addWidget(new VersionButton(version, _inputs.currentVersionId == version.id, _inputs, list));
        rows->addStretch(1);
        _content = scrolling(list, this);
        break;
    }
    case EditorInspectorTab::comments: {
        auto *holder = new QWidget(this);
        auto *box = new QVBoxLayout(holder);
        box->setContentsMargins(margin, margin, margin, margin);
        box->addWidget(new VersionCommentsPane(_inputs, holder));
        _content = holder;
        break;
    }
    case EditorInspectorTab::links: _content = new PlanningLinksPanel(_inputs, this); break;
    }
    // Content that already has a name, such as PlanningLinksPanel, keeps it; the plain scroll area
    // and the comments holder get the common one.
    _content->setObjectName(_content->objectName().isEmpty() ? QStringLiteral("InspectorContent")
                                                             : _content->objectName());
    _contentLayout->addWidget(_content);
}

} // namespace zembra
