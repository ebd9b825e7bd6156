#include "ui_kit/elided_combo_box.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtMath>

#include <algorithm>

namespace zembra {

namespace {

// The gap the style leaves between the shown entry's icon and its text.
constexpr int iconTextGap = 4;
// How often the open list may change its height before it fits its rows.
constexpr int growSteps = 3;
// An empty box is as wide as this many letters, its text as tall as this
// at least (as the toolkit has them).
constexpr int emptyWidthInLetters = 7;
constexpr int minimumTextHeight = 14;

} // namespace

QString ElidedComboBox::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return option.currentText;
}

void ElidedComboBox::initStyleOption(QStyleOptionComboBox *option) const
{
    QComboBox::initStyleOption(option);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, option, QStyle::SC_ComboBoxEditField, this);
    if (!option->currentIcon.isNull())
        field.setLeft(field.left() + option->iconSize.width() + iconTextGap);
    option->currentText = fontMetrics().elidedText(option->currentText, Qt::ElideRight, std::max(0, field.width()));
}

void ElidedComboBox::setSizedToEntries(bool on)
{
    for (const QMetaObject::Connection &watch : std::as_const(m_entryWatches))
        disconnect(watch);
    m_entryWatches.clear();
    m_sizedToEntries = on;
    // The toolkit's own policy queues no resize of its own for this one.
    setSizeAdjustPolicy(AdjustToContentsOnFirstShow);
    if (on) {
        QAbstractItemModel *entries = model();
        const auto changed = [this] { updateGeometry(); };
        m_entryWatches = {connect(entries, &QAbstractItemModel::rowsInserted, this, changed),
                          connect(entries, &QAbstractItemModel::rowsRemoved, this, changed),
                          connect(entries, &QAbstractItemModel::dataChanged, this, changed),
                          connect(entries, &QAbstractItemModel::modelReset, this, changed),
                          connect(entries, &QAbstractItemModel::layoutChanged, this, changed)};
    }
    updateGeometry();
}

QSize ElidedComboBox::sizeHint() const
{
    return m_sizedToEntries ? entriesSize() : QComboBox::sizeHint();
}

QSize ElidedComboBox::minimumSizeHint() const
{
    return m_sizedToEntries ? entriesSize() : QComboBox::minimumSizeHint();
}

QSize ElidedComboBox::entriesSize() const
{
    // Measured as the toolkit measures a box sized to its contents: the
    // widest entry with its icon, in the box's font and style of now.
    const QFontMetrics metrics = fontMetrics();
    const QSize icon = iconSize();
    int width = 0;
    bool anyIcon = false;
    for (int i = 0; i < count(); ++i) {
        int entry = metrics.boundingRect(itemText(i)).width();
        if (!itemIcon(i).isNull()) {
            anyIcon = true;
            entry += icon.width() + iconTextGap;
        }
        width = std::max(width, entry);
    }
    if (count() == 0)
        width = emptyWidthInLetters * metrics.horizontalAdvance(u'x');
    int height = std::max(qCeil(QFontMetricsF(metrics).height()), minimumTextHeight) + 2;
    if (anyIcon)
        height = std::max(height, icon.height() + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(width, height), this);
}

void ElidedComboBox::showPopup()
{
    QComboBox::showPopup();
    QAbstractItemView *list = view();
    QWidget *popup = list->window();
    if (popup == window() || !popup->isVisible())
        return;
    // Under the program's style sheet the toolkit makes the list shorter
    // than its rows need, and a list that can scroll then shows a scroll
    // arrow that takes more of it (three boards showed one and a half). The
    // list grows by what its rows lack, within the screen; once they fit the
    // arrow goes, so this settles in a step or two.
    int wanted = 0;
    const int rows = std::min(count(), maxVisibleItems());
    for (int row = 0; row < rows; ++row)
        wanted += list->sizeHintForRow(row);
    const QScreen *screen = popup->screen();
    bool grown = false;
    for (int step = 0; step < growSteps; ++step) {
        // Once grown, a list left taller than its rows (the arrow went)
        // gives the surplus back.
        const int missing = wanted - list->viewport()->height();
        if (missing == 0 || (missing < 0 && !grown))
            return;
        grown = true;
        QRect area = popup->geometry();
        area.setHeight(area.height() + missing);
        if (screen) {
            const QRect available = screen->availableGeometry();
            if (area.bottom() > available.bottom())
                area.moveBottom(available.bottom());
            area = area.intersected(available);
        }
        if (area == popup->geometry())
            return;
        popup->setGeometry(area);
        if (QLayout *layout = popup->layout())
            layout->activate();
    }
}

} // namespace zembra
