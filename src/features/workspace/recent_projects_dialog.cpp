/*
 * Lists recent books in a modal dialog, marks the open one, and lets the user open a book by click
 * or Enter or take one off the list. Opening and forgetting are done by callbacks given at
 * construction; the dialog works on its own copy of the list. The rows are drawn from _projects
 * and _removingIds, so a change to either needs a rebuild to show. Opening closes the dialog
 * before calling out, whereas a removal keeps it open, waits for the question and then for the
 * callback, and takes over the list that comes back.
 */
#include "features/workspace/recent_projects_dialog.h"

#include "ui_kit/workspace_prompts.h"
#include "jobs/await_guard.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int kRowHeight = 56;
constexpr int kIconSize = 22;
// The room the title and the path have beside the icons of a row.
constexpr int kTextWidth = 380;

QLabel *iconLabel(const QString &icon, ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    setThemeIcon(label, icon, kIconSize, role);
    // The square is 4 pixels larger than the icon, 26 for 22, and the same for each icon, so the
    // texts of all rows start at the same x.
    label->setFixedSize(kIconSize + 4, kIconSize + 4);
    return label;
}

// Runs a removal nobody awaits; the window reports its failures itself.
void runDetached(QCoro::Task<> task)
{
    // The task goes in as a parameter, not as a capture. A coroutine keeps its parameters in its
    // own frame, while captures would die with this temporary lambda at the end of the statement,
    // perhaps long before the removal ends.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception &e) {
            // With nobody awaiting the task, this log line is the only trace of the exception.
            qWarning("Removing a recent book failed: %s", e.what());
        }
    }(std::move(task));
}

} // namespace

RecentProjectsDialog::RecentProjectsDialog(std::vector<LibraryProject> projects, std::optional<QString> openPath,
                                           WorkspacePrompts *prompts, Open open, Forget forget, QWidget *parent)
    : QDialog(parent)
    , _projects(std::move(projects))
    , _openPath(std::move(openPath))
    , _prompts(prompts)
    , _open(std::move(open))
    , _forget(std::move(forget))
{
    setObjectName(QStringLiteral("RecentProjectsDialog"));
    setModal(true);
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    auto *heading = new LocalizedText(QStringLiteral("Recent books"), this);
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    setWindowTitle(heading->text());
    column->addWidget(heading);

    auto *holder = new QWidget(this);
    _stack = new QStackedLayout(holder);
    auto *empty = new LocalizedText(QStringLiteral("No recent books"), holder);
    empty->setObjectName(QStringLiteral("RecentProjectsEmpty"));
    empty->setContentsMargins(0, 24, 0, 24);
    _list = new QListWidget(holder);
    _list->setObjectName(QStringLiteral("RecentProjectsList"));
    _list->setFrameShape(QFrame::NoFrame);
    // Turns off the highlight only: the list still has a current item, which is the row Enter
    // opens in eventFilter.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setMaximumHeight(listMaxHeight);
    // The order matters: rebuild picks page 0 for the empty note and page 1 for the list by index.
    _stack->addWidget(empty);
    _stack->addWidget(_list);
    column->addWidget(holder);
    connect(_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { chooseProject(item->data(Qt::UserRole).toLongLong()); });
    // Qt hands events to the filter before the list handles them, which lets eventFilter take
    // Enter away from it.
    _list->installEventFilter(this);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *close = new LocalizedButton(QStringLiteral("Close"), ButtonKind::text, this);
    close->setObjectName(QStringLiteral("RecentProjectsClose"));
    // Rejecting closes the dialog without calling the open callback.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    column->addLayout(buttons);
    rebuild();
}

