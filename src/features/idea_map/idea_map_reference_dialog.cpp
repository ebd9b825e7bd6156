/*
 * Offers the book nodes and planning items that are not yet on the map, in two tabs, and remembers
 * the one clicked. The constructor turns the records into references, drops those in the shown set
 * and gives each result to list(), which makes one row per reference. A click on a row runs a
 * callback that stores the reference and accepts the dialog. The close button rejects instead, so
 * chosen() stays empty.
 */
#include "features/idea_map/idea_map_reference_dialog.h"

#include "features/idea_map/idea_map_card_rules.h"
#include "features/idea_map/idea_map_dialog_parts.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTabWidget>

namespace zembra {

namespace {

constexpr int kRowPadding = 8;
constexpr int kTabIconSize = 18;

// One row: a bar in the item's colour, the title and up to two lines of body.
class ReferenceRow : public QWidget
{
public:
    // The reference is only read while the child widgets are built; what a click means is left to
    // the callback.
    ReferenceRow(const IdeaMapReference &reference, std::function<void()> tapped)
        : m_tapped(std::move(tapped))
    {
        setObjectName(QStringLiteral("ideaMapReferenceRow"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
        auto *bar = new QWidget;
        bar->setFixedWidth(IdeaMapReferenceDialog::kBarWidth);
        // A plain child widget does not fill its own background, so without this the Window colour
        // set below would not show.
        bar->setAutoFillBackground(true);
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, idea_map_rules::argbColor(reference.colorValue));
        bar->setPalette(palette);
        row->addWidget(bar);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(reference.title);
        // QLabel guesses the format by default and would render a title such as <b>x</b> as
        // markup; plain text shows it as typed.
        title->setTextFormat(Qt::PlainText);
        applyTextStyle(title, AppTextStyle::titleSmall);
        texts->addWidget(title);
        if (!reference.body.isEmpty()) {
            // The limit is a width, not a line count. simplified() first folds line breaks into
            // single spaces, then the text is cut at 2 * (620 - 80) = 1080 pixels, and word wrap
            // spreads the rest over the lines.
            const QFontMetrics metrics(font());
            // At most two lines of the body.
            auto *body = new QLabel(metrics.elidedText(reference.body.simplified(), Qt::ElideRight,
                                                       2 * (IdeaMapReferenceDialog::kSize.width() - 80)));
            body->setTextFormat(Qt::PlainText);
            body->setWordWrap(true);
            applyTextStyle(body, AppTextStyle::bodySmall);
            setThemeForeground(body, ColorRole::onSurfaceVariant);
            texts->addWidget(body);
        }
        row->addLayout(texts, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The widget that got the press also gets the release, wherever the pointer is by then.
        // Testing the position lets the user cancel a click by dragging off the row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tapped)
            m_tapped();
    }

private:
    std::function<void()> m_tapped;
};

bool onMap(const IdeaMapOnMapSet &shown, const IdeaMapReference &reference)
{
    // The kind is part of the key because nodes and planning items are numbered separately: node 7
    // on the map must not hide planning item 7.
    return shown.count({reference.kind, reference.referenceId}) > 0;
}

} // namespace

std::vector<IdeaMapReference> IdeaMapReferenceDialog::structureReferences(const std::vector<BookNode> &nodes,
                                                                          const IdeaMapOnMapSet &shown)
{
    std::vector<IdeaMapReference> references;
    for (const BookNode &node : nodes) {
        // The book itself and trashed nodes are left out before a reference, with its icon lookup,
        // is built for them.
        if (node.nodeType == BookNodeType::book || node.trashedAt)
            continue;
        IdeaMapReference reference = ideaMapReferenceForNode(node);
        if (!onMap(shown, reference))
            references.push_back(std::move(reference));
    }
    return references;
}

std::vector<IdeaMapReference> IdeaMapReferenceDialog::planningReferences(const std::vector<PlanningItem> &items,
                                                                         const IdeaMapOnMapSet &shown)
{
    std::vector<IdeaMapReference> references;
    // No type of item is left out, and the order of the input is kept.
    for (const PlanningItem &item : items) {
        IdeaMapReference reference = ideaMapReferenceForPlanningItem(item);
        if (!onMap(shown, reference))
            references.push_back(std::move(reference));
    }
    return references;
}

IdeaMapReferenceDialog::IdeaMapReferenceDialog(const std::vector<BookNode> &nodes,
                                               const std::vector<PlanningItem> &items, const IdeaMapOnMapSet &shown,
                                               QWidget *parent)
    : QDialog(parent)
{
    QBoxLayout *layout = idea_map_dialog::frame(*this, "ideaMapReferenceDialog", UiText(uiKey("Add project item to map")));
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("ideaMapReferenceTabs"));
    tabs->setFixedSize(kSize);
    tabs->setIconSize(QSize(kTabIconSize, kTabIconSize));
    // The tabs start without text or icon. The callbacks below fill them in by index, so Structure
    // has to stay tab 0 and Planning tab 1.
    tabs->addTab(list(structureReferences(nodes, shown), "ideaMapReferenceStructure"), QString());
    tabs->addTab(list(planningReferences(items, shown), "ideaMapReferencePlanning"), QString());
    // The icons are drawn in a theme colour, so they are made in a callback that can run again
    // rather than set once.
    followTheme(tabs, [tabs] {
        const QColor iconColor = ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant);
        tabs->setTabIcon(0, app_icons::icon(u"account_tree", iconColor));
        tabs->setTabIcon(1, app_icons::icon(u"lightbulb", iconColor));
    });
    followLanguage(tabs, [tabs] {
        tabs->setTabText(0, uiText(QStringLiteral("Structure")));
        tabs->setTabText(1, uiText(QStringLiteral("Planning")));
    });
    layout->addWidget(tabs);
    QHBoxLayout *actions = idea_map_dialog::actionRow();
    auto *close = new LocalizedButton(UiText(uiKey("Close")), ButtonKind::text);
    close->setObjectName(QStringLiteral("ideaMapReferenceClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);
    layout->addLayout(actions);
}

QWidget *IdeaMapReferenceDialog::list(const std::vector<IdeaMapReference> &references, const char *objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QString::fromLatin1(objectName));
    // Makes the content follow the width of the viewport, which the word-wrapped body labels need
    // in order to wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (references.empty()) {
        auto *empty = new LocalizedText(UiText(uiKey("No items")));
        empty->setObjectName(QStringLiteral("ideaMapReferenceEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        setThemeForeground(empty, ColorRole::onSurfaceVariant);
        column->addWidget(empty, 1);
    }
    for (const IdeaMapReference &reference : references) {
        // The reference is captured by value because the vector is a temporary of the constructor
        // and is gone when a row is clicked. m_chosen is set before accept(), so whoever reacts to
        // the acceptance can already read it.
        column->addWidget(new ReferenceRow(reference, [this, reference] {
            m_chosen = reference;
            accept();
        }));
    }
    // Takes the spare height so that a few rows stay packed at the top. Next to the empty message,
    // which has the same stretch factor, it leaves that message centred in roughly the upper half.
    column->addStretch(1);
    // The layout is already installed at this point, as QScrollArea requires, and the scroll area
    // now owns the content.
    scroll->setWidget(content);
    return scroll;
}

} // namespace zembra
