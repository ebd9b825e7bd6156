/*
 * Shows the moods as cards in a modal dialog and hands back the one that was tapped. The dialog
 * makes a card for each mood and gives it a callback; a tap runs the callback, which stores the
 * mood and accepts the dialog, and the caller reads the stored mood once the dialog's loop has
 * ended. The cards paint themselves from the current theme and language. The grid is laid out
 * again on a resize, but only if the number of columns changes.
 */
#include "features/workspace/writing_mood_picker_dialog.h"

#include "features/workspace/writing_mood_header_background.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int symbolSize = 20;
constexpr int checkSize = 19;
constexpr int cardPadding = 12;

} // namespace

WritingMoodOption::WritingMoodOption(WritingMood mood, bool selected, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , _mood(mood)
    , _selected(selected)
    , _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("WritingMoodOption_") + enumName(mood));
    setFixedHeight(WritingMoodPickerDialog::cardHeight);
    setMaximumWidth(WritingMoodPickerDialog::cardMaxWidth);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The texts are looked up while painting, so a repaint is enough to change the language. The
    // overload cast picks the update() without arguments.
    connect(&LocalizationScope::instance(), &LocalizationScope::languageChanged, this, qOverload<>(&QWidget::update));
}

void WritingMoodOption::paintEvent(QPaintEvent *)
{
    // Resolved on each paint and not kept, so the card follows the theme in use at that moment.
    const WritingMoodHeaderPalette palette =
        WritingMoodHeaderPalette::resolve(_mood, ThemeScope::instance().theme().scheme());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The backdrop stays 1 pixel inside the card, so that its rounded edge lies at or under the
    // outline, which covers the outer 1 or 2 pixels.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);

    // The mood's own backdrop, clipped to the card.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(rect(), palette.background);
    QColor stroke = palette.accent;
    stroke.setAlphaF(float(stroke.alphaF() * WritingMoodHeaderBackground::patternOpacity));
    WritingMoodPatternPainter(_mood, stroke).paint(painter, QSizeF(size()));
    // A thin wash of the text colour marks the hovered card; it lies over the pattern but under
    // the icon and texts.
    if (_hovered) {
        QColor ripple = palette.foreground;
        ripple.setAlphaF(0.10f);
        painter.fillRect(rect(), ripple);
    }
    // Lifts the clip before the outline is drawn, which would otherwise lose its outermost pixel.
    painter.restore();

    const WritingMoodDescription description = describeWritingMood(_mood);
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(cardPadding, cardPadding,
                       app_icons::pixmap(description.icon, symbolSize, palette.foreground, ratio));
    if (_selected) {
        painter.drawPixmap(width() - cardPadding - checkSize, cardPadding,
                           app_icons::pixmap(QStringLiteral("check_circle"), checkSize, palette.foreground, ratio));
    }

    const int textWidth = width() - 2 * cardPadding;
    QFont nameFont = textFont(AppTextStyle::titleSmall);
    nameFont.setWeight(QFont::Bold);
    const QFont descriptionFont = textFont(AppTextStyle::bodySmall);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics descriptionMetrics(descriptionFont);
    // The texts are stacked upwards from the bottom padding. With a height of 118 and lines of 16
    // and 20, the description starts at 90 and the name at 70.
    const int descriptionTop = height() - cardPadding - descriptionMetrics.height();
    const int nameTop = descriptionTop - nameMetrics.height();
    painter.setFont(nameFont);
    painter.setPen(palette.foreground);
    painter.drawText(QRect(cardPadding, nameTop, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(uiText(description.name), Qt::ElideRight, textWidth));
    painter.setFont(descriptionFont);
    painter.setPen(palette.secondary);
    painter.drawText(QRect(cardPadding, descriptionTop, textWidth, descriptionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     descriptionMetrics.elidedText(uiText(description.description), Qt::ElideRight, textWidth));

    QColor border = palette.foreground;
    border.setAlphaF(_selected ? 0.90f : 0.24f);
    const double borderWidth = _selected ? 2.0 : 1.0;
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on its path, so the path is drawn in by half the width: 1 pixel for
    // the selected card, half a pixel for the others. This keeps the whole line inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2,
                                                    -borderWidth / 2),
                            radius, radius);
}

void WritingMoodOption::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card does nothing, so a press can be cancelled by dragging away. An
    // empty callback is allowed.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
    // The card still exists after the callback: accepting the dialog hides it, and
    // showWritingMoodPicker() keeps it alive until exec() has returned.
    QWidget::mouseReleaseEvent(event);
}

void WritingMoodOption::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void WritingMoodOption::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

