/*
 * Shows the issues of a manuscript check as a scrolling list whose rows are painted rather than
 * built from widgets. The view owns a model and a delegate; reset() swaps the rows in the model,
 * and the delegate reads each row back through the model's roles. sizeHint() and paint() share one
 * set of fonts and width formulas, so a text gets the same height when the row is measured and
 * when it is drawn. Mouse releases come back through the delegate, which turns them into signals
 * carrying a row number, and that number holds until the next reset().
 */
#include "features/editor/manuscript_issue_list.h"
#include "data/util/ecma_whitespace.h"

#include "l10n/app_localizations.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "theme/warning_color.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace zembra {

namespace {

constexpr int sidePadding = 16;
constexpr int rowPadding = 12;
constexpr int columnSpacing = 12;
constexpr int lineSpacing = 2;
constexpr int severityIconSize = 22;
constexpr int trailingIconSize = 20;
// The area that takes the tap; the icon drawn in its middle is trailingIconSize, which leaves 6
// pixels free on each side.
constexpr int trailingButtonSize = 32;
constexpr int excerptLines = 2;
// Rows laid out per turn of the event loop: the first screen shows at once,
// the rest follow without holding the window up.
constexpr int layoutBatchSize = 150;

QColor themeColor(ColorRole role)
{
    return ThemeScope::instance().theme().color(role);
}

// The row's "Suggestion:" line; none without suggestions.
QString rowSuggestion(const ManuscriptIssue &issue)
{
    // The check is needed here because suggestionLine() answers "Suggestion: remove" for an empty
    // list too, which would offer a removal for an issue that suggests nothing.
    return issue.suggestions.isEmpty() ? QString() : issue_look::suggestionLine(issue);
}

// The mark that stands for one white space character.
QChar whiteSpaceMark(QChar c)
{
    // Each character yields exactly one mark, so a caller can replace characters in place. Any
    // white space without a case of its own gets the open box.
    switch (c.unicode()) {
    case u'\t': return QChar(0x21E5); // rightwards arrow to bar
    case u'\n': return QChar(0x21B5); // downwards arrow with corner leftwards
    case 0x00A0: return QChar(0x237D); // shouldered open box: no-break space
    default: return QChar(0x2423); // open box: a space
    }
}

// Chooses what stands at the right edge. An issue without a node gets nothing; in the wide layout,
// or without suggestions, a chevron is enough; otherwise the version's lock decides between the
// lock and the apply button.
ManuscriptIssueListModel::Trailing trailingOf(const ManuscriptIssue &issue, bool wide)
{
    using Trailing = ManuscriptIssueListModel::Trailing;
    if (!issue.nodeId)
        return Trailing::none;
    if (wide || issue.suggestions.isEmpty())
        return Trailing::chevron;
    return issue.versionLocked ? Trailing::lockAndChevron : Trailing::applyAndChevron;
}

// The width taken from the text, including the gap before each element: 12 + 20 = 32 for a chevron
// alone, 2 * 12 + 32 + 20 = 76 with a button or lock beside it. It must agree with
// trailingButtonRect() and with the chevron's position in paint(), or text runs under the icons.
int trailingWidth(ManuscriptIssueListModel::Trailing trailing)
{
    using Trailing = ManuscriptIssueListModel::Trailing;
    switch (trailing) {
    case Trailing::none: return 0;
    case Trailing::chevron: return columnSpacing + trailingIconSize;
    case Trailing::applyAndChevron:
    case Trailing::lockAndChevron: break;
    }
    return 2 * columnSpacing + trailingButtonSize + trailingIconSize;
}

// The row's geometry for one width, shared by painting and sizing.
struct RowLayout
{
    QFont title = textFont(AppTextStyle::titleSmall);
    QFont message = textFont(AppTextStyle::bodyMedium);
    QFont excerpt = textFont(AppTextStyle::bodySmall);
    QFont suggestion = [] {
        QFont font = textFont(AppTextStyle::bodySmall);
        font.setWeight(QFont::DemiBold);
        return font;
    }();

