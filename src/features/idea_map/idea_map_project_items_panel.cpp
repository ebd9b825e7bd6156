#include "features/idea_map/idea_map_project_items_panel.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_card_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int kPadding = 12;
constexpr int kHeaderIconSize = 20;
constexpr int kTypeIconSize = 18;
constexpr int kSwatchRadius = 8;

// The rounded square in the item's colour with the icon of its type.
QPixmap swatch(const IdeaMapReference &reference, qreal ratio)
{
    const int size = IdeaMapProjectItemsPanel::kSwatch;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = idea_map_rules::argbColor(reference.colorValue);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size, size), kSwatchRadius, kSwatchRadius);
    painter.fillPath(path, fill);
    const QPixmap icon =
        app_icons::pixmap(reference.icon, kTypeIconSize, idea_map_rules::readableForeground(fill), ratio);
    painter.drawPixmap(QPointF((size - kTypeIconSize) / 2.0, (size - kTypeIconSize) / 2.0), icon);
    return pixmap;
}

// One row of the panel; rows of items not on the map can be dragged.
class ItemRow : public QWidget
{
public:
    ItemRow(const IdeaMapReference &reference, bool onMap, std::function<void()> add)
        : m_reference(reference), m_draggable(!onMap)
    {
        setObjectName(QStringLiteral("ideaMapProjectItem"));
        setEnabled(!onMap);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kPadding, 6, 6, 6);
        auto *icon = new QLabel;
        icon->setPixmap(swatch(reference, devicePixelRatioF()));
        icon->setFixedSize(IdeaMapProjectItemsPanel::kSwatch, IdeaMapProjectItemsPanel::kSwatch);
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel;
        title->setTextFormat(Qt::PlainText);
        applyTextStyle(title, AppTextStyle::titleSmall);
        title->setText(title->fontMetrics().elidedText(reference.title, Qt::ElideRight, 170));
        title->setToolTip(reference.title);
        texts->addWidget(title);
        QLabel *subtitle = nullptr;
        if (onMap) {
            subtitle = new LocalizedText(UiText(uiKey("Already on this map")));
        } else if (!reference.body.isEmpty()) {
            subtitle = new QLabel;
            subtitle->setTextFormat(Qt::PlainText);
        }
        if (subtitle) {
            subtitle->setObjectName(QStringLiteral("ideaMapProjectItemSubtitle"));
            applyTextStyle(subtitle, AppTextStyle::bodySmall);
            setThemeForeground(subtitle, ColorRole::onSurfaceVariant);
            if (!onMap)
                subtitle->setText(subtitle->fontMetrics().elidedText(reference.body.simplified(), Qt::ElideRight, 170));
            texts->addWidget(subtitle);
        }
        row->addLayout(texts, 1);
        if (onMap) {
            auto *check = new QLabel;
            check->setObjectName(QStringLiteral("ideaMapProjectItemCheck"));
            setThemeIcon(check, QStringLiteral("check_circle"), kTypeIconSize, ColorRole::primary);
            row->addWidget(check);
        } else {
            auto *button = new IconButton(QStringLiteral("add_circle_outline"), QStringLiteral("Add to map"),
                                          std::move(add));
            button->setObjectName(QStringLiteral("ideaMapProjectItemAdd"));
            row->addWidget(button);
        }
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressedAt = event->position().toPoint();
        QWidget::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_draggable || !(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(ideaMapReferenceMimeData(m_reference));
        drag->setPixmap(raisedCopy());
        drag->setHotSpot(QPoint(IdeaMapProjectItemsPanel::kDragWidth / 2, height() / 2));
        // The row stays in place, faded, while its copy travels.
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(IdeaMapProjectItemsPanel::kDraggedOpacity);
        setGraphicsEffect(fade);
        const QPointer<ItemRow> self(this);
        drag->exec(Qt::CopyAction);
        if (self)
            setGraphicsEffect(nullptr);
    }

private:
    QPixmap raisedCopy() const
    {
        const qreal ratio = devicePixelRatioF();
        const QSize size(IdeaMapProjectItemsPanel::kDragWidth, IdeaMapProjectItemsPanel::kSwatch + 16);
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppTheme &theme = ThemeScope::instance().theme();
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kSwatchRadius, kSwatchRadius);
        painter.fillPath(path, theme.color(ColorRole::surfaceContainerHigh));
        painter.drawPixmap(QPointF(8, 8), swatch(m_reference, ratio));
        painter.setPen(theme.color(ColorRole::onSurface));
        const QRect text(8 + IdeaMapProjectItemsPanel::kSwatch + 8, 0, size.width() - 56, size.height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(m_reference.title, Qt::ElideRight, text.width()));
        return pixmap;
    }

    IdeaMapReference m_reference;
    bool m_draggable;
    QPoint m_pressedAt;
};

} // namespace

