/*
 * Builds the side panel for the current selection: one card, several cards, a group, or an empty
 * page. refresh() condenses what the page would show into a text key and, when the key differs
 * from the last one, rebuild() replaces the whole page instead of updating its widgets. The
 * buttons act through the board controller, the workspace or the callbacks in m_actions, and their
 * handlers hold ids or copies of records, never pointers to them, because the board may change
 * while a page is up. A replaced page is parked in a hidden widget first, since one of its own
 * buttons may have caused the change.
 */
#include "features/idea_map/idea_map_details_panel.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_card_rules.h"
#include "features/idea_map/idea_map_painter.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int kTitleIconSize = 20;
constexpr int kEmptyIconSize = 30;
constexpr int kTitleLines = 3;
constexpr int kBodyLines = 5;
constexpr int kSectionGap = 12;
constexpr int kThumbnailRadius = 4;
constexpr int kSwatchRadius = 4;
constexpr int kSizeIconSize = 18;

using BoardController = IdeaMapBoardController;

QLabel *iconLabel(const QString &icon, int size, ColorRole role)
{
    auto *label = new QLabel;
    // Everything is captured by value because the lambda runs again after this function has
    // returned. A pixmap has its colour baked in, so a theme change needs a new one; with the
    // label as context, the connection ends when the label is destroyed.
    const auto paint = [label, icon, size, role] {
        label->setPixmap(app_icons::pixmap(icon, size, ThemeScope::instance().theme().color(role), label->devicePixelRatioF()));
    };
    paint();
    QObject::connect(&ThemeScope::instance(), &ThemeScope::themeChanged, label, paint);
    return label;
}

// A wrapped label that shows at most a number of lines.
QLabel *linesLabel(const QString &text, AppTextStyle style, int lines, bool bold)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Titles and texts are typed by the user. Without this, QLabel would guess the format and
    // render text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, style);
    // The font is read after the style has been applied, so that the bold setting is added to the
    // style's font.
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    // The limit is a height, not a count of characters: five lines at a line spacing of 16 give 80
    // pixels, and whatever wraps beyond that is cut off.
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel *heading(const UiText &text, bool bold = false)
{
    auto *label = new LocalizedText(text);
    applyTextStyle(label, bold ? AppTextStyle::titleSmall : AppTextStyle::labelLarge);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

IconButton *iconButton(const char *name, const char *icon, const QString &tooltip, std::function<void()> pressed)
{
    auto *button = new IconButton(QString::fromLatin1(icon), tooltip, std::move(pressed));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The picture cropped to fill the width and height, with rounded corners.
QPixmap croppedThumbnail(const QByteArray &bytes, QSize size, qreal ratio)
{
    const QImage image = QImage::fromData(bytes);
    // The pixmap is made in device pixels and then told its ratio, so the painter below works in
    // logical units. A size of 100 x 50 at ratio 2 gives 200 x 100 pixels.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // Bytes that cannot be decoded give a fully transparent pixmap of the usual size, so the
    // layout stays the same.
    if (image.isNull())
        return pixmap;
    const QImage scaled = image.scaled(size * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kThumbnailRadius, kThumbnailRadius);
    painter.setClipPath(clip);
    // The scaled image covers the box and overhangs on one axis at most, so the offset centres it
    // with a zero or negative value. A square image in a 260 x 100 box becomes 260 x 260, and (100
    // - 260) / 2 = -80 cuts 80 pixels off the top and the bottom.
    const QPointF offset((size.width() - scaled.width() / ratio) / 2, (size.height() - scaled.height() / ratio) / 2);
    painter.drawImage(QRectF(offset, QSizeF(scaled.size()) / ratio), scaled);
    return pixmap;
}

// One swatch of a palette; the current colour has the thick primary frame.
QToolButton *swatch(qint64 color, int size, double opacity, bool current, std::function<void()> pressed)
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("idea-map-color-%1").arg(color));
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    const auto paint = [button, color, opacity, current] {
        const AppTheme &theme = ThemeScope::instance().theme();
        QColor fill = idea_map_rules::argbColor(color);
        // A translucent swatch is mixed with the panel's background here, which yields an opaque
        // colour. At opacity 1 the stored colour is used as it is, with its own alpha.
        if (opacity < 1)
            fill = compositeOver(QColor(fill.rgb()), opacity, theme.color(ColorRole::surfaceContainerLowest));
        const QColor border = theme.color(current ? ColorRole::primary : ColorRole::outlineVariant);
        button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: %2px solid %3; border-radius: %4px; }")
                                  .arg(fill.name(QColor::HexArgb))
                                  .arg(current ? 3 : 1)
                                  .arg(border.name())
                                  .arg(kSwatchRadius));
    };
    paint();
    // The style sheet holds finished colour values, so it has to be written anew when the theme
    // changes.
    QObject::connect(&ThemeScope::instance(), &ThemeScope::themeChanged, button, paint);
    QObject::connect(button, &QToolButton::clicked, button, [pressed = std::move(pressed)] { runUserAction(pressed); });
    return button;
}