    int textLeft(const QRect &row) const { return row.left() + sidePadding + severityIconSize + columnSpacing; }
    int textWidth(const QRect &row, ManuscriptIssueListModel::Trailing trailing) const
    {
        // In a row 600 wide with an apply button this gives 600 - 50 - 16 - 76 = 458. In a row 100
        // wide the sum is -42, and the lower bound of 1 keeps the rectangle for wrapping valid.
        return std::max(1, row.width() - (sidePadding + severityIconSize + columnSpacing) - sidePadding
                               - trailingWidth(trailing));
    }
    // The height of the text wrapped at this width; maxLines of 0 means no limit. The very tall
    // rectangle leaves the height free, so that only the width forces line breaks. With a limit
    // the result is cut to that many line spacings, and drawing into a rectangle of that height
    // shows no further lines.
    static int wrappedHeight(const QFont &font, int width, const QString &text, int maxLines = 0)
    {
        const QFontMetrics metrics(font);
        const int height = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height();
        return maxLines > 0 ? std::min(height, maxLines * metrics.lineSpacing()) : height;
    }
};

const RowLayout &rowLayout()
{
    // Built on the first call and then kept, so the fonts are not made anew for each row measured
    // or painted.
    static const RowLayout layout;
    return layout;
}

// The width rows are wrapped at while being measured. The viewport leaves out a visible scroll
// bar, so it is the width a row really has; the option's own rectangle serves when the widget is
// no item view.
int viewportWidth(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

} // namespace

namespace issue_look {

QString severityIcon(ManuscriptIssueSeverity severity)
{
    // The info case leaves the switch for the return below it, which also answers for an integer
    // cast to a severity that matches no enumerator.
    switch (severity) {
    case ManuscriptIssueSeverity::error: return QStringLiteral("error_outline");
    case ManuscriptIssueSeverity::warning: return QStringLiteral("warning_amber");
    case ManuscriptIssueSeverity::info: break;
    }
    return QStringLiteral("info_outline");
}

QColor severityColor(ManuscriptIssueSeverity severity)
{
    switch (severity) {
    case ManuscriptIssueSeverity::error: return statusColor(StatusColor::checkError);
    case ManuscriptIssueSeverity::warning: return statusColor(StatusColor::checkWarning);
    case ManuscriptIssueSeverity::info: break;
    }
    return statusColor(StatusColor::checkNote);
}

QString severityLabel(ManuscriptIssueSeverity severity)
{
    switch (severity) {
    case ManuscriptIssueSeverity::error: return QStringLiteral("Project error");
    case ManuscriptIssueSeverity::warning: return QStringLiteral("Warning");
    case ManuscriptIssueSeverity::info: break;
    }
    return QStringLiteral("Note");
}

// Marks only the white space at the edges; spaces between words stay as they are. For " a b "
// start is 1 and end is 4, so the characters at 0 and 4 become open boxes. For white space alone
// start runs to the end of the string, and every character is marked.
QString visibleSuggestion(const QString &suggestion)
{
    qsizetype start = 0;
    while (start < suggestion.size() && ecma::isWhiteSpace(suggestion[start]))
        ++start;
    qsizetype end = suggestion.size();
    // Stopping at start keeps the two scans from crossing when the string is nothing but white
    // space.
    while (end > start && ecma::isWhiteSpace(suggestion[end - 1]))
        --end;
    QString shown = suggestion;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i < start || i >= end)
            shown[i] = whiteSpaceMark(shown[i]);
    }
    return shown;
}

QString suggestionLine(const ManuscriptIssue &issue)
{
    const QString first = issue.suggestions.isEmpty() ? QString() : issue.suggestions.front();
    // An empty first suggestion means the passage is to be deleted, so it is put into words
    // instead of leaving nothing after the colon.
    if (first.isEmpty())
        return uiText(QStringLiteral("Suggestion: remove"));
    return uiText(QStringLiteral("Suggestion")) + QStringLiteral(": ") + visibleSuggestion(first);
}

} // namespace issue_look

