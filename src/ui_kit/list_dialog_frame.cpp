/*
 * Builds the widgets that list dialogs have in common and fills the list row by row. The builder
 * hands back plain pointers to widgets that the dialog owns, so a frame must not be used after its
 * dialog is gone. To redraw, a caller empties the rows, adds one row layout per entry and closes
 * the list with the stretch. Which page is seen is a separate choice, made by showState.
 */
#include "ui_kit/list_dialog_frame.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_theme.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int dialogPadding = 24;
constexpr int rowHorizontalPadding = 8;
constexpr int rowVerticalPadding = 10;
constexpr int rowSpacing = 14;

} // namespace

ListDialogFrame buildListDialogFrame(QDialog &dialog, const QString &englishTitle, const QString &englishEmptyText,
                                     const ListDialogNames &names, QSize bodySize)
{
    ListDialogFrame frame;
    dialog.setWindowTitle(uiText(englishTitle));
    dialog.setModal(true);
    frame.layout = new QVBoxLayout(&dialog);
    frame.layout->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, dialogPadding);
    frame.layout->setSpacing(12);
    auto *title = new LocalizedText(englishTitle);
    applyTextStyle(title, AppTextStyle::headlineSmall);
    frame.layout->addWidget(title);
    frame.errorLabel = new QLabel;
    frame.errorLabel->setObjectName(names.error);
    frame.errorLabel->setWordWrap(true);
    // Errors carry names and messages from outside: never read as markup.
    frame.errorLabel->setTextFormat(Qt::PlainText);
    setThemeForeground(frame.errorLabel, ColorRole::error);
    frame.layout->addWidget(frame.errorLabel);

    // showState picks pages by index, so the three addWidget calls on the body must stay in the
    // order of busyPage, emptyPage and listPage.
    frame.body = new QStackedWidget;
    frame.body->setFixedSize(bodySize);
    auto *progress = new QProgressBar;
    // An equal minimum and maximum makes Qt draw a moving busy bar instead of a percentage.
    progress->setRange(0, 0);
    frame.body->addWidget(progress);
    auto *empty = new LocalizedText(englishEmptyText);
    empty->setObjectName(names.empty);
    empty->setAlignment(Qt::AlignCenter);
    setThemeForeground(empty, ColorRole::onSurfaceVariant);
    frame.body->addWidget(empty);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    list->setObjectName(names.list);
    frame.rows = new QVBoxLayout(list);
    frame.rows->setContentsMargins(0, 0, 0, 0);
    frame.rows->setSpacing(0);
    scroll->setWidget(list);
    frame.body->addWidget(scroll);
    frame.layout->addWidget(frame.body);
    return frame;
}

void ListDialogFrame::showState(const std::optional<QString> &error, bool loading, bool empty) const
{
    errorLabel->setVisible(error.has_value());
    errorLabel->setText(error.value_or(QString()));
    // Loading wins over empty, so a list not read yet does not claim to have no entries.
    body->setCurrentIndex(loading ? busyPage : empty ? emptyPage : listPage);
}

void ListDialogFrame::clearRows() const
{
    // Taking item 0 shifts the others down, so the loop runs until takeAt answers null. The
    // stretch from finishRows is taken too; it has no widget.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deleted only once the user action that redraws the list has
            // ended; until then it must not be painted over the new rows.
            widget->hide();
            deleteAfterUserActions(widget);
        }
        // takeAt gives up ownership of the item, and deleting the item leaves its widget alone.
        delete item;
    }
}

QHBoxLayout *ListDialogFrame::addRow(const QString &objectName) const
{
    // Dividers and the stretch count as items too: three rows make five items, and finishRows adds
    // a sixth.
    if (rows->count() > 0) {
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        followTheme(line, [line]() {
            line->setStyleSheet(QStringLiteral("color: %1;")
                                    .arg(ThemeScope::instance().theme().color(ColorRole::outlineVariant).name()));
        });
        rows->addWidget(line);
    }
    auto *row = new QWidget;
    row->setObjectName(objectName);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding, rowVerticalPadding);
    rowLayout->setSpacing(rowSpacing);
    rows->addWidget(row);
    return rowLayout;
}

void ListDialogFrame::finishRows() const
{
    // The scroll area stretches the list widget to its own height; without this, a few rows would
    // spread out over it.
    rows->addStretch(1);
}

} // namespace zembra