// The part of a card's title or text that the inspector's lines can hold: a
// text of megabytes is neither copied into the key that tells a change nor
// laid out by a label.
IdeaMapPainter::ShownText shownPart(const QString &text, int lines)
{
    return IdeaMapPainter::shownPart(text, IdeaMapInspector::kWidth - 2 * IdeaMapInspector::kPadding, lines);
}

// Joins the values of a card that its page depends on. The position is left out, so moving a card
// does not rebuild the panel. The two reference ids share one field, and the kind keeps a node and
// a planning item with the same id apart.
QString recordKey(const IdeaMapCard &c)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(c.id)
        .arg(int(c.kind))
        .arg(shownPart(c.title, kTitleLines).text, shownPart(c.body, kBodyLines).text)
        .arg(c.width)
        .arg(c.height)
        .arg(c.colorValue)
        .arg(c.imageId.value_or(0))
        .arg(c.bookNodeId.value_or(0) + c.planningItemId.value_or(0));
}

} // namespace

IdeaMapInspector::IdeaMapInspector(IdeaMapWorkspaceController &workspace, Actions actions, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ideaMapInspector"));
    setFixedWidth(kWidth);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(this, ColorRole::surfaceContainerLowest);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget;
    header->setFixedHeight(kHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 4, 0);
    headerRow->addStretch(1);
    // The callback comes from m_actions because the parameter has been moved from in the
    // initialiser list.
    headerRow->addWidget(iconButton("ideaMapHideInspector", "keyboard_double_arrow_right",
                                    QStringLiteral("Hide card inspector"), m_actions.hide));
    column->addWidget(header);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::NoFrame);
    divider->setFixedHeight(1);
    setThemeBackground(divider, ColorRole::outlineVariant);
    column->addWidget(divider);
    // As a child of the panel that is in no layout, this hidden widget takes up no room and is
    // destroyed with the panel, along with any old page still waiting in it.
    m_retired = new QWidget(this);
    m_retired->hide();
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodyLayout, 1);
    // This comes last because building the first page needs m_bodyLayout.
    refresh();
}

// Moves a size by one step and stops at the limits: 590 plus 20 with a maximum of 600 gives 600,
// and another press leaves it there. min must not exceed max, as std::clamp requires.
double IdeaMapInspector::stepped(double value, double step, double min, double max)
{
    return std::clamp(value + step, min, max);
}