WritingMoodPickerDialog::WritingMoodPickerDialog(WritingMood currentMood, QWidget *parent)
    : QDialog(parent)
    , _current(currentMood)
{
    setObjectName(QStringLiteral("WritingMoodPickerDialog"));
    setModal(true);
    setWindowTitle(QStringLiteral("Zembra"));
    setThemeBackground(this, ColorRole::surfaceContainerHigh);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 16, 24);
    column->setSpacing(16);

    auto *titleRow = new QHBoxLayout();
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto *heading = new LocalizedText(QStringLiteral("Writing atmosphere"), this);
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    titles->addWidget(heading);
    auto *line = new LocalizedText(QStringLiteral("Choose a backdrop for this project"), this);
    applyTextStyle(line, AppTextStyle::bodySmall);
    setThemeForeground(line, ColorRole::onSurfaceVariant);
    titles->addWidget(line);
    titleRow->addLayout(titles, 1);
    // Like the Escape key, this ends in reject(), which leaves _chosen empty.
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this]() { reject(); }, this);
    close->setObjectName(QStringLiteral("WritingMoodPickerClose"));
    titleRow->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid = new QWidget(_scroll);
    _grid->setObjectName(QStringLiteral("WritingMoodGrid"));
    // Each callback holds its own copy of the mood. The cards belong to _grid, which deletes them;
    // _options only points to them.
    for (const WritingMood mood : allWritingMoods)
        _options.push_back(new WritingMoodOption(mood, mood == currentMood, [this, mood]() { choose(mood); }, _grid));
    _scroll->setWidget(_grid);
    column->addWidget(_scroll, 1);

    // 0.68 of the window's height, within its bounds.
    const QWidget *window = parent ? parent->window() : nullptr;
    const int windowHeight = window ? window->height()
        : (screen() ? screen()->availableGeometry().height() : maxContentHeight);
    // A window 700 high gives 476; one of 400 is raised to 320, and one of 1000 is held at 560.
    const int contentHeight =
        std::clamp(int(windowHeight * heightShare), minContentHeight, maxContentHeight);
    // Must come before the cards are laid out, because the column count is taken from this width
    // while the area is hidden.
    _scroll->setFixedSize(contentWidth, contentHeight);
    layOutCards();
}

// Divides the width plus one gap by a card plus its gap and rounds up. A width of 720 gives 979 /
// 250 = 3 columns, with cards of about 233; 740 still gives 3, at exactly 240 each, and 741 gives
// 4.
int WritingMoodPickerDialog::columnsFor(int width)
{
    // As many as fit with each card at most cardMaxWidth wide.
    return std::max(1, (width + cardGap + cardMaxWidth + cardGap - 1) / (cardMaxWidth + cardGap));
}

void WritingMoodPickerDialog::layOutCards()
{
    // Until the scroll area is shown its viewport keeps the size it was made
    // with: the area's own width is what the cards get then. A layout for
    // that stale width (a single column) would show a scroll bar that the
    // next layout leaves behind for a while.
    const int available = _scroll->isVisible() && _scroll->viewport()->width() > 0 ? _scroll->viewport()->width()
                                                                                  : _scroll->width();
    const int columns = columnsFor(available);
    // The first call always gets past this, since _columns starts at 0 and the count is at least
    // 1.
    if (columns == _columns && _grid->layout())
        return;
    _columns = columns;
    // A widget takes no second layout while it has one, so the old one goes first. Deleting a
    // layout leaves its widgets alone, and the cards stay children of _grid.
    delete _grid->layout();
    auto *grid = new QGridLayout(_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(cardGap);
    // Fills row by row: with 3 columns, card 4 lands in row 1, column 1.
    for (std::size_t i = 0; i < _options.size(); ++i)
        grid->addWidget(_options[i], int(i) / columns, int(i) % columns);
    // Gives the spare height to the empty row below the last card, so the rows stay together at
    // the top. For 11 cards in 3 columns, rows 0 to 3 are filled and row 4 stretches.
    grid->setRowStretch((int(_options.size()) + columns - 1) / columns, 1);
}

void WritingMoodPickerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOutCards();
}

void WritingMoodPickerDialog::choose(WritingMood mood)
{
    // Stored before accept(), so the mood is in place when exec() returns.
    _chosen = mood;
    accept();
}

std::optional<WritingMood> showWritingMoodPicker(QWidget *parent, WritingMood currentMood)
{
    WritingMoodPickerDialog dialog(currentMood, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Copied into the result before the dialog, which owns the value, is destroyed.
    return dialog.chosenMood();
}

} // namespace zembra