bool IdeaMapProjectItemsPanel::matches(const IdeaMapReference &reference, const QString &query)
{
    return query.isEmpty() || (reference.title + u' ' + reference.body).toLower().contains(query);
}

IdeaMapProjectItemsPanel::IdeaMapProjectItemsPanel(Actions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ideaMapProjectItems"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kPadding, 6, 4, 6);
    auto *icon = new QLabel;
    const auto paintIcon = [icon] {
        icon->setPixmap(app_icons::pixmap(u"local_library", kHeaderIconSize,
                                          ThemeScope::instance().theme().color(ColorRole::primary),
                                          icon->devicePixelRatioF()));
    };
    paintIcon();
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, icon, paintIcon);
    header->addWidget(icon);
    auto *title = new LocalizedText(UiText(uiKey("Project items")));
    applyTextStyle(title, AppTextStyle::titleSmall);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto *hide = new IconButton(QStringLiteral("keyboard_double_arrow_left"), QStringLiteral("Hide project items"),
                                [this] {
                                    if (m_actions.close)
                                        m_actions.close();
                                });
    hide->setObjectName(QStringLiteral("ideaMapHideProjectItems"));
    header->addWidget(hide);
    column->addLayout(header);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(kPadding, 0, kPadding, 6);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("ideaMapProjectItemsSearch"));
    m_search->setPlaceholderText(uiText(QStringLiteral("Search project items")));
    QAction *searchIcon = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme(searchIcon, [searchIcon] {
        searchIcon->setIcon(
            app_icons::icon(u"search", ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
    });
    searchRow->addWidget(m_search, 1);
    m_clear = new IconButton(QStringLiteral("close"), QStringLiteral("Clear search"), [this] { m_search->clear(); });
    m_clear->setObjectName(QStringLiteral("ideaMapProjectItemsClear"));
    m_clear->setVisible(false);
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = ecma::trim(text).toLower();
        m_clear->setVisible(!m_query.isEmpty());
        rebuild();
    });
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this,
            [this] { m_search->setPlaceholderText(uiText(QStringLiteral("Search project items"))); });

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("ideaMapProjectItemsTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    // These two labels are shown as written.
    m_tabs->addTab(QStringLiteral("Structure"));
    m_tabs->addTab(QStringLiteral("Planning"));
    connect(m_tabs, &QTabBar::currentChanged, this, &IdeaMapProjectItemsPanel::rebuild);
    column->addWidget(m_tabs);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);

    auto *footer = new LocalizedText(UiText(uiKey("Drag an item onto the map or use the add button.")));
    footer->setObjectName(QStringLiteral("ideaMapProjectItemsFooter"));
    footer->setWordWrap(true);
    footer->setContentsMargins(kPadding, 8, kPadding, 8);
    applyTextStyle(footer, AppTextStyle::bodySmall);
    setThemeForeground(footer, ColorRole::onSurfaceVariant);
    column->addWidget(footer);
    rebuild();
}

void IdeaMapProjectItemsPanel::setContent(std::vector<BookNode> nodes, std::vector<PlanningItem> items,
                                          IdeaMapOnMapSet onMap)
{
    if (nodes == m_nodes && items == m_items && onMap == m_onMap)
        return;
    m_nodes = std::move(nodes);
    m_items = std::move(items);
    m_onMap = std::move(onMap);
    rebuild();
}

std::vector<IdeaMapReference> IdeaMapProjectItemsPanel::shownReferences() const
{
    std::vector<IdeaMapReference> references;
    if (m_tabs->currentIndex() == 1) {
        for (const PlanningItem &item : m_items)
            references.push_back(ideaMapReferenceForPlanningItem(item));
    } else {
        for (const BookNode &node : m_nodes) {
            if (node.nodeType != BookNodeType::book && !node.trashedAt)
                references.push_back(ideaMapReferenceForNode(node));
        }
    }
    std::erase_if(references, [this](const IdeaMapReference &r) { return !matches(r, m_query); });
    return references;
}

void IdeaMapProjectItemsPanel::rebuild()
{
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        // A row may be the one whose button asked for this rebuild: it goes
        // once that click returns, and is hidden at once.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::vector<IdeaMapReference> references = shownReferences();
    if (references.empty()) {
        auto *empty = new LocalizedText(UiText(uiKey("No items")));
        empty->setObjectName(QStringLiteral("ideaMapProjectItemsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 24, 0, 24);
        setThemeForeground(empty, ColorRole::onSurfaceVariant);
        m_rowsLayout->addWidget(empty);
    }
    for (const IdeaMapReference &reference : references) {
        const bool shown = m_onMap.count({reference.kind, reference.referenceId}) > 0;
        m_rowsLayout->addWidget(new ItemRow(reference, shown, [this, reference] {
            if (m_actions.add)
                runUserAction([this, reference] { m_actions.add(reference); });
        }));
    }
    m_rowsLayout->addStretch(1);
}

} // namespace zembra
