/*
 * Builds four modal dialogs (colour, link, table, important text) and runs each one to an optional
 * answer. A create function wires the widgets, and its confirming handler writes into an optional
 * owned by the caller before accepting, so cancelling or closing leaves that optional unset. The
 * functions at the end of the file hold the optional on their stack, run the dialog and delete it.
 * Dialogs with typed text also name their confirming button, so that it can be pressed from code.
 * The table dialog edits through a view that stores every keystroke in its own grid and turns the
 * grid into a table only on Save.
 */
#include "features/editor/visual/visual_editor_dialogs.h"

#include "data/util/ecma_whitespace.h"
#include "features/editor/rich/table_editor_grid.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "ui_kit/dialog_input_keeper.h"

#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zembra {

namespace {

// The stretch comes first, so buttons added to the returned row gather at the right edge, in the
// order they are added. The row belongs to `layout`, and the caller must not delete it.
QHBoxLayout *buttonRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    layout->addLayout(row);
    return row;
}

QSize screenSize(QWidget *parent)
{
    // A missing parent, or one without a screen, falls back to the primary screen, and without any
    // screen to a fixed size, so callers always get numbers to calculate with.
    QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableSize() : QSize(1280, 800);
}

// The table editor's grid of fields, rebuilt whenever the grid changes shape.
class TableEditorView : public QWidget
{
public:
    // The tool buttons and the table must all exist before the closing rebuild(), which fills the
    // table and sets the enabled state of all four buttons.
    TableEditorView(const ManuscriptTable &table, QWidget *parent) : QWidget(parent), _grid(table)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tools = new QHBoxLayout;
        // Each tool button changes the grid first and then rebuilds the fields from it. The
        // buttons stand outside the table, so a rebuild never replaces the button whose click is
        // being handled.
        _addRow = new IconButton(QStringLiteral("table_rows"), QStringLiteral("Add row"), [this] {
            _grid.addRow();
            rebuild();
        });
        _removeRow = new IconButton(QStringLiteral("remove"), QStringLiteral("Remove row"), [this] {
            _grid.removeRow();
            rebuild();
        });
        _addColumn = new IconButton(QStringLiteral("view_column"), QStringLiteral("Add column"), [this] {
            _grid.addColumn();
            rebuild();
        });
        _removeColumn = new IconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("Remove column"), [this] {
            _grid.removeColumn();
            rebuild();
        });
        _addRow->setObjectName(QStringLiteral("table-add-row"));
        _removeRow->setObjectName(QStringLiteral("table-remove-row"));
        _addColumn->setObjectName(QStringLiteral("table-add-column"));
        _removeColumn->setObjectName(QStringLiteral("table-remove-column"));
        for (auto *button : {_addRow, _removeRow, _addColumn, _removeColumn})
            tools->addWidget(button);
        tools->addStretch(1);
        layout->addLayout(tools);
        _table = new QTableWidget(this);
        _table->setObjectName(QStringLiteral("table-grid"));
        _table->horizontalHeader()->hide();
        _table->verticalHeader()->hide();
        // Columns have a fixed width, so a wide table scrolls instead of shrinking its cells: five
        // columns of 180 take 900 pixels, more than the dialog's greatest width of 720.
        _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        layout->addWidget(_table, 1);
        rebuild();
    }

    // Up to date at any moment, because typing reaches the grid at once; there is no pending cell
    // edit to commit before reading it.
    const TableEditorGrid &grid() const { return _grid; }

protected:
    // Enter in a cell goes on to the next cell, as in a spreadsheet, and
    // stays in the last one: it never reaches the dialog's buttons, where it
    // would close the dialog with the table half typed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QWidget::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the numeric keypad carries KeypadModifier, so that one is masked out and counts
        // as plain Enter. Other keys, and Enter with Shift, Ctrl or the like, go on to the field.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        const int rows = _table->rowCount();
        const int columns = _table->columnCount();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // The position is looked up from the table at each key press, so the filter keeps
                // no cell numbers that a rebuild could make stale.
                if (_table->cellWidget(r, c) != watched)
                    continue;
                // Cells are numbered row by row. With 3 columns, Enter in row 0, column 2 gives
                // next = 3, which is row 1, column 0. In the last cell of a 2 by 3 table next is
                // 6, not below 6, so the focus stays.
                const int next = r * columns + c + 1;
                if (next < rows * columns) {
                    _table->setCurrentCell(next / columns, next % columns);
                    if (QWidget *cell = _table->cellWidget(next / columns, next % columns))
                        cell->setFocus(Qt::TabFocusReason);
                }
                // Reports the key as handled in the last cell too; returning false there would let
                // Enter travel on to the dialog.
                return true;
            }
        }
        // Enter from a field that is not found in the table is swallowed as well, for the same
        // reason.
        return true;
    }

