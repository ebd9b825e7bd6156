/*
 * Shows either the grid or a message in its place, and carries out the edit of a single cell. The
 * rows are worked out once from the nodes given at construction, while reload() reads columns and
 * notes from the store each time. A chosen cell goes from the view to editCell(), which asks for
 * the note, writes to the store, refreshes the window and ends in reload(). The view reads
 * everything through the model, so reload() is the one place that fills it.
 */
#include "features/planning/planning_grid_pane.h"

#include "features/planning/planning_grid_view.h"
#include "features/planning/planning_prompts.h"
#include "l10n/localized_text.h"
#include "session/workspace_window_context.h"
#include "theme/app_theme.h"

#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zembra {

namespace {

// These values are used as indexes into the stacked widget, so they must match the order in which
// the constructor adds the pages.
enum Page { messagePage, gridPage };

} // namespace

PlanningGridPane::PlanningGridPane(PlanningGridKind kind, ProjectPlanningRepository &store,
                                   std::vector<BookNode> nodes, WorkspaceWindowContext &window,
                                   PlanningPrompts &prompts, QWidget *parent)
    : QWidget(parent), _kind(kind), _store(store), _rows(planningGridRows(nodes)), _window(window),
      _prompts(prompts), _messages([&window](const QString &message) { window.showMessage(message); })
{
    setObjectName(QStringLiteral("planningGridPane"));
    setThemeBackground(this, ColorRole::surface);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    _message = new LocalizedText;
    _message->setObjectName(QStringLiteral("planningGridMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _pages->addWidget(_message);
    auto *frame = new QWidget;
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(marginLeft, marginTop, marginRight, marginBottom);
    _model = new PlanningGridModel(kind, this);
    _view = new PlanningGridView;
    _view->setGridModel(_model);
    connect(_view, &PlanningGridView::cellChosen, this, &PlanningGridPane::editCell);
    frameLayout->addWidget(_view);
    _pages->addWidget(frame);
    layout->addWidget(_pages);
    // Has to come last, since reload() uses the model, the view, the message label and the pages
    // created above.
    reload();
}

// Asks which page is showing rather than looking at the label, because the label keeps its last
// text after the grid has come back.
QString PlanningGridPane::message() const
{
    return _pages->currentIndex() == messagePage ? _message->englishText() : QString();
}

void PlanningGridPane::reload()
{
    const PlanningGridTexts texts = planningGridTexts(_kind);
    PlanningGridData loaded;
    // Loads into a local first, so the model is untouched until the outcome is known. On failure
    // it is emptied, which also makes editCell() reject every cell.
    try {
        loaded = loadPlanningGrid(_store, _kind);
    } catch (const std::exception &error) {
        // The error stands in place of the grid until a later load succeeds.
        _model->setGrid({}, {});
        _message->setEnglishText(UiText::verbatim(QString::fromUtf8(error.what())));
        setThemeForeground(_message, ColorRole::error);
        _pages->setCurrentIndex(messagePage);
        return;
    }
    const bool noColumns = loaded.columns.empty();
    const bool noRows = _rows.empty();
    // A saved cell reloads the grid where the author was working.
    const int across = _view->horizontalScrollBar()->value();
    const int down = _view->verticalScrollBar()->value();
    // The rows are copied, not moved, because the next reload needs them again.
    _model->setGrid(_rows, std::move(loaded));
    // Resetting the model can move the scroll bars, so the positions read before it are put back
    // after it. QScrollBar limits a value to its current range, so an offset too large for a
    // smaller grid does no harm.
    _view->horizontalScrollBar()->setValue(across);
    _view->verticalScrollBar()->setValue(down);
    const char *empty = nullptr;
    // The order matters only when both are missing: the arcs grid then asks for characters first,
    // the plot grid for sections first. With just one missing, both branches pick the same
    // message.
    if (texts.columnsCheckedFirst)
        empty = noColumns ? texts.noColumns : noRows ? texts.noRows : nullptr;
    else
        empty = noRows ? texts.noRows : noColumns ? texts.noColumns : nullptr;
    if (empty) {
        _message->setEnglishText(QString::fromUtf8(empty));
        // Sets the normal colour again, as an earlier failed load may have left the label in the
        // error colour.
        setThemeForeground(_message, ColorRole::onSurfaceVariant);
        _pages->setCurrentIndex(messagePage);
        return;
    }
    _pages->setCurrentIndex(gridPage);
}

void PlanningGridPane::editCell(int row, int column)
{
    if (row < 0 || column < 0 || row >= _model->rowCount() || column >= _model->columnCount())
        return;
    const PlanningGridTexts texts = planningGridTexts(_kind);
    // Node and item are copied because a reload during the question would replace the model's
    // vectors and leave references dangling.
    const BookNode node = _model->rowAt(row).node;
    const PlanningItem item = _model->columnAt(column);
    const std::optional<QString> note = _model->noteAt(row, column);
    // The title holds names: shown as written.
    const PlanningCellQuestion question{item.name + QStringLiteral(" · ") + node.title,
                                        QString::fromUtf8(texts.fieldLabel),
                                        QString::fromUtf8(texts.fieldHint),
                                        note.value_or(QString()),
                                        note.has_value(),
                                        QString::fromLatin1(texts.removeIcon)};
    // Guards against the pane being destroyed while the question is open; nothing of it may be
    // used before the check.
    const QPointer<PlanningGridPane> self(this);
    const std::optional<PlanningCellDraft> answer = _prompts.askCellNote(this, question);
    if (!answer || !self)
        return;
    try {
        // The remove flag alone decides. An empty note without the flag still goes down the saving
        // path and is not turned into a removal.
        if (answer->remove)
            removePlanningGridNote(_store, _kind, node.id, item.id);
        else
            savePlanningGridNote(_store, _kind, node.id, item.id, answer->note);
        _window.refreshPlanning();
    } catch (const std::exception &error) {
        reportPlanningError(_messages, texts.saveFailed, error);
    }
    // Reached after success and failure alike, so the grid shows the stored state and not the
    // attempted one.
    reload();
}

} // namespace zembra