void ManuscriptIssueListModel::reset(std::vector<ManuscriptIssue> issues, bool wide,
                                     std::optional<ManuscriptIssue> selected)
{
    // The rows, the layout flag and the selection change together between the begin and end calls.
    // The view then drops what it knew of the old rows and asks for all sizes again, which it
    // must, since wide changes the trailing width and with it the wrapping.
    beginResetModel();
    _issues = std::move(issues);
    _wide = wide;
    _selected = std::move(selected);
    endResetModel();
}

int ManuscriptIssueListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children, so only the invalid root index reports a count.
    return parent.isValid() ? 0 : int(_issues.size());
}

QVariant ManuscriptIssueListModel::data(const QModelIndex &index, int role) const
{
    // Also turns away an index whose row lies past the end of a list that has become shorter.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ManuscriptIssue &shown = _issues[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        const QString nodeTitle = shown.nodeTitle.value_or(QString());
        // A missing or blank title falls back to the severity's label, so the row has a heading.
        // Trimming serves the test alone; a title with text is returned with its own spaces.
        return nodeTitle.trimmed().isEmpty() ? issue_look::severityLabel(shown.severity) : nodeTitle;
    }
    case messageRole: return shown.message;
    case excerptRole: return shown.excerpt.value_or(QString());
    case suggestionRole: return rowSuggestion(shown);
    // The enums travel as plain integers, and the delegate casts them back to the same types.
    case severityRole: return int(shown.severity);
    case trailingRole: return int(trailingOf(shown, _wide));
    // Compared by value, not by row, so the highlight survives a new filter or order as long as
    // the issue is still listed. In the narrow layout no row is highlighted.
    case selectedRole: return _wide && _selected && shown == *_selected;
    default: break;
    }
    return {};
}

ManuscriptIssueDelegate::ManuscriptIssueDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Counts inwards from the right edge: padding, chevron, gap, then the button. For a row from 0 to
// 599, right is 551 and the button covers 520 to 551; the text ends at 507, 12 pixels before it.
// Painting, clicks and tooltips all use this rectangle, so what is drawn is also what reacts.
QRect ManuscriptIssueDelegate::trailingButtonRect(const QRect &row)
{
    const int right = row.right() - sidePadding - trailingIconSize - columnSpacing;
    return QRect(right - trailingButtonSize + 1, row.center().y() - trailingButtonSize / 2, trailingButtonSize,
                 trailingButtonSize);
}

// Pixmaps are made once per name, size and colour; a new theme colour makes a new key and so a new
// pixmap. The reference points into the hash and may not outlive the next call, which can insert
// and move the entries. The callers here draw from it at once.
const QPixmap &ManuscriptIssueDelegate::icon(const QString &name, int size, const QColor &color) const
{
    const QString key = name + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') + color.name();
    auto found = _icons.find(key);
    if (found == _icons.end())
        found = _icons.insert(key, app_icons::pixmap(name, size, color, qApp->devicePixelRatio()));
    return *found;
}

