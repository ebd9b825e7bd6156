/*
 * Builds the common frame of a list dialog: a title, an error line and a body that switches
 * between progress, an empty notice and scrolling rows. The caller gets pointers to the parts it
 * fills in and switches itself.
 */
#include "features/workspace/list_dialog_frame.h"

#include "l10n/app_localizations.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int dialogPadding = 24;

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
    // Created without a parent; adding it to the dialog's layout makes the dialog its owner, so
    // the returned pointers are valid only as long as the dialog lives.
    frame.errorLabel = new QLabel;
    frame.errorLabel->setObjectName(names.error);
    frame.errorLabel->setWordWrap(true);
    setThemeForeground(frame.errorLabel, ColorRole::error);
    frame.layout->addWidget(frame.errorLabel);

    frame.body = new QStackedWidget;
    // One fixed size for all pages keeps the dialog from jumping when the page changes.
    frame.body->setFixedSize(bodySize);
    auto *progress = new QProgressBar;
    // An equal minimum and maximum make the bar show activity without an amount.
    progress->setRange(0, 0);
    // The order of adding sets the page index: 0 progress, 1 empty notice, 2 rows. Callers that
    // switch by index depend on it.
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

} // namespace zembra