void RecentProjectsDialog::rebuild()
{
    // Clearing also disposes of the widgets set on the items, so no pointer into a row may be kept
    // across a rebuild.
    _list->clear();
    _stack->setCurrentIndex(_projects.empty() ? 0 : 1);
    for (const LibraryProject &project : _projects) {
        // A plain text comparison: the open path must be written exactly as in the list for its
        // row to be marked. Without an open path no row is.
        const bool current = _openPath && project.filePath == *_openPath;
        auto *item = new QListWidgetItem(_list);
        // The row carries the id and not a position or pointer, because a removal replaces
        // _projects. Click and Enter both look the id up again in chooseProject.
        item->setData(Qt::UserRole, project.id);
        // A QListWidget does not measure the widget set on an item, so the row height has to be
        // given here.
        item->setSizeHint(QSize(0, kRowHeight));
        auto *row = new QWidget(_list);
        row->setObjectName(QStringLiteral("RecentProject_") + QString::number(project.id));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->addWidget(iconLabel(current ? QStringLiteral("book") : QStringLiteral("menu_book"),
                                    current ? ColorRole::primary : ColorRole::onSurfaceVariant, row));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(0);
        // Titles and paths are shown as they are, never translated.
        auto *title = new QLabel(row);
        title->setObjectName(QStringLiteral("RecentProjectTitle"));
        applyTextStyle(title, AppTextStyle::bodyLarge);
        // Measured with the label's font, so the text style has to be applied first; otherwise the
        // cut would be made for another font.
        title->setText(QFontMetrics(title->font()).elidedText(project.title, Qt::ElideRight, kTextWidth));
        auto *path = new QLabel(row);
        applyTextStyle(path, AppTextStyle::bodySmall);
        path->setText(QFontMetrics(path->font()).elidedText(project.filePath, Qt::ElideRight, kTextWidth));
        setThemeForeground(path, ColorRole::onSurfaceVariant);
        texts->addWidget(title);
        texts->addWidget(path);
        layout->addLayout(texts, 1);
        // The end of a row has three forms: the open book gets a mark and no remove button, a book
        // being removed gets a progress bar, and any other gets the button.
        if (current) {
            QLabel *mark = iconLabel(QStringLiteral("check_circle"), ColorRole::primary, row);
            mark->setObjectName(QStringLiteral("RecentProjectCurrent"));
            Tooltip::attach(mark, QStringLiteral("Current book"));
            layout->addWidget(mark);
        } else if (_removingIds.contains(project.id)) {
            auto *busy = new QProgressBar(row);
            busy->setObjectName(QStringLiteral("RecentProjectRemoving"));
            // An empty range makes Qt show a moving bar with no amount, as the length of the
            // removal is not known.
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            busy->setFixedSize(24, 4);
            layout->addWidget(busy);
        } else {
            // The handler may run long after this loop, so it holds a guard instead of a bare
            // this, and a copy of the project instead of a reference into _projects.
            const AwaitGuard self(this);
            const LibraryProject entry = project;
            auto *remove = new IconButton(QStringLiteral("close"), QStringLiteral("Remove from recent"),
                                          [self, entry]() {
                                              if (self)
                                                  runDetached(self->forgetProject(entry));
                                          },
                                          row);
            remove->setObjectName(QStringLiteral("RecentProjectRemove"));
            layout->addWidget(remove);
        }
        _list->setItemWidget(item, row);
    }
    adjustSize();
}

bool RecentProjectsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _list || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the number pad arrives with KeypadModifier set, so that bit is masked out before
    // the test. Ctrl+Enter still has a modifier left, and false passes it on to the list.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Taken here, Enter never reaches the dialog's Close; a row whose
    // removal runs, or no row at all, opens nothing.
    if (const QListWidgetItem *item = _list->currentItem())
        chooseProject(item->data(Qt::UserRole).toLongLong());
    return true;
}

void RecentProjectsDialog::chooseProject(qint64 projectId)
{
    if (_removingIds.contains(projectId))
        return;
    const auto found = std::find_if(_projects.begin(), _projects.end(),
                                    [projectId](const LibraryProject &p) { return p.id == projectId; });
    if (found == _projects.end())
        return;
    // The project and the callback are copied before accept(), because closing may lead the owner
    // to destroy the dialog. From there on only the copies are used.
    const LibraryProject chosen = *found;
    const Open open = _open;
    accept();
    if (open)
        open(chosen);
}

QCoro::Task<> RecentProjectsDialog::forgetProject(LibraryProject project)
{
    const AwaitGuard self(this);
    // Without prompts or a forget callback the removal ends here, before any question is shown.
    if (!_prompts || !_forget)
        co_return;
    WorkspacePrompts *prompts = _prompts;
    std::vector<PromptAction> actions;
    actions.push_back(PromptAction{QStringLiteral("Cancel")});
    actions.push_back(PromptAction{QStringLiteral("Remove from recent"), PromptActionKind::filled, QString(), true});
    const UiText title = QStringLiteral("Remove from recent?");
    const UiText question = QStringLiteral("The project file will stay on this device. You can open it again later.");
    const std::optional<int> answer = co_await prompts->choose(title, question, std::move(actions));
    // Index 1 is the remove action, and an empty answer differs from 1 too. The guard comes first,
    // as the dialog may have been destroyed during the question.
    if (!self || answer != 1)
        co_return;
    // Until the id is taken out again, rebuild draws a progress bar in place of the button and
    // chooseProject ignores the row, so the removal cannot be started twice from it.
    _removingIds.insert(project.id);
    rebuild();
    // The local copy keeps the callable alive while its task is suspended, even if the dialog and
    // its _forget go away; a lambda coroutine still reads its captures after it resumes.
    const Forget forget = _forget;
    const std::vector<LibraryProject> remaining = co_await forget(project);
    if (!self)
        co_return;
    // The returned list replaces the whole of the old one. Only this id leaves the set, so other
    // books still being removed keep their progress bar if they are in the new list.
    _projects = remaining;
    _removingIds.remove(project.id);
    rebuild();
}

} // namespace zembra