// The branches follow the same order as those in rebuild(), and the two must be kept in step. A
// value that a page shows but this key leaves out does not bring about a rebuild by itself when it
// changes.
QString IdeaMapInspector::shownKey() const
{
    const IdeaMapBoardController &board = m_workspace.board();
    const auto &selected = board.selection().selectedCardIds;
    // The page for several cards shows their number and whether a note is among them, so swapping
    // one card for another without changing either keeps the page.
    if (selected.size() > 1)
        return QStringLiteral("selection %1 %2").arg(selected.size()).arg(board.document().anyNoteCard(selected));
    if (selected.size() == 1) {
        const IdeaMapCard *c = board.document().card(selected.front());
        // A selected id whose card is gone gives the key of the empty page, which is also what
        // rebuild() then builds.
        if (!c)
            return QStringLiteral("none");
        const IdeaMapReferences &refs = board.document().references();
        // The stored record is not enough: renaming a book node leaves the card untouched but
        // changes the resolved title. The last character turns from - to + once a thumbnail is at
        // hand, so the picture appears then.
        return QStringLiteral("card ") + recordKey(*c) + shownPart(idea_map_rules::cardTitle(*c, refs), kTitleLines).text
               + shownPart(idea_map_rules::cardBody(*c, refs), kBodyLines).text
               + (c->imageId && board.document().thumbnail(*c->imageId) ? u'+' : u'-');
    }
    if (const auto groupId = board.selection().selectedGroupId) {
        if (const IdeaMapGroup *g = board.document().group(*groupId)) {
            // Membership follows from positions, so a card dragged into or out of the frame
            // changes the number of members and with it the key.
            const std::vector<qint64> members = idea_map_rules::cardsInGroup(*g, board.document().cards());
            return QStringLiteral("group %1|%2|%3|%4|%5|%6|%7|%8")
                .arg(g->id)
                .arg(g->title)
                .arg(g->width)
                .arg(g->height)
                .arg(g->colorValue)
                .arg(g->collapsed)
                .arg(members.size())
                .arg(board.document().anyNoteCard(members));
        }
    }
    return QStringLiteral("none");
}

void IdeaMapInspector::refresh()
{
    const QString key = shownKey();
    // The test for m_body makes the first call build a page whatever the key says.
    if (key == m_shownKey && m_body)
        return;
    // The new key is stored before the rebuild, so a refresh() called from within it while a body
    // exists finds nothing changed and returns.
    m_shownKey = key;
    rebuild();
}

void IdeaMapInspector::rebuild()
{
    // This has to be asked before the old page is moved away, because a widget that becomes hidden
    // loses the keyboard focus.
    const QWidget *focused = QApplication::focusWidget();
    const bool bodyHadFocus = m_body && focused && (focused == m_body || m_body->isAncestorOf(focused));
    if (m_body) {
        m_bodyLayout->removeWidget(m_body);
        // A dialog opened from the old body may still be running: it goes
        // once that has returned, out of sight until then.
        m_body->setParent(m_retired);
        deleteAfterUserActions(m_body);
    }
    const IdeaMapBoardController &board = m_workspace.board();
    const auto &selected = board.selection().selectedCardIds;
    QWidget *content = nullptr;
    // Cards take precedence over a group: the group page needs an empty card selection. An id that
    // no longer leads to a record ends in the empty page, so the builders receive existing
    // records.
    if (selected.size() > 1)
        content = buildSelection();
    else if (selected.size() == 1 && board.document().card(selected.front()))
        content = buildCard(*board.document().card(selected.front()));
    else if (selected.empty() && board.selection().selectedGroupId
             && board.document().group(*board.selection().selectedGroupId))
        content = buildGroup(*board.document().group(*board.selection().selectedGroupId));
    else
        content = buildEmpty();
    m_body = content;
    m_bodyLayout->addWidget(m_body);
    // Qt does not show a child at once when it joins a parent that is already visible, so it is
    // shown explicitly.
    m_body->show();
    // The control that had the focus went with the old page. The callback runs in that case alone,
    // so a rebuild while the user works elsewhere does not call it.
    if (bodyHadFocus && m_actions.keepFocus)
        m_actions.keepFocus();
}

QWidget *IdeaMapInspector::buildEmpty()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ideaMapInspectorEmpty"));
    auto *column = new QVBoxLayout(page);
    // Equal stretches above and below keep the icon and the text in the middle of the panel's
    // height.
    column->addStretch(1);
    QLabel *icon = iconLabel(QStringLiteral("touch_app"), kEmptyIconSize, ColorRole::onSurfaceVariant);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *text = new LocalizedText(QStringLiteral("No card selected"));
    text->setAlignment(Qt::AlignCenter);
    setThemeForeground(text, ColorRole::onSurfaceVariant);
    column->addWidget(text);
    column->addStretch(1);
    return page;
}

