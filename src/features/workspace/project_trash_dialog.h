#pragma once

#include "data/records/records.h"
#include "ui_kit/list_dialog_frame.h"
#include "features/workspace/workspace_dialogs.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

namespace zembra {

class LocalizedButton;
class ProjectTrashRepository;
class WorkspacePrompts;

// The trashed subtrees of the open project, one row per trashed root, to
// restore or to delete for good (after a backup the window makes). Answers
// whether anything changed when closed with Close, nothing otherwise.
class ProjectTrashDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 620;
    static constexpr int contentHeight = 420;

    ProjectTrashDialog(std::shared_ptr<ProjectTrashRepository> database, WorkspaceDialogs::BeforeDelete beforeDelete,
                       WorkspacePrompts &prompts, QWidget *parent = nullptr);

    static QString typeIcon(BookNodeType type);
    // day.month.year hours:minutes in local time.
    static QString timeText(qint64 milliseconds);

    const std::vector<BookNode> &items() const { return _items; }
    bool busy() const { return _busy; }
    bool changed() const { return _changed; }
    const std::optional<QString> &error() const { return _error; }
    // Set when closed with Close.
    std::optional<bool> answer() const { return _answer; }

    void reload();
    QCoro::Task<> restore(BookNode node);
    QCoro::Task<> deletePermanently(BookNode node);

signals:
    // A subtree was restored or deleted for good; the dialog stays open.
    void nodesChanged();

private:
    void redraw();
    void setBusy(bool busy);

    std::shared_ptr<ProjectTrashRepository> _database;
    WorkspaceDialogs::BeforeDelete _beforeDelete;
    WorkspacePrompts &_prompts;
    std::vector<BookNode> _items;
    bool _loading = true;
    bool _busy = false;
    bool _changed = false;
    std::optional<QString> _error;
    std::optional<bool> _answer;

    ListDialogFrame _frame;
    LocalizedButton *_close;
};

} // namespace zembra
