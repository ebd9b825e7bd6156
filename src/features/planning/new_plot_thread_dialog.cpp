/*
 * Asks for a name and a summary and turns them into an optional draft. The constructor builds the
 * fields and buttons from the shared dialog parts; "Create" and save() both end in _create(),
 * which trims the input, fills the draft and closes the dialog. The caller reads draft()
 * afterwards, since an accepted dialog can still have none.
 */
#include "features/planning/new_plot_thread_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "ui_kit/dialog_enter_key.h"
#include "ui_kit/growing_text_edit.h"
#include "features/planning/planning_dialog_parts.h"
#include "ui_kit/labelled_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int summaryMinLines = 2;
constexpr int summaryMaxLines = 4;

} // namespace

NewPlotThreadDialog::NewPlotThreadDialog(QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column =
        planning_dialog::begin(*this, QStringLiteral("newPlotThreadDialog"), UiText("New plot thread"));
    _name = new QLineEdit;
    _name->setObjectName(QStringLiteral("newPlotThreadName"));
    _summary = new GrowingTextEdit(QString(), summaryMinLines, summaryMaxLines);
    _summary->setObjectName(QStringLiteral("newPlotThreadSummary"));
    auto *content = new QWidget;
    // The fixed width sits on the container, so both fields share it and the dialog's margins come
    // on top.
    content->setFixedWidth(contentWidth);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(planning_dialog::fieldSpacing);
    fields->addWidget(labelledField(uiKey("Name"), _name));
    fields->addWidget(labelledField(uiKey("Summary"), _summary));
    column->addWidget(content);

    QHBoxLayout *buttons = planning_dialog::buttonRow(column);
    buttons->addWidget(planning_dialog::cancelButton(*this, QStringLiteral("newPlotThreadCancel")));
    LocalizedButton *create =
        planning_dialog::confirmButton(uiKey("Create"), QStringLiteral("add"), QStringLiteral("newPlotThreadCreate"));
    connect(create, &QPushButton::clicked, this, &NewPlotThreadDialog::_create);
    buttons->addWidget(create);
    _name->setFocus();
    // Enter in the name creates, as in every dialog that makes an item; the
    // summary of several lines takes it as a new line.
    setEnterAction(*this, create);
}

// Closes the dialog as accepted even when the name is blank, but then leaves _draft empty, so the
// result code alone does not tell whether there is a thread to make. A name of "  Heist " with a
// summary of spaces gives the name "Heist" and no summary: a blank summary is stored as nullopt,
// not as an empty string.
void NewPlotThreadDialog::_create()
{
    const QString name = ecma::trim(_name->text());
    const QString summary = ecma::trim(_summary->toPlainText());
    if (!name.isEmpty())
        _draft = PlotThreadDraft{name, summary.isEmpty() ? std::nullopt : std::optional<QString>(summary)};
    accept();
}

} // namespace zembra