private:
    // Makes all fields anew from the grid. Nothing typed is lost, because the grid already holds
    // every edit, but the focus and cursor of the old fields are not carried over.
    void rebuild()
    {
        const int rows = _grid.rowCount();
        const int columns = _grid.columnCount();
        _table->clear();
        _table->setRowCount(rows);
        _table->setColumnCount(columns);
        for (int c = 0; c < columns; ++c)
            _table->setColumnWidth(c, QtVisualEditorDialogs::kTableColumnWidth);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                auto *field = new QLineEdit(_grid.rows()[r][c]);
                field->setFrame(false);
                // The name carries the position and then the table's shape: row 1, column 2 of a
                // table with 3 rows and 4 columns is "table-cell-1-2-3-4". The same cell therefore
                // has another name after a row or column is added.
                field->setObjectName(QStringLiteral("table-cell-%1-%2-%3-%4").arg(r).arg(c).arg(rows).arg(columns));
                // Row 0 is the header row; it differs from the others in its placeholder, bold
                // font and background.
                followLanguage(field, [field, header = r == 0]() {
                    field->setPlaceholderText(uiText(header ? QStringLiteral("Header") : QStringLiteral("Text")));
                });
                if (r == 0) {
                    QFont font = field->font();
                    font.setBold(true);
                    field->setFont(font);
                    followTheme(field, [field]() {
                        field->setStyleSheet(
                            QStringLiteral("background: %1;")
                                .arg(ThemeScope::instance().theme().color(ColorRole::surfaceContainerHigh).name()));
                    });
                }
                // The captured r and c stay right only because every change of shape goes through
                // rebuild(), which makes new fields. textEdited fires for the user's typing but
                // not for setText(), so text set from code does not reach the grid.
                QObject::connect(field, &QLineEdit::textEdited, this,
                                 [this, r, c](const QString &text) { _grid.setCell(r, c, text); });
                field->installEventFilter(this);
                // The table takes ownership of the field, which was created without a parent.
                _table->setCellWidget(r, c, field);
            }
        }
        // The grid decides its own limits; the buttons are brought in line after each change so
        // that a step it does not allow cannot be clicked.
        _addRow->setEnabled(_grid.canAddRow());
        _removeRow->setEnabled(_grid.canRemoveRow());
        _addColumn->setEnabled(_grid.canAddColumn());
        _removeColumn->setEnabled(_grid.canRemoveColumn());
    }

    // The data being edited; the widgets only show it. Changes made here leave the caller's table
    // alone, so Cancel has nothing to undo.
    TableEditorGrid _grid;
    QTableWidget *_table = nullptr;
    IconButton *_addRow = nullptr;
    IconButton *_removeRow = nullptr;
    IconButton *_addColumn = nullptr;
    IconButton *_removeColumn = nullptr;
};

// Runs a dialog without a text field.
template<typename T>
std::optional<T> runDialog(QDialog *dialog, std::optional<T> &result)
{
    // The dialog's parent may go while it runs; it then takes the dialog along.
    QPointer<QDialog> guard(dialog);
    // Blocks until the dialog closes. `result` is written during this call, by the handlers that
    // hold a reference to it.
    dialog->exec();
    // If the parent already destroyed the dialog, the guard is null and the delete does nothing.
    delete guard.data();
    return result;
}

// Runs a dialog with a text field; `confirm` is the object name of its
// confirming button, which the end of the program presses for whatever the
// fields hold.
template<typename T>
std::optional<T> runDialogKeepingInput(QDialog *dialog, std::optional<T> &result, const char *confirm)
{
    QPointer<QDialog> guard(dialog);
    // Pressing the real button runs the same handler as a click, with its checks: a link without
    // an address still gives no result. The name must equal the button's object name, otherwise
    // nothing is pressed and the input is not taken.
    execKeepingInput(*dialog, nullptr, [guard, confirm]() {
        if (auto *button = guard ? guard->findChild<QPushButton *>(QString::fromLatin1(confirm)) : nullptr)
            button->click();
    });
    delete guard.data();
    return result;
}

} // namespace

