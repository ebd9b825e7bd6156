#pragma once

#include "data/library/library_database.h"

#include <QDialog>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QListWidget;
class QStackedLayout;

namespace zembra {

class WorkspacePrompts;

// The books opened lately: a click opens one, and every book but the open
// one can be removed from the list after a confirmation. The dialog keeps
// its own copy of the list, changed only by its removals; several removals
// may run at once, each marked until its answer arrives.
class RecentProjectsDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int width = 520;
    static constexpr int listMaxHeight = 440;

    using Open = std::function<void(const LibraryProject &)>;
    using Forget = std::function<QCoro::Task<std::vector<LibraryProject>>(LibraryProject)>;

    RecentProjectsDialog(std::vector<LibraryProject> projects, std::optional<QString> openPath,
                         WorkspacePrompts *prompts, Open open, Forget forget, QWidget *parent = nullptr);

    const std::vector<LibraryProject> &projects() const { return _projects; }
    const QSet<qint64> &removingIds() const { return _removingIds; }
    QListWidget *list() const { return _list; }
    // A click on an entry: closes the dialog and opens it, unless its
    // removal is running.
    void chooseProject(qint64 projectId);
    // Asks, then removes the entry from the recent list.
    QCoro::Task<> forgetProject(LibraryProject project);

protected:
    // Enter on a row opens its book, as a click does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    std::vector<LibraryProject> _projects;
    QSet<qint64> _removingIds;
    std::optional<QString> _openPath;
    WorkspacePrompts *_prompts;
    Open _open;
    Forget _forget;
    QStackedLayout *_stack;
    QListWidget *_list;
};

} // namespace zembra
