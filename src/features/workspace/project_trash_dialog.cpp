/*
 * Shows the trashed roots of a project in a dialog and restores them or deletes them for good
 * through the repository. Both actions set the busy state, change the store, read the list again
 * and emit nodesChanged, so that others can follow while the dialog stays open. Whether any of
 * them succeeded is gathered in _changed, which Close hands out as the answer. Deleting suspends
 * at the question and again at the callback that runs before the deletion, and the dialog may
 * disappear during either wait.
 */
#include "features/workspace/project_trash_dialog.h"

#include "data/store/repositories/project_trash_repository.h"
#include "data/util/error_text.h"
#include "session/book_node_labels.h"
#include "ui_kit/list_dialog_frame.h"
#include "ui_kit/workspace_prompts.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "theme/book_node_style.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int rowIconSize = 24;

} // namespace

QString ProjectTrashDialog::typeIcon(BookNodeType type)
{
    return nodeTypeIcon(type, BookNodeIconSet::sceneBoard);
}

// The pattern is fixed, so the order of day and month does not follow the locale: 0 in a zone one
// hour ahead of UTC gives "01.01.1970 01:00". The backup history uses it too, so a change shows in
// both dialogs.
QString ProjectTrashDialog::timeText(qint64 milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

ProjectTrashDialog::ProjectTrashDialog(std::shared_ptr<ProjectTrashRepository> database,
                                       WorkspaceDialogs::BeforeDelete beforeDelete, WorkspacePrompts &prompts,
                                       QWidget *parent)
    : QDialog(parent)
    , _database(std::move(database))
    , _beforeDelete(std::move(beforeDelete))
    , _prompts(prompts)
{
    setObjectName(QStringLiteral("projectTrashDialog"));
    _frame =
        buildListDialogFrame(*this, QStringLiteral("Trash"), QStringLiteral("Trash is empty"),
                             {QStringLiteral("trashError"), QStringLiteral("trashEmpty"), QStringLiteral("trashList")},
                             QSize(contentWidth, contentHeight));
    QVBoxLayout *layout = _frame.layout;

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _close = new LocalizedButton(QStringLiteral("Close"), ButtonKind::text);
    _close->setObjectName(QStringLiteral("trashClose"));
    connect(_close, &QPushButton::clicked, this, [this]() {
        // Read when the button is clicked, so it covers every action since the dialog opened.
        _answer = _changed;
        accept();
    });
    actions->addWidget(_close);
    layout->addLayout(actions);

    // Comes last because the redraw it ends with uses _frame and _close.
    reload();
}

// A failed listing keeps the previous items and sets the error. A successful one clears _error, so
// an error recorded before calling this would be lost.
void ProjectTrashDialog::reload()
{
    try {
        _items = _database->listTrashedRoots();
        _error.reset();
    } catch (...) {
        _error = currentErrorText();
    }
    _loading = false;
    redraw();
}

// Redraws because the row buttons take their enabled state from _busy only when they are made.
void ProjectTrashDialog::setBusy(bool busy)
{
    _busy = busy;
    redraw();
}

// Nothing is awaited here, so the restore is finished when the call returns. The node is passed by
// value since reload replaces _items along the way.
QCoro::Task<> ProjectTrashDialog::restore(BookNode node)
{
    const AwaitGuard self(this);
    _error.reset();
    setBusy(true);
    try {
        _database->restoreNode(node.id);
        // Set as soon as the store has changed, so Close reports it whatever happens in the steps
        // that follow.
        _changed = true;
        reload();
        // reload keeps its failures to itself, so this is emitted even if the new listing failed.
        // Directly connected slots run inside the emit and members are used after it, so a slot
        // must not destroy the dialog.
        emit nodesChanged();
    } catch (...) {
        _error = currentErrorText();
    }
    setBusy(false);
    co_return;
}

QCoro::Task<> ProjectTrashDialog::deletePermanently(BookNode node)
{
    const AwaitGuard self(this);
    std::vector<PromptAction> actions{
        {QStringLiteral("Cancel"), PromptActionKind::text, QString()},
        {QStringLiteral("Delete permanently"), PromptActionKind::filled, QStringLiteral("delete_forever"), true},
    };
    const UiText title("Delete permanently");
    const UiText question = UiText("Permanently delete \"") + node.title
                            + UiText("\", its children, versions, and planning links?");
    const std::optional<int> choice = co_await _prompts.choose(title, question, std::move(actions));
    // Only index 1, the delete action, goes on; Cancel is 0, and an empty choice differs from 1 as
    // well.
    if (!self || choice != 1)
        co_return;
    _error.reset();
    setBusy(true);
    try {
        // Named: the callback must outlive its own task.
        const WorkspaceDialogs::BeforeDelete beforeDelete = _beforeDelete;
        // Without a callback the deletion follows at once. If the callback throws, deleteNode is
        // never reached and the error is shown instead.
        if (beforeDelete)
            co_await beforeDelete();
        // Tested again after the second wait, as _database belongs to the dialog. If the dialog
        // has gone, nothing is deleted.
        if (!self)
            co_return;
        _database->deleteNode(node.id);
        _changed = true;
        reload();
        emit nodesChanged();
    } catch (...) {
        // The exception may come out of the awaited callback after the dialog was destroyed, when
        // _error can no longer be written.
        if (!self)
            co_return;
        _error = currentErrorText();
    }
    setBusy(false);
}

void ProjectTrashDialog::redraw()
{
    _close->setEnabled(!_busy);
    _frame.showState(_error, _loading, _items.empty());
    _frame.clearRows();
    for (const BookNode &node : _items) {
        QHBoxLayout *rowLayout = _frame.addRow(QStringLiteral("trashRow"));
        auto *icon = new QLabel;
        setThemeIcon(icon, typeIcon(node.nodeType), rowIconSize, ColorRole::onSurfaceVariant);
        rowLayout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(node.title);
        title->setObjectName(QStringLiteral("trashRowTitle"));
        applyTextStyle(title, AppTextStyle::titleSmall);
        texts->addWidget(title);
        // The type label and the date are shown as written.
        auto *details = new QLabel(nodeTypeLabel(node.nodeType) + QStringLiteral("  ")
                                   + (node.trashedAt ? timeText(*node.trashedAt) : QString()));
        details->setObjectName(QStringLiteral("trashRowDetails"));
        applyTextStyle(details, AppTextStyle::bodySmall);
        setThemeForeground(details, ColorRole::onSurfaceVariant);
        texts->addWidget(details);
        rowLayout->addLayout(texts, 1);
        // Both handlers of a row hold their own copy of the node, since the next reload replaces
        // the list this loop reads.
        auto *restoreButton = new IconButton(QStringLiteral("restore_from_trash"), QStringLiteral("Restore"),
                                             [this, node]() { restore(node); });
        restoreButton->setObjectName(QStringLiteral("trashRestore"));
        restoreButton->setEnabled(!_busy);
        rowLayout->addWidget(restoreButton);
        auto *deleteButton = new IconButton(QStringLiteral("delete_forever"), QStringLiteral("Delete permanently"),
                                            [this, node]() { deletePermanently(node); });
        deleteButton->setObjectName(QStringLiteral("trashDelete"));
        deleteButton->setEnabled(!_busy);
        rowLayout->addWidget(deleteButton);
    }
    _frame.finishRows();
}

} // namespace zembra