const QStringList &VisualEditorDialogs::textPalette()
{
    // The order here is the order of the swatches. Each code also becomes part of a swatch's
    // object name, so a code should appear only once in a palette.
    static const QStringList palette{"#1E2D2F", "#B42318", "#176B73", "#3758A6", "#7A4D9C", "#8A5A14"};
    return palette;
}

const QStringList &VisualEditorDialogs::highlightPalette()
{
    static const QStringList palette{"#FFF0A6", "#CDEFD8", "#CFE8FF", "#F8D0DC", "#E5DAFF", "#E2E5E7"};
    return palette;
}

// `result` is held by reference in the click handlers and must outlive the dialog. Choosing a
// swatch or the default sets it; Cancel leaves it as it was.
QDialog *QtVisualEditorDialogs::createColorDialog(QWidget *parent, bool highlight, std::optional<QString> &result)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("color-dialog"));
    followLanguage(dialog, [dialog, highlight]() {
        dialog->setWindowTitle(uiText(highlight ? QStringLiteral("Highlight color") : QStringLiteral("Text color")));
    });
    dialog->setFixedWidth(kColorDialogWidth);
    auto *layout = new QVBoxLayout(dialog);
    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(kColorSwatchGap);
    // A stretch on either side centres the swatches. Six of 38 with five gaps of 10 take 278 of
    // the dialog's 300 pixels; a seventh would need 326 and a wider dialog.
    swatches->addStretch(1);
    for (const QString &color : highlight ? highlightPalette() : textPalette()) {
        auto *swatch = new QToolButton(dialog);
        swatch->setObjectName(QStringLiteral("color-") + color);
        swatch->setFixedSize(kColorSwatch, kColorSwatch);
        swatch->setToolTip(color);
        // The theme is read inside the callback rather than captured, so each call uses the border
        // colour current at that time; the swatch's own colour stays fixed.
        followTheme(swatch, [swatch, color]() {
            swatch->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                      .arg(color, ThemeScope::instance().theme().color(ColorRole::outline).name()));
        });
        QObject::connect(swatch, &QToolButton::clicked, dialog, [dialog, &result, color] {
            result = color;
            dialog->accept();
        });
        swatches->addWidget(swatch);
    }
    swatches->addStretch(1);
    layout->addLayout(swatches);
    auto *row = buttonRow(layout);
    auto *reset = new LocalizedButton(QStringLiteral("Use default color"), ButtonKind::text, dialog);
    reset->setIconName(QStringLiteral("format_color_reset"));
    reset->setObjectName(QStringLiteral("color-default"));
    QObject::connect(reset, &QPushButton::clicked, dialog, [dialog, &result] {
        // Sets the optional to an empty text, which callers must tell apart from an unset
        // optional: the first asks for the default colour, the second means cancelled.
        result = QString();
        dialog->accept();
    });
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(reset);
    row->addWidget(cancel);
    return dialog;
}

QDialog *QtVisualEditorDialogs::createLinkDialog(QWidget *parent, const QString &text,
                                                 std::optional<VisualEditorLink> &result)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("link-dialog"));
    dialog->setWindowTitle(uiText(QStringLiteral("Insert link")));
    dialog->setFixedWidth(kLinkDialogWidth);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new LocalizedText(QStringLiteral("Link text"), dialog));
    auto *textField = new QLineEdit(text, dialog);
    textField->setObjectName(QStringLiteral("link-text"));
    layout->addWidget(textField);
    layout->addWidget(new LocalizedText(QStringLiteral("Address"), dialog));
    auto *address = new QLineEdit(dialog);
    address->setObjectName(QStringLiteral("link-address"));
    address->setPlaceholderText(QStringLiteral("https://example.com"));
    address->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    layout->addWidget(address);
    // Shared by the Insert button and Enter in the address field. An address of only whitespace
    // keeps the dialog open and `result` untouched, which is how the address in an answer is never
    // empty. The link text is passed on as typed, even when empty.
    auto confirm = [dialog, textField, address, &result] {
        const QString target = ecma::trim(address->text());
        if (target.isEmpty())
            return;
        result = VisualEditorLink{textField->text(), target};
        dialog->accept();
    };
    QObject::connect(address, &QLineEdit::returnPressed, dialog, confirm);
    auto *row = buttonRow(layout);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, dialog);
    // Enter in the address field inserts (or does nothing without an address);
    // it never presses Cancel.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *insert = new LocalizedButton(QStringLiteral("Insert"), ButtonKind::filled, dialog);
    insert->setObjectName(QStringLiteral("link-insert"));
    insert->setIconName(QStringLiteral("link"));
    // With neither button taking Enter by itself, Enter in the link text field inserts nothing,
    // and Enter in the address field confirms through returnPressed alone.
    insert->setAutoDefault(false);
    QObject::connect(insert, &QPushButton::clicked, dialog, confirm);
    row->addWidget(cancel);
    row->addWidget(insert);
    (text.isEmpty() ? textField : address)->setFocus();
    return dialog;
}