// Adds up the same parts as paint(), in the same order and with the same gaps. A part added to one
// must be added to the other, or rows are cut off or leave empty space.
QSize ManuscriptIssueDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowLayout &layout = rowLayout();
    // Only the width of this rectangle is read; the height is what is being worked out.
    const QRect row(0, 0, viewportWidth(option), 0);
    const auto trailing = ManuscriptIssueListModel::Trailing(index.data(ManuscriptIssueListModel::trailingRole).toInt());
    const int width = layout.textWidth(row, trailing);
    int height = QFontMetrics(layout.title).height();
    height += lineSpacing + RowLayout::wrappedHeight(layout.message, width,
                                                     index.data(ManuscriptIssueListModel::messageRole).toString());
    const QString excerpt = index.data(ManuscriptIssueListModel::excerptRole).toString();
    if (!excerpt.isEmpty())
        height += lineSpacing + RowLayout::wrappedHeight(layout.excerpt, width, excerpt, excerptLines);
    if (!index.data(ManuscriptIssueListModel::suggestionRole).toString().isEmpty())
        height += lineSpacing + QFontMetrics(layout.suggestion).height();
    // A short row still has to hold its icons: 30 pixels of text beside a chevron count as 32,
    // which gives 32 + 2 * 12 + 1 = 57 in all.
    height = std::max(height, std::max(severityIconSize, trailing == ManuscriptIssueListModel::Trailing::none
                                                             ? 0
                                                             : trailingButtonSize));
    // The divider below the row takes one pixel.
    return QSize(row.width(), height + 2 * rowPadding + 1);
}

void ManuscriptIssueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const RowLayout &layout = rowLayout();
    // Without the divider's pixel, so that centring and the button's rectangle refer to the row's
    // content alone.
    const QRect row = option.rect.adjusted(0, 0, 0, -1);
    const auto trailing = ManuscriptIssueListModel::Trailing(index.data(ManuscriptIssueListModel::trailingRole).toInt());
    const auto severity = ManuscriptIssueSeverity(index.data(ManuscriptIssueListModel::severityRole).toInt());
    // Clip, font and pen are changed below; they are put back at the end so that they do not carry
    // over into the next row.
    painter->save();
    painter->setClipRect(option.rect);

    const QColor surface = themeColor(ColorRole::surface);
    const bool selected = index.data(ManuscriptIssueListModel::selectedRole).toBool();
    // A light wash of the primary colour over the surface marks the chosen row.
    painter->fillRect(option.rect, selected ? compositeOver(themeColor(ColorRole::primary), 0.12, surface) : surface);

    const int top = row.top() + rowPadding;
    painter->drawPixmap(row.left() + sidePadding, top,
                        icon(issue_look::severityIcon(severity), severityIconSize, issue_look::severityColor(severity)));

    const int left = layout.textLeft(row);
    const int width = layout.textWidth(row, trailing);
    const QColor onSurface = themeColor(ColorRole::onSurface);
    const QColor variant = themeColor(ColorRole::onSurfaceVariant);
    int y = top;
    // Draws one block and moves y below it. y is captured by reference, so the calls must follow
    // the order of the blocks from top to bottom, and a skipped block leaves no gap.
    auto drawText = [&](const QFont &font, const QColor &color, const QString &text, int height, int flags) {
        painter->setFont(font);
        painter->setPen(color);
        painter->drawText(QRect(left, y, width, height), flags, text);
        y += height + lineSpacing;
    };

    const QFontMetrics titleMetrics(layout.title);
    drawText(layout.title, onSurface,
             titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width),
             titleMetrics.height(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
    const QString message = index.data(ManuscriptIssueListModel::messageRole).toString();
    drawText(layout.message, onSurface, message, RowLayout::wrappedHeight(layout.message, width, message),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    const QString excerpt = index.data(ManuscriptIssueListModel::excerptRole).toString();
    if (!excerpt.isEmpty())
        drawText(layout.excerpt, variant, excerpt,
                 RowLayout::wrappedHeight(layout.excerpt, width, excerpt, excerptLines),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    const QString suggestion = index.data(ManuscriptIssueListModel::suggestionRole).toString();
    if (!suggestion.isEmpty()) {
        const QFontMetrics metrics(layout.suggestion);
        drawText(layout.suggestion, onSurface, metrics.elidedText(suggestion, Qt::ElideRight, width),
                 metrics.height(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine);
    }

    if (trailing != ManuscriptIssueListModel::Trailing::none) {
        const int centre = row.center().y();
        // The + 1 is there because right() is the last pixel inside the rectangle: in a row from 0
        // to 599 the chevron covers 564 to 583, and 16 pixels of padding remain.
        painter->drawPixmap(row.right() - sidePadding - trailingIconSize + 1, centre - trailingIconSize / 2,
                            icon(QStringLiteral("chevron_right"), trailingIconSize, variant));
        if (trailing != ManuscriptIssueListModel::Trailing::chevron) {
            const bool locked = trailing == ManuscriptIssueListModel::Trailing::lockAndChevron;
            const QRect button = trailingButtonRect(row);
            painter->drawPixmap(button.center().x() - trailingIconSize / 2 + 1,
                                button.center().y() - trailingIconSize / 2 + 1,
                                icon(locked ? QStringLiteral("lock") : QStringLiteral("auto_fix_high"),
                                     trailingIconSize, locked ? variant : themeColor(ColorRole::primary)));
        }
    }

    // Rows are separated by dividers.
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                      themeColor(ColorRole::outlineVariant));
    painter->restore();
}

bool ManuscriptIssueDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The row answers to the release, not the press; everything else keeps the base class's
    // behaviour.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A release with another button, or outside the row, is left unhandled and emits nothing.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
        return false;
    const auto trailing = ManuscriptIssueListModel::Trailing(index.data(ManuscriptIssueListModel::trailingRole).toInt());
    // Taken before the signals go out: a slot may reset the model, after which the index is no
    // longer valid.
    const int row = index.row();
    // Only the apply button has an action of its own. A tap on the lock opens the row like a tap
    // anywhere else on it.
    if (trailing == ManuscriptIssueListModel::Trailing::applyAndChevron
        && trailingButtonRect(option.rect.adjusted(0, 0, 0, -1)).contains(mouse->position().toPoint()))
        emit applyTapped(row);
    else
        emit rowTapped(row);
    return true;
}

bool ManuscriptIssueDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                        const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Below the last issue the pointer rests on no row: no tooltip.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto trailing = ManuscriptIssueListModel::Trailing(index.data(ManuscriptIssueListModel::trailingRole).toInt());
    // Tested against the rectangle without the divider's pixel, the same one paint() and
    // editorEvent() use.
    const bool onButton = trailingButtonRect(option.rect.adjusted(0, 0, 0, -1)).contains(event->pos());
    QString tip;
    if (onButton && trailing == ManuscriptIssueListModel::Trailing::applyAndChevron)
        tip = uiText(QStringLiteral("Apply suggestion"));
    else if (onButton && trailing == ManuscriptIssueListModel::Trailing::lockAndChevron)
        tip = uiText(QStringLiteral("Current version is locked"));
    // Hides a tip left over from a button the pointer was on before.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

ManuscriptIssueListView::ManuscriptIssueListView(QWidget *parent)
    : QListView(parent)
    , _model(new ManuscriptIssueListModel(this))
    , _delegate(new ManuscriptIssueDelegate(this))
{
    setModel(_model);
    setItemDelegate(_delegate);
    // The view keeps no selection of its own; the highlight comes from the model's selectedRole.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows can be tall and differ in height, so scrolling by whole rows would jump.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Heights depend on the wrapped text, so each row has to be measured; uniform sizes would give
    // all of them the height of one.
    setUniformItemSizes(false);
    setWordWrap(true);
    // Wrapped rows change height with the width: lay them out again on resize.
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);
    setBatchSize(layoutBatchSize);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
}

std::vector<int> ManuscriptIssueListView::visibleRows() const
{
    std::vector<int> rows;
    const QRect shown = viewport()->rect();
    for (int row = 0; row < _model->rowCount(); ++row) {
        const QRect rect = visualRect(_model->index(row));
        // Rows lie one below the other, so the visible ones form a single run, and the first row
        // outside the viewport after it ends the search. Rows above the viewport are passed over,
        // as are those whose rectangle is empty.
        if (rect.isValid() && rect.intersects(shown))
            rows.push_back(row);
        else if (!rows.empty())
            break;
    }
    return rows;
}

} // namespace zembra