QWidget *IdeaMapInspector::buildSelection()
{
    const IdeaMapBoardController &board = m_workspace.board();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ideaMapInspectorSelection"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSectionGap);
    column->addWidget(heading(QStringLiteral("Selection"), true));
    const auto &selected = board.selection().selectedCardIds;
    auto *count = new LocalizedText(UiText::counted(qint64(selected.size()), QStringLiteral("{count} card selected"),
                                                    QStringLiteral("{count} cards selected")));
    count->setObjectName(QStringLiteral("ideaMapSelectionCount"));
    column->addWidget(count);
    const bool note = board.document().anyNoteCard(selected);
    auto *create = new LocalizedButton(QStringLiteral("Create structure items"), ButtonKind::filled);
    create->setObjectName(QStringLiteral("ideaMapSelectionStructure"));
    create->setIconName(QStringLiteral("account_tree"));
    // The button needs a note among the selected cards and a callback. As a disabled button cannot
    // be clicked, the handler below never calls an empty std::function, which would throw.
    create->setEnabled(note && bool(m_actions.createStructureItems));
    connect(create, &QPushButton::clicked, this, [this] { runUserAction(m_actions.createStructureItems); });
    column->addWidget(create);
    column->addStretch(1);
    return page;
}

// Builds a row with a label, a minus button, the value and a plus button. The English label also
// ends the object names, as in ideaMapDecreaseWidth, so these stay the same in every language. The
// row does not update its number; a changed size reaches it through a rebuild.
QWidget *IdeaMapInspector::dimensionControl(const QString &englishLabel, double value, std::function<void()> decrease,
                                            std::function<void()> increase)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("ideaMapSize") + englishLabel);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new LocalizedText(englishLabel), 1);
    IconButton *minus = iconButton("", "remove", QStringLiteral("Decrease ") + englishLabel, std::move(decrease));
    minus->setObjectName(QStringLiteral("ideaMapDecrease") + englishLabel);
    minus->setIconPixelSize(kSizeIconSize);
    layout->addWidget(minus);
    // Rounding affects the display alone: 239.6 is shown as 240, while the next step starts from
    // the stored size.
    auto *shown = new QLabel(QString::number(qRound64(value)));
    shown->setObjectName(QStringLiteral("ideaMapValue") + englishLabel);
    shown->setFixedWidth(kValueBoxWidth);
    shown->setAlignment(Qt::AlignCenter);
    layout->addWidget(shown);
    IconButton *plus = iconButton("", "add", QStringLiteral("Increase ") + englishLabel, std::move(increase));
    plus->setObjectName(QStringLiteral("ideaMapIncrease") + englishLabel);
    plus->setIconPixelSize(kSizeIconSize);
    layout->addWidget(plus);
    return row;
}

namespace {

// Returns the scroll area and hands back the layout of its content through column, which the
// caller then fills.
QScrollArea *scrollingPage(const char *name, QVBoxLayout *&column)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, which makes long labels wrap, and with the
    // horizontal bar off it scrolls vertically only.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(content, ColorRole::surfaceContainerLowest);
    column = new QVBoxLayout(content);
    column->setContentsMargins(IdeaMapInspector::kPadding, IdeaMapInspector::kPadding, IdeaMapInspector::kPadding,
                               IdeaMapInspector::kPadding);
    column->setSpacing(kSectionGap);
    // The layout must be in place before this call, or Qt would not show the content. The scroll
    // area owns the content from here on.
    scroll->setWidget(content);
    return scroll;
}

