/*
 * Builds a form from one book node and turns its fields into a draft when Save is pressed. The
 * constructor fills the fields and wires the dependent ones; save trims and checks the title,
 * stores the draft and then accepts. The node itself is not changed here: the caller reads the
 * draft after the dialog closes, and a cancelled dialog has none.
 */
#include "features/board/scene_board_edit_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "features/board/scene_board_model.h"
#include "session/book_node_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_items.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "ui_kit/growing_text_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zembra {

namespace {

// Makes a check box whose text follows the language and whose icon, if it has one, follows the
// theme. The callback keeps the english pointer and not a copy, so the text must outlive the box,
// as a string literal does.
QCheckBox *flagSwitch(const QString &objectName, const char *english, const QString &icon, bool checked)
{
    auto *box = new QCheckBox;
    followLanguage(box, [box, english]() { box->setText(uiText(QString::fromUtf8(english))); });
    box->setObjectName(objectName);
    box->setChecked(checked);
    // An empty icon name means a box without an icon, and then there is nothing to redraw on a
    // theme change.
    if (!icon.isEmpty()) {
        followTheme(box, [box, icon]() {
            box->setIcon(app_icons::icon(icon, ThemeScope::instance().theme().color(ColorRole::onSurfaceVariant)));
        });
    }
    return box;
}

} // namespace

SceneBoardEditDialog::SceneBoardEditDialog(const BookNode &node, QWidget *parent)
    : CollectionDialogFrame(QStringLiteral("sceneBoardEditDialog"), QString::fromUtf8(uiKey("Edit manuscript card")),
                            parent)
{
    auto *fields = new QWidget;
    fields->setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);

    // The field holds the stored title untrimmed; trimming waits until save.
    _title = new QLineEdit(node.title);
    _title->setObjectName(QStringLiteral("sceneBoardEditTitle"));
    column->addWidget(labelled(uiKey("Title"), _title));
    // Shown when a blank title is refused; typing takes it away.
    _titleError = new LocalizedText(UiText(uiKey("Enter a title")));
    _titleError->setObjectName(QStringLiteral("sceneBoardEditTitleError"));
    setThemeForeground(_titleError, ColorRole::error);
    _titleError->hide();
    column->addWidget(_titleError);
    // textEdited reports typing but not setText, so filling the field from code leaves the error
    // as it is.
    connect(_title, &QLineEdit::textEdited, _titleError, &QWidget::hide);
    // A node without a summary shows an empty field, the same as one whose summary is empty.
    _summary = new GrowingTextEdit(node.summary.value_or(QString()), summaryMinLines, summaryMaxLines);
    _summary->setObjectName(QStringLiteral("sceneBoardEditSummary"));
    column->addWidget(labelled(uiKey("Summary"), _summary));
    _status = new QComboBox;
    _status->setObjectName(QStringLiteral("sceneBoardEditStatus"));
    for (const BookNodeStatus status : scene_board::columnStatuses) {
        // The status is stored as a number beside its translated label, so save can read it back
        // whatever the language or the order of entries.
        addLocalizedItem(_status, bookNodeStatusLabel(status), int(status));
        // The entry just added is the last one: if the third status matches, count() is 3 and
        // index 2 is chosen.
        if (status == node.status)
            _status->setCurrentIndex(_status->count() - 1);
    }
    column->addWidget(labelled(uiKey("Status"), _status));

    _includeInExport = flagSwitch(QStringLiteral("sceneBoardEditIncludeInExport"), uiKey("Include in export"),
                                  QString(), node.includeInExport);
    _includeTitleInExport = flagSwitch(QStringLiteral("sceneBoardEditIncludeTitle"), uiKey("Include title in export"),
                                       QStringLiteral("title"), node.includeTitleInExport);
    _startOnNewPage = flagSwitch(QStringLiteral("sceneBoardEditNewPage"), uiKey("Start on a new page"),
                                 QStringLiteral("insert_page_break"), node.startOnNewPage);
    // The title flag means nothing while the section stays out of the
    // export; it keeps its value meanwhile.
    _includeTitleInExport->setEnabled(node.includeInExport);
    // The signal reports later changes only, which is why the starting state is set separately
    // above.
    connect(_includeInExport, &QCheckBox::toggled, _includeTitleInExport, &QWidget::setEnabled);
    column->addWidget(_includeInExport);
    column->addWidget(_includeTitleInExport);
    column->addWidget(_startOnNewPage);
    content()->addWidget(fields);

    addCancelButton(QStringLiteral("sceneBoardEditCancel"));
    QPushButton *saveButton = addButton(QStringLiteral("sceneBoardEditSave"), UiText(uiKey("Save")), ButtonKind::filled,
                                  QStringLiteral("save"));
    connect(saveButton, &QPushButton::clicked, this, &SceneBoardEditDialog::save);
    _title->setFocus();
}

void SceneBoardEditDialog::save()
{
    // Trimmed first, so a title made of spaces counts as blank and the draft carries no space at
    // its ends.
    const QString title = ecma::trim(_title->text());
    if (title.isEmpty()) {
        _titleError->show();
        _title->setFocus();
        // The draft stays unset and the dialog open, with the other fields as the user left them.
        return;
    }
    // The values are matched to the draft's fields by position. Two neighbouring flags swapped
    // here would still compile. A disabled title flag still reports its check mark, so its value
    // is kept.
    _draft = SceneBoardDraft{title,
                             ecma::trim(_summary->toPlainText()),
                             BookNodeStatus(_status->currentData().toInt()),
                             _includeInExport->isChecked(),
                             _includeTitleInExport->isChecked(),
                             _startOnNewPage->isChecked()};
    // Last, because accepting lets the caller go on, and the draft must be there by then.
    accept();
}

} // namespace zembra
