#pragma once

#include "data/records/search_records.h"
#include "l10n/ui_text.h"

#include <QDialog>
#include <QSet>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedLayout;

namespace zembra {

class IconButton;
class LocalizedButton;
class ProjectSearchRepository;
class WorkspacePrompts;

// What the find and replace dialog tells the window when it closes.
struct FindReplaceResult
{
    // True when at least one replacement was stored before closing.
    bool changed = false;
    // The item to open, chosen with "Open section".
    std::optional<qint64> nodeId;

    bool operator==(const FindReplaceResult &) const = default;
};

// Searches every item's current version for a plain text and replaces it in
// the ticked versions in a single transaction; locked versions show up in the
// results but stay disabled.
class FindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    // The height of every control in the row of fields.
    static constexpr int controlHeight = 40;

    // The project is shared so that it stays alive while the dialog is open.
    FindReplaceDialog(std::shared_ptr<ProjectSearchRepository> project, WorkspacePrompts *prompts,
                      QWidget *parent = nullptr);

    const FindReplaceResult &result() const { return _result; }
    const std::vector<ProjectTextMatch> &matches() const { return _matches; }
    const QSet<qint64> &tickedVersionIds() const { return _ticked; }
    const std::optional<UiText> &message() const { return _message; }
    bool busy() const { return _busy; }
    // The sum of the match counts of the ticked rows.
    qint64 selectedOccurrences() const;
    // The status line: the message, else the counts.
    QString statusText() const;

    QLineEdit *findField() const { return _findField; }
    QLineEdit *replaceField() const { return _replaceField; }
    LocalizedButton *matchCaseChip() const { return _matchCase; }
    LocalizedButton *findButton() const { return _findButton; }
    LocalizedButton *replaceButton() const { return _replaceButton; }
    QListWidget *rows() const { return _rows; }

    void find();
    QCoro::Task<> replaceSelected();
    void setTicked(qint64 versionId, bool ticked);
    // Closes with the changed flag and the item to open (none: just close).
    void closeWith(std::optional<qint64> nodeId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redrawRows();
    void buildVisibleRows();
    // Makes the widgets of the rows first to last that have none yet.
    void buildRows(int first, int last);
    void redrawState();

    std::shared_ptr<ProjectSearchRepository> _project;
    WorkspacePrompts *_prompts;
    std::vector<ProjectTextMatch> _matches;
    QSet<qint64> _ticked;
    QSet<int> _builtRows;
    // Kept untranslated, so that the status line follows a change of language.
    std::optional<UiText> _message;
    bool _busy = false;
    FindReplaceResult _result;

    QLineEdit *_findField;
    QLineEdit *_replaceField;
    LocalizedButton *_matchCase;
    LocalizedButton *_findButton;
    QLabel *_status;
    QStackedLayout *_listStack;
    QLabel *_emptyText;
    QListWidget *_rows;
    LocalizedButton *_replaceButton;
};

} // namespace zembra