QDialog *QtVisualEditorDialogs::createTableDialog(QWidget *parent, const ManuscriptTable &table,
                                                  std::optional<ManuscriptTable> &result)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("table-dialog"));
    followLanguage(dialog, [dialog]() { dialog->setWindowTitle(uiText(QStringLiteral("Table"))); });
    const QSize screen = screenSize(parent);
    // Leaves a margin to the screen within fixed bounds. A 1280 by 800 screen gives 1200 and 610,
    // cut to 720 by 460; one 360 wide gives 280; one 300 wide would give 220 and is raised to 240.
    dialog->resize(std::clamp(screen.width() - 80, 240, 720), std::clamp(screen.height() - 190, 240, 460));
    auto *layout = new QVBoxLayout(dialog);
    auto *view = new TableEditorView(table, dialog);
    layout->addWidget(view, 1);
    auto *row = buttonRow(layout);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *save = new LocalizedButton(QStringLiteral("Save"), ButtonKind::filled, dialog);
    save->setObjectName(QStringLiteral("table-save"));
    save->setIconName(QStringLiteral("check"));
    // The table is built from the grid only at this moment, so `result` never holds a half edited
    // state.
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, view, &result] {
        result = view->grid().toTable();
        dialog->accept();
    });
    row->addWidget(cancel);
    row->addWidget(save);
    return dialog;
}

QDialog *QtVisualEditorDialogs::createImportantDialog(QWidget *parent, const QString &confirmLabel,
                                                      const QString &text, std::optional<QString> &result)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("important-dialog"));
    dialog->setWindowTitle(uiText(QStringLiteral("Important block")));
    dialog->setFixedWidth(kImportantDialogWidth);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new LocalizedText(QStringLiteral("Text"), dialog));
    auto *field = new QPlainTextEdit(text, dialog);
    field->setObjectName(QStringLiteral("important-text"));
    // The height follows the font: between three and ten lines plus 12 pixels. With a line spacing
    // of 16 that is 60 to 172 pixels; longer text scrolls inside the field.
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(3 * line + 12);
    field->setMaximumHeight(10 * line + 12);
    layout->addWidget(field);
    auto *row = buttonRow(layout);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *confirm = new LocalizedButton(confirmLabel, ButtonKind::filled, dialog);
    confirm->setObjectName(QStringLiteral("important-confirm"));
    confirm->setIconName(QStringLiteral("check"));
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, field, &result] {
        // Taken as typed, without trimming or a check for empty text, so a caller can receive an
        // empty text as a confirmed answer.
        result = field->toPlainText();
        dialog->accept();
    });
    row->addWidget(cancel);
    row->addWidget(confirm);
    field->setFocus();
    return dialog;
}

std::optional<QString> QtVisualEditorDialogs::chooseColor(QWidget *parent, bool highlight)
{
    // Lives on this stack frame while the dialog's handlers refer to it, which works because
    // runDialog returns only after the dialog has closed.
    std::optional<QString> result;
    return runDialog(createColorDialog(parent, highlight, result), result);
}

std::optional<VisualEditorLink> QtVisualEditorDialogs::askLink(QWidget *parent, const QString &text)
{
    std::optional<VisualEditorLink> result;
    // "link-insert" must stay the object name given in createLinkDialog; renaming one without the
    // other still compiles. The same holds for the names passed by the two functions below.
    return runDialogKeepingInput(createLinkDialog(parent, text, result), result, "link-insert");
}

std::optional<ManuscriptTable> QtVisualEditorDialogs::editTable(QWidget *parent, const ManuscriptTable &table)
{
    std::optional<ManuscriptTable> result;
    return runDialogKeepingInput(createTableDialog(parent, table, result), result, "table-save");
}

std::optional<QString> QtVisualEditorDialogs::askImportantText(QWidget *parent, const QString &confirmLabel,
                                                               const QString &text)
{
    std::optional<QString> result;
    return runDialogKeepingInput(createImportantDialog(parent, confirmLabel, text, result), result, "important-confirm");
}

} // namespace zembra