QHBoxLayout *titleRow(QVBoxLayout *column, const QString &icon, const QString &title, int lines)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    QLabel *glyph = iconLabel(icon, kTitleIconSize, ColorRole::onSurfaceVariant);
    glyph->setAlignment(Qt::AlignTop);
    row->addWidget(glyph, 0, Qt::AlignTop);
    QLabel *text = linesLabel(title, AppTextStyle::titleSmall, lines, true);
    text->setObjectName(QStringLiteral("ideaMapInspectorTitle"));
    row->addWidget(text, 1);
    column->addLayout(row);
    return row;
}

// The caller adds the swatches and then a stretch, which keeps them together at the left.
QHBoxLayout *paletteRow(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(IdeaMapInspector::kSwatchGap);
    column->addLayout(row);
    return row;
}

} // namespace

QWidget *IdeaMapInspector::buildCard(const IdeaMapCard &card)
{
    IdeaMapBoardController &board = m_workspace.board();
    const IdeaMapReferences &refs = board.document().references();
    QVBoxLayout *column = nullptr;
    QScrollArea *page = scrollingPage("ideaMapCardInspector", column);
    // The parameter refers to a record of the board and is used directly only while the page is
    // built. Handlers run later, so they take this id or a copy of the card.
    const qint64 id = card.id;

    titleRow(column, idea_map_rules::cardIcon(card, refs),
             shownPart(idea_map_rules::cardTitle(card, refs), kTitleLines).text, kTitleLines);
    // A text that starts with a long blank stretch can have a blank shown part although more
    // follows, so a cut text gets its label in any case. A text that is blank to its end gets
    // none.
    if (const auto body = shownPart(idea_map_rules::cardBody(card, refs), kBodyLines);
        body.cut || !ecma::isBlank(body.text)) {
        QLabel *text = linesLabel(body.text, AppTextStyle::bodySmall, kBodyLines, false);
        text->setObjectName(QStringLiteral("ideaMapInspectorBody"));
        column->addWidget(text);
    }
    // A card can have an image whose thumbnail is not at hand. The picture is then left out, while
    // the button below still says "Change image", as it goes by the image id.
    if (const QByteArray *thumbnail = card.imageId ? board.document().thumbnail(*card.imageId) : nullptr) {
        auto *picture = new QLabel;
        picture->setObjectName(QStringLiteral("ideaMapInspectorImage"));
        picture->setFixedHeight(kThumbnailHeight);
        // The width is what remains of the panel between its two paddings, so the picture lines up
        // with the rows around it.
        const QSize size(kWidth - 2 * kPadding, kThumbnailHeight);
        picture->setPixmap(croppedThumbnail(*thumbnail, size, picture->devicePixelRatioF()));
        column->addWidget(picture);
    }
    auto *imageRow = new QHBoxLayout;
    auto *attach = new LocalizedButton(card.imageId ? QStringLiteral("Change image") : QStringLiteral("Attach image"),
                                       ButtonKind::outlined);
    attach->setObjectName(QStringLiteral("ideaMapAttachImage"));
    attach->setIconName(QStringLiteral("image"));
    // The flag tells the two uses apart: false picks an image, true, as in the button below,
    // removes it.
    connect(attach, &QPushButton::clicked, this, [this, id] { runUserAction([this, id] { m_workspace.changeCardImage(id, false); }); });
    imageRow->addWidget(attach);
    if (card.imageId)
        imageRow->addWidget(iconButton("ideaMapRemoveImage", "link_off", QStringLiteral("Remove image from card"),
                                       [this, id] { m_workspace.changeCardImage(id, true); }));
    imageRow->addStretch(1);
    column->addLayout(imageRow);

    column->addWidget(heading(QStringLiteral("Card color")));
    QHBoxLayout *palette = paletteRow(column);
    for (const qint64 color : kCardPalette) {
        // Capturing board by reference binds to the workspace's controller and not to this
        // function's local name, so the handler remains valid after the return as long as the
        // workspace lives. A colour outside the palette leaves every swatch without the thick
        // frame.
        QToolButton *button = swatch(color, kCardSwatch, 1, color == card.colorValue, [&board, id, color] {
            board.updateCardPresentation(id, std::nullopt, std::nullopt, color);
        });
        Tooltip::attach(button, QStringLiteral("Set card color"));
        palette->addWidget(button);
    }
    palette->addStretch(1);

    // Makes the handler for one size button. Exactly one of dw and dh is non-zero, and it decides
    // which dimension is changed: resize(-step, 0) narrows the card and resize(0, step) makes it
    // taller.
    const auto resize = [&board, id](double dw, double dh) {
        return [&board, id, dw, dh] {
            // The card is looked up at the moment of the press. Each step thus starts from the
            // current size, even if the card was resized on the canvas since the page was built,
            // and a press for a deleted card does nothing.
            const IdeaMapCard *now = board.document().card(id);
            if (!now)
                return;
            if (dw != 0)
                board.updateCardPresentation(id, stepped(now->width, dw, idea_map_board::kCardMinWidth,
                                                         idea_map_board::kCardMaxWidth),
                                             std::nullopt, std::nullopt);
            else
                board.updateCardPresentation(id, std::nullopt,
                                             stepped(now->height, dh, idea_map_board::kCardMinHeight,
                                                     idea_map_board::kCardMaxHeight),
                                             std::nullopt);
        };
    };
    const double step = idea_map_board::kCardSizeStep;
    column->addWidget(dimensionControl(QStringLiteral("Width"), card.width, resize(-step, 0), resize(step, 0)));
    column->addWidget(dimensionControl(QStringLiteral("Height"), card.height, resize(0, -step), resize(0, step)));

    auto *commands = new QHBoxLayout;
    const bool note = card.kind == IdeaMapCardKind::note;
    if (note)
        commands->addWidget(iconButton("ideaMapEditNote", "edit", QStringLiteral("Edit note"), [&board, id] { board.editNote(id); }));
    if (card.kind == IdeaMapCardKind::bookNode && card.bookNodeId) {
        const qint64 nodeId = *card.bookNodeId;
        // Without the callback a null function is passed on, not a lambda that would call an empty
        // one. The same holds for the other optional commands below.
        commands->addWidget(iconButton("ideaMapOpenInEditor", "open_in_new", QStringLiteral("Open in editor"),
                                       m_actions.openNode ? std::function<void()>([this, nodeId] { m_actions.openNode(nodeId); })
                                                          : nullptr));
    }
    // The handler keeps its own copy of the card because the callback takes a whole record. It is
    // the card as it was when the page was built.
    if (card.kind == IdeaMapCardKind::planningItem && card.planningItemId)
        commands->addWidget(iconButton("ideaMapOpenItem", "open_in_new", QStringLiteral("Open project item"),
                                       m_actions.openReference
                                           ? std::function<void()>([this, card] { m_actions.openReference(card); })
                                           : nullptr));
    // These two commands turn a note into structure, so cards that already stand for a node or
    // planning item do not get them.
    if (note) {
        commands->addWidget(iconButton("ideaMapStructureItem", "account_tree",
                                       QStringLiteral("Create structure item from note"), m_actions.createStructureItems));
        commands->addWidget(iconButton("ideaMapCreateChapter", "article", QStringLiteral("Create chapter from card"),
                                       m_actions.createChapter
                                           ? std::function<void()>([this, card] { m_actions.createChapter(card); })
                                           : nullptr));
    }
    commands->addStretch(1);
    commands->addWidget(iconButton("ideaMapRemoveCard", "delete", QStringLiteral("Remove from map"),
                                   [&board, id] { board.deleteCard(id); }));
    column->addLayout(commands);
    // The stretch takes up the spare height, so the rows stay at the top of a tall panel.
    column->addStretch(1);
    return page;
}

