/*
 * Runs a modal dialog that finds a text across the project and replaces it in the chosen versions.
 * find() fills _matches and ticks the unlocked ones, setTicked() narrows the choice, and
 * replaceSelected() asks, writes through the repository and searches again. These steps share
 * _matches, _ticked, _message and _busy. A change of _matches needs redrawRows(), since list rows
 * are tied to matches by index; for the rest redrawState() is enough. Row widgets are made lazily
 * while scrolling, and the outcome is left in _result for the window to read.
 */
#include "features/editor/find_replace_dialog.h"

#include "data/store/repositories/project_search_repository.h"
#include "ui_kit/workspace_prompts.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/number_text.h"
#include "l10n/plural.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/labelled_field.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace zembra {

namespace {

constexpr int kFieldWidth = 260;
// Fixed, because a row gets its size before it has a widget: the scroll range and itemAt() have to
// work for rows that are still empty.
constexpr int kRowHeight = 84;
// Row widgets made at once, and beyond the visible ones while scrolling.
constexpr int kEagerRows = 24;
constexpr int kPrefetchRows = 8;

// The icon is painted in a theme colour, so it is made again on each change of theme. The action
// is the context of the connection and a child of the field, so the connection ends with the
// field.
QAction *leadingIcon(QLineEdit *field, const QString &icon)
{
    QAction *action = field->addAction(QIcon(), QLineEdit::LeadingPosition);
    auto paint = [action, icon]() {
        action->setIcon(app_icons::icon(icon, ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
    };
    paint();
    QObject::connect(&ThemeScope::instance(), &ThemeScope::themeChanged, action, paint);
    return action;
}

} // namespace

// The prompts are held as a plain pointer, so they have to outlive the dialog. They may be null:
// replaceSelected() then gets no answer and writes nothing.
FindReplaceDialog::FindReplaceDialog(std::shared_ptr<ProjectSearchRepository> project, WorkspacePrompts *prompts,
                                     QWidget *parent)
    : QDialog(parent)
    , _project(std::move(project))
    , _prompts(prompts)
{
    setObjectName(QStringLiteral("FindReplaceDialog"));
    setModal(true);
    setThemeBackground(this, ColorRole::surface);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // App bar.
    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(8, 8, 16, 8);
    auto *close = new IconButton(QStringLiteral("close"), QStringLiteral("Close"), [this]() { closeWith(std::nullopt); },
                                 this);
    close->setObjectName(QStringLiteral("FindReplaceCloseIcon"));
    bar->addWidget(close);
    auto *title = new LocalizedText(QStringLiteral("Find and replace"), this);
    applyTextStyle(title, AppTextStyle::titleLarge);
    setWindowTitle(title->text());
    bar->addWidget(title, 1);
    column->addLayout(bar);

    // Fields, chip and the Find button: each field's label stays above it
    // once it is filled, and every control of the row has one height.
    auto *fields = new QHBoxLayout();
    fields->setContentsMargins(16, 8, 16, 12);
    fields->setSpacing(12);
    _findField = new QLineEdit(this);
    _findField->setObjectName(QStringLiteral("FindField"));
    _findField->setMinimumWidth(kFieldWidth);
    followLanguage(_findField, [field = _findField]() { field->setPlaceholderText(uiText(QStringLiteral("Find"))); });
    leadingIcon(_findField, QStringLiteral("search"));
    _replaceField = new QLineEdit(this);
    _replaceField->setObjectName(QStringLiteral("ReplaceField"));
    _replaceField->setMinimumWidth(kFieldWidth);
    followLanguage(_replaceField, [field = _replaceField]() { field->setPlaceholderText(uiText(QStringLiteral("Replace with"))); });
    leadingIcon(_replaceField, QStringLiteral("find_replace"));
    _matchCase = new LocalizedButton(QStringLiteral("Match case"), ButtonKind::outlined, this);
    _matchCase->setObjectName(QStringLiteral("MatchCaseChip"));
    _matchCase->setCheckable(true);
    _findButton = new LocalizedButton(QStringLiteral("Find"), ButtonKind::filled, this);
    _findButton->setObjectName(QStringLiteral("FindButton"));
    _findButton->setIconName(QStringLiteral("search"));
    for (QWidget *control : std::initializer_list<QWidget *>{_findField, _replaceField, _matchCase, _findButton})
        control->setFixedHeight(controlHeight);
    QWidget *findLabelled = labelledField("Find", _findField);
    findLabelled->setObjectName(QStringLiteral("FindFieldLabelled"));
    QWidget *replaceLabelled = labelledField("Replace with", _replaceField);
    replaceLabelled->setObjectName(QStringLiteral("ReplaceFieldLabelled"));
    fields->addWidget(findLabelled, 0, Qt::AlignBottom);
    fields->addWidget(replaceLabelled, 0, Qt::AlignBottom);
    fields->addWidget(_matchCase, 0, Qt::AlignBottom);
    fields->addWidget(_findButton, 0, Qt::AlignBottom);
    fields->addStretch(1);
    column->addLayout(fields);
    // Enter in the find field finds. No button of the dialog is a default
    // one, or Enter would also press the first of them (the chip).
    _matchCase->setAutoDefault(false);
    _findButton->setAutoDefault(false);
    connect(_findField, &QLineEdit::returnPressed, this, &FindReplaceDialog::find);
    connect(_findButton, &QPushButton::clicked, this, &FindReplaceDialog::find);
    // The chip searches again at once.
    connect(_matchCase, &QPushButton::toggled, this, [this]() {
        // This hangs on toggled, not clicked, so a setChecked() from code changes the icon and
        // searches too. With an empty find field the search only clears the results.
        _matchCase->setIconName(_matchCase->isChecked() ? QStringLiteral("check") : QString());
        find();
    });

    // Status band.
    _status = new QLabel(this);
    _status->setObjectName(QStringLiteral("FindReplaceStatus"));
    _status->setContentsMargins(16, 8, 16, 8);
    setThemeBackground(_status, ColorRole::surfaceContainer);
    setThemeForeground(_status, ColorRole::onSurfaceVariant);
    column->addWidget(_status);

    // Rows or the empty text.
    auto *holder = new QWidget(this);
    _listStack = new QStackedLayout(holder);
    _emptyText = new QLabel(holder);
    _emptyText->setObjectName(QStringLiteral("FindReplaceEmpty"));
    _emptyText->setAlignment(Qt::AlignCenter);
    setThemeForeground(_emptyText, ColorRole::onSurfaceVariant);
    _rows = new QListWidget(holder);
    _rows->setObjectName(QStringLiteral("FindReplaceRows"));
    _rows->setFrameShape(QFrame::NoFrame);
    _rows->setSelectionMode(QAbstractItemView::NoSelection);
    _rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _listStack->addWidget(_emptyText);
    _listStack->addWidget(_rows);
    connect(_rows->verticalScrollBar(), &QScrollBar::valueChanged, this, &FindReplaceDialog::buildVisibleRows);
    // Resizing brings rows into view without moving the scroll bar; eventFilter() catches that
    // case.
    _rows->viewport()->installEventFilter(this);
    column->addWidget(holder, 1);

    // Bottom bar.
    auto *bottom = new QHBoxLayout();
    bottom->setContentsMargins(16, 8, 16, 16);
    bottom->addStretch(1);
    auto *closeButton = new LocalizedButton(QStringLiteral("Close"), ButtonKind::text, this);
    closeButton->setObjectName(QStringLiteral("FindReplaceClose"));
    connect(closeButton, &QPushButton::clicked, this, [this]() { closeWith(std::nullopt); });
    _replaceButton = new LocalizedButton(QString(), ButtonKind::filled, this);
    _replaceButton->setObjectName(QStringLiteral("ReplaceSelectedButton"));
    _replaceButton->setIconName(QStringLiteral("find_replace"));
    // The button's handler goes through the guard, as replaceSelected() can outlast the dialog
    // while its question is open.
    const AwaitGuard self(this);
    connect(_replaceButton, &QPushButton::clicked, this, [self]() {
        if (!self)
            return;
        // A lambda without captures that takes the task as a parameter: the parameter moves into
        // the coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension. The outer task is awaited by no one, so an exception has to end here, in the
        // log.
        [](QCoro::Task<> running) -> QCoro::Task<> {
            try {
                co_await std::move(running);
            } catch (const std::exception &e) {
                qWarning("Replacing failed: %s", e.what());
            }
        }(self->replaceSelected());
    });
    closeButton->setAutoDefault(false);
    _replaceButton->setAutoDefault(false);
    bottom->addWidget(closeButton);
    bottom->addWidget(_replaceButton);
    column->addLayout(bottom);

    _findField->setFocus(Qt::OtherFocusReason);
    // Comes after the last control is made, because redrawState(), called from redrawRows(),
    // touches the status line, the stack and both buttons.
    redrawRows();
    // The status line, the empty text and the counts are put together here.
    followLanguage(this, [this]() { redrawState(); });
}

qint64 FindReplaceDialog::selectedOccurrences() const
{
    // Summed afresh from the matches on each call, so there is no running total to keep in step
    // with the ticks. With counts of 4, 2 and 3 and the first and last ticked, the sum is 7.
    qint64 sum = 0;
    for (const ProjectTextMatch &match : _matches) {
        if (_ticked.contains(match.versionId))
            sum += match.matchCount;
    }
    return sum;
}

QString FindReplaceDialog::statusText() const
{
    if (_message)
        return _message->translated();
    // Locked matches count in these totals, though they can't be ticked, so the occurrences here
    // may exceed the number on the replace button. Matches of 4, 2 and 3 with the second locked
    // read "3 versions, 9 occurrences, 1 locked", against 7 on the button.
    qint64 occurrences = 0;
    qint64 locked = 0;
    for (const ProjectTextMatch &match : _matches) {
        occurrences += match.matchCount;
        if (match.locked)
            ++locked;
    }
    QString text = countedText(qint64(_matches.size()), QStringLiteral("{count} version"), QStringLiteral("{count} versions"))
                   + QStringLiteral(", ")
                   + countedText(occurrences, QStringLiteral("{count} occurrence"), QStringLiteral("{count} occurrences"));
    if (locked > 0)
        text += countedText(locked, QStringLiteral(", {count} locked"), QStringLiteral(", {count} locked"));
    return text;
}

// Searches synchronously and replaces the whole state: matches, ticks and message. A caller that
// wants to show a message of its own has to set it after this returns, as replaceSelected() does.
void FindReplaceDialog::find()
{
    // Taken as typed: a single space is a search too.
    const QString query = _findField->text();
    // An empty query never reaches the repository; it takes the dialog back to its starting state.
    if (query.isEmpty()) {
        _matches.clear();
        _ticked.clear();
        _message.reset();
        redrawRows();
        return;
    }
    _busy = true;
    _message.reset();
    redrawState();
    try {
        _matches = _project->findProjectTextMatches(query, _matchCase->isChecked());
        // Ticks don't carry over from the search before: each search starts with every unlocked
        // version ticked.
        _ticked.clear();
        for (const ProjectTextMatch &match : _matches) {
            if (!match.locked)
                _ticked.insert(match.versionId);
        }
    } catch (const std::exception &e) {
        // What is left in _matches belongs to an earlier query. It is dropped, or its rows could
        // still be ticked and replaced under the new one.
        _matches.clear();
        _ticked.clear();
        _message = UiText("Search failed: ") + QString::fromUtf8(e.what());
    }
    // Lowered before the redraw, since redrawState() enables the buttons from this flag.
    _busy = false;
    redrawRows();
}

// Does nothing without a query, without ticks or while busy. Otherwise it waits for the user's
// answer, replaces in the ticked versions and lists what still matches.
QCoro::Task<> FindReplaceDialog::replaceSelected()
{
    // Both texts are copied before the wait, so the replace uses what the fields held when it was
    // started, whatever they hold after the question.
    const QString query = _findField->text();
    const QString replacement = _replaceField->text();
    if (query.isEmpty() || _ticked.isEmpty() || _busy)
        co_return;
    // The comparison minds case, whatever the chip says, so changing "cat" to "Cat" is let through
    // as a real replacement.
    if (query == replacement) {
        _message = UiText("Find and replacement text are identical");
        redrawState();
        co_return;
    }
    const qint64 occurrences = selectedOccurrences();
    const qsizetype versions = _ticked.size();
    const AwaitGuard self(this);
    _busy = true;
    redrawState();
    std::optional<int> answer;
    if (_prompts) {
        WorkspacePrompts *prompts = _prompts;
        // The order matters: the answer is compared below with 1, the index of Replace in this
        // list; Cancel has index 0.
        std::vector<PromptAction> actions;
        actions.push_back(PromptAction{QStringLiteral("Cancel")});
        actions.push_back(PromptAction{QStringLiteral("Replace"), PromptActionKind::filled, QStringLiteral("find_replace")});
        // The question is joined from two counted parts so that each number picks its own plural:
        // 7 and 1 give "Replace 7 occurrences in 1 version?".
        const UiText question =
            UiText::counted(occurrences, QStringLiteral("Replace {count} occurrence"), QStringLiteral("Replace {count} occurrences"))
            + UiText::counted(qint64(versions), QStringLiteral(" in {count} version?"), QStringLiteral(" in {count} versions?"));
        const UiText title = QStringLiteral("Replace selected matches");
        answer = co_await prompts->choose(title, question, std::move(actions));
    }
    // The dialog may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    _busy = false;
    // An empty answer differs from 1 as well, so without prompts, or without a choice, nothing is
    // replaced and the buttons are only enabled again.
    if (answer != 1) {
        redrawState();
        co_return;
    }
    _busy = true;
    _message.reset();
    redrawState();
    const bool caseSensitive = _matchCase->isChecked();
    try {
        const ProjectReplaceResult replaced =
            _project->replaceProjectText(query, replacement, caseSensitive, QSet<qint64>(_ticked));
        // Only ever raised, never lowered: a later replace that changes nothing must not hide from
        // the window that an earlier one did.
        if (replaced.versionsChanged > 0)
            _result.changed = true;
        _busy = false;
        // Searches before the message is set, because find() resets _message and would wipe the
        // counts. Its own redraw comes too early for them, hence the redrawState() at the end.
        find();
        _message = UiText::counted(replaced.replacements, QStringLiteral("Replaced {count} occurrence"),
                                   QStringLiteral("Replaced {count} occurrences"))
                   + UiText::counted(replaced.versionsChanged, QStringLiteral(" in {count} version"),
                                     QStringLiteral(" in {count} versions"));
    } catch (const std::exception &e) {
        // The store rolled the whole replace back: the book is as it was.
        _busy = false;
        _message = UiText("Replace failed: ") + QString::fromUtf8(e.what());
    }
    redrawState();
}

void FindReplaceDialog::setTicked(qint64 versionId, bool ticked)
{
    // An id that is not among the matches is ignored, so _ticked stays a subset of the unlocked
    // matches. Only the set changes here: a row built later takes its check mark from it, while a
    // row already built is what calls this.
    const auto match = std::find_if(_matches.begin(), _matches.end(),
                                    [versionId](const ProjectTextMatch &m) { return m.versionId == versionId; });
    // Locked versions are never ticked.
    if (match == _matches.end() || match->locked)
        return;
    if (ticked)
        _ticked.insert(versionId);
    else
        _ticked.remove(versionId);
    redrawState();
}

// Ends with Accepted for a plain close too, so the dialog code tells nothing and the window has to
// read result(). Escape goes through QDialog's reject() instead, which leaves the changed flag as
// it is and no item to open.
void FindReplaceDialog::closeWith(std::optional<qint64> nodeId)
{
    _result.nodeId = nodeId;
    done(QDialog::Accepted);
}

void FindReplaceDialog::redrawRows()
{
    _rows->clear();
    // Has to be emptied together with the list: an index left over from the old rows would make
    // buildRows() skip the new row, which would stay blank.
    _builtRows.clear();
    for (std::size_t i = 0; i < _matches.size(); ++i) {
        // Constructing an item with the list appends it, so row i stands for _matches[i];
        // buildRows() relies on that.
        auto *item = new QListWidgetItem(_rows);
        item->setSizeHint(QSize(0, kRowHeight));
    }
    // Rows get their widgets as they come into view: a common word can
    // match hundreds of versions.
    buildRows(0, kEagerRows);
    redrawState();
}

void FindReplaceDialog::buildVisibleRows()
{
    const QRect area = _rows->viewport()->rect();
    // With no item at the corner row() gives -1, which becomes 0. In a viewport 420 pixels high
    // with row 10 at its top, five rows of 84 fit, so the last is 14 and rows 10 to 22 are built.
    const int first = std::max(0, _rows->row(_rows->itemAt(area.topLeft())));
    const QListWidgetItem *bottom = _rows->itemAt(area.bottomLeft());
    // No item at the bottom edge means that the rows end above it. The guess may run past the end,
    // as buildRows() cuts the range.
    const int last = bottom ? _rows->row(bottom) : first + kEagerRows;
    buildRows(first, last + kPrefetchRows);
}

void FindReplaceDialog::buildRows(int first, int last)
{
    // The size is made an int before 1 is taken off: with no matches the last index is then -1 and
    // the loop doesn't run, where an unsigned size would wrap round.
    last = std::min(last, int(_matches.size()) - 1);
    for (int index = first; index <= last; ++index) {
        // Scrolling asks for overlapping ranges again and again; a row that has its widget keeps
        // it.
        if (_builtRows.contains(index))
            continue;
        _builtRows.insert(index);
        const ProjectTextMatch &match = _matches[std::size_t(index)];
        QListWidgetItem *item = _rows->item(index);
        auto *row = new QWidget(_rows);
        row->setObjectName(QStringLiteral("FindReplaceRow_") + QString::number(match.versionId));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 6, 16, 6);
        auto *tick = new QCheckBox(row);
        tick->setObjectName(QStringLiteral("FindReplaceTick"));
        // Set before the signal is connected, so that filling a row doesn't call setTicked() and
        // redraw the state for each one.
        tick->setChecked(_ticked.contains(match.versionId));
        tick->setEnabled(!match.locked);
        // The handlers get copies of the ids, because match refers into _matches, which the next
        // search replaces.
        const qint64 versionId = match.versionId;
        connect(tick, &QCheckBox::toggled, this, [this, versionId](bool on) { setTicked(versionId, on); });
        layout->addWidget(tick, 0, Qt::AlignVCenter);

        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *head = new QHBoxLayout();
        head->setSpacing(6);
        auto *title = new QLabel(row);
        applyTextStyle(title, AppTextStyle::titleSmall);
        title->setText(match.nodeTitle);
        // With the width ignored a long title can't push the count and the button out of the row;
        // it gets what room is left, and at least 40 pixels.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->setMinimumWidth(40);
        head->addWidget(title, 1);
        if (match.locked) {
            auto *lock = new QLabel(row);
            lock->setObjectName(QStringLiteral("FindReplaceLocked"));
            setThemeIcon(lock, QStringLiteral("lock"), 16, ColorRole::onSurfaceVariant);
            head->addWidget(lock);
        }
        auto *count = new QLabel(row);
        followLanguage(count, [count, matches = qint64(match.matchCount)]() { count->setText(formatGroupedInteger(matches)); });
        setThemeForeground(count, ColorRole::primary);
        head->addWidget(count);
        texts->addLayout(head);
        auto *details = new QLabel(row);
        details->setWordWrap(true);
        // Snippets are text from the project: as plain text, something like a tag in one shows as
        // typed instead of being rendered.
        details->setTextFormat(Qt::PlainText);
        applyTextStyle(details, AppTextStyle::bodySmall);
        setThemeForeground(details, ColorRole::onSurfaceVariant);
        details->setText(match.versionLabel + QLatin1Char('\n') + match.snippet);
        details->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Room for three lines, such as the version label and two lines of snippet, measured after
        // the text style is applied. A line spacing of 16 gives 50 of the row's 84 pixels.
        details->setMaximumHeight(QFontMetrics(details->font()).lineSpacing() * 3 + 2);
        texts->addWidget(details);
        layout->addLayout(texts, 1);

        const qint64 nodeId = match.nodeId;
        auto *open = new IconButton(QStringLiteral("chevron_right"), QStringLiteral("Open section"),
                                    [this, nodeId]() { closeWith(nodeId); }, row);
        open->setObjectName(QStringLiteral("FindReplaceOpen"));
        layout->addWidget(open);
        // The list takes the widget over and removes it with its item, so clear() in redrawRows()
        // is all the cleaning up that rows need.
        _rows->setItemWidget(item, row);
    }
}

// Derives the status line, the page shown and the buttons from the current state. Nothing calls it
// on its own when _busy, _ticked or _message changes, so the code that changes them has to.
void FindReplaceDialog::redrawState()
{
    _status->setText(statusText());
    if (_matches.empty()) {
        _emptyText->setText(uiText(_findField->text().isEmpty() ? QStringLiteral("Enter text to search")
                                                                : QStringLiteral("No matches found")));
        _listStack->setCurrentWidget(_emptyText);
    } else {
        _listStack->setCurrentWidget(_rows);
    }
    _findButton->setEnabled(!_busy);
    const qint64 occurrences = selectedOccurrences();
    _replaceButton->setEnglishText(UiText("Replace selected (") + formatGroupedInteger(qint64(occurrences))
                                   + QStringLiteral(")"));
    _replaceButton->setEnabled(!_busy && !_ticked.isEmpty() && occurrences > 0);
}

} // namespace zembra

namespace zembra {

bool FindReplaceDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A taller viewport uncovers rows while the scroll bar's value stays the same, so no
    // valueChanged comes. The event is only watched and still goes on to the base class.
    if (watched == _rows->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        buildVisibleRows();
    return QDialog::eventFilter(watched, event);
}

} // namespace zembra