QWidget *IdeaMapInspector::buildGroup(const IdeaMapGroup &group)
{
    IdeaMapBoardController &board = m_workspace.board();
    QVBoxLayout *column = nullptr;
    QScrollArea *page = scrollingPage("ideaMapGroupInspector", column);
    const qint64 id = group.id;

    titleRow(column, QStringLiteral("dashboard_customize"), group.title, 1);
    // The members come from all cards of the document, so the count also includes cards that the
    // filter, the search or a collapsed group hides from the canvas.
    const std::vector<qint64> members = idea_map_rules::cardsInGroup(group, board.document().cards());
    auto *count = new LocalizedText(UiText::counted(qint64(members.size()), QStringLiteral("{count} card in group"),
                                                    QStringLiteral("{count} cards in group")));
    count->setObjectName(QStringLiteral("ideaMapGroupCount"));
    column->addWidget(count);
    const bool note = board.document().anyNoteCard(members);
    auto *create = new LocalizedButton(QStringLiteral("Create structure from group"), ButtonKind::filled);
    create->setObjectName(QStringLiteral("ideaMapGroupStructure"));
    create->setIconName(QStringLiteral("account_tree"));
    // A group without a note offers nothing to build from, so the button is disabled, as it is
    // when the callback is missing. The click handler relies on this and does not test the
    // callback again.
    create->setEnabled(note && bool(m_actions.createStructureFromGroup));
    // Both lambdas hold the group by value: the outer one until the click, the inner one while the
    // action runs, so neither depends on the board's record staying in place.
    connect(create, &QPushButton::clicked, this, [this, group] {
        runUserAction([this, group] { m_actions.createStructureFromGroup(group); });
    });
    column->addWidget(create);

    column->addWidget(heading(QStringLiteral("Group color")));
    QHBoxLayout *palette = paletteRow(column);
    // The swatches are drawn at the group opacity over the panel's background, while the full
    // palette value is compared and stored.
    for (const qint64 color : kGroupPalette)
        palette->addWidget(swatch(color, kGroupSwatch, kGroupSwatchOpacity, color == group.colorValue,
                                  [&board, id, color] { board.updateGroupPresentation(id, {.colorValue = color}); }));
    palette->addStretch(1);

    // Works like its counterpart in buildCard: one of dw and dh is non-zero, and the group is
    // looked up again at each press.
    const auto resize = [&board, id](double dw, double dh) {
        return [&board, id, dw, dh] {
            const IdeaMapGroup *now = board.document().group(id);
            if (!now)
                return;
            // Only the field for the pressed dimension is filled in; the others keep their
            // defaults.
            IdeaMapGroupChanges changes;
            if (dw != 0)
                changes.width = stepped(now->width, dw, idea_map_board::kGroupMinWidth, idea_map_board::kGroupMaxWidth);
            else
                changes.height =
                    stepped(now->height, dh, idea_map_board::kGroupMinHeight, idea_map_board::kGroupMaxHeight);
            board.updateGroupPresentation(id, changes);
        };
    };
    const double step = idea_map_board::kGroupSizeStep;
    column->addWidget(dimensionControl(QStringLiteral("Width"), group.width, resize(-step, 0), resize(step, 0)));
    column->addWidget(dimensionControl(QStringLiteral("Height"), group.height, resize(0, -step), resize(0, step)));

    auto *commands = new QHBoxLayout;
    // The icon and the tooltip name what a press will do, not the present state. The collapsed
    // flag is part of the key, so toggling leads to a new page with the opposite pair.
    commands->addWidget(iconButton("ideaMapToggleGroup", group.collapsed ? "unfold_more" : "unfold_less",
                                   group.collapsed ? QStringLiteral("Expand group") : QStringLiteral("Collapse group"),
                                   [&board, id] { board.toggleGroup(id); }));
    commands->addWidget(iconButton("ideaMapRenameGroup", "edit", QStringLiteral("Rename group"),
                                   [&board, id] { board.editGroup(id); }));
    commands->addStretch(1);
    commands->addWidget(iconButton("ideaMapDeleteGroup", "delete", QStringLiteral("Delete group"),
                                   [&board, id] { board.deleteGroup(id); }));
    column->addLayout(commands);
    column->addStretch(1);
    return page;
}

} // namespace zembra
