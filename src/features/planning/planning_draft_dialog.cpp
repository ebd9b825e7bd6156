/*
 * Builds the form for one planning item and turns what was typed into a draft. The constructor
 * stacks the name, summary, attribute editors and details in a scrolling column above the buttons,
 * prefilled when an item is passed in. save() later reads those same editors and hands their texts
 * to makePlanningDraft. The attribute texts travel by position, so the order set up in the
 * constructor ties the two methods together.
 */
#include "features/planning/planning_draft_dialog.h"

#include "ui_kit/dialog_enter_key.h"
#include "ui_kit/growing_text_edit.h"
#include "features/planning/planning_dialog_parts.h"
#include "ui_kit/labelled_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {

namespace {

// Scans the attributes in order, so the first entry with a matching key wins. No item and an item
// without that key both give an empty string, which opens the editor blank.
QString attributeValue(const std::optional<PlanningItem> &item, const char *key)
{
    if (!item)
        return {};
    for (const auto &[name, value] : item->attributes) {
        if (name == QLatin1String(key))
            return value;
    }
    return {};
}

// The static_cast is unchecked: it relies on the constructor putting only QLineEdit and
// GrowingTextEdit editors into _attributes. Another kind of editor there would need its own branch
// here.
QString textOf(const QWidget *field)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(field))
        return line->text();
    return static_cast<const QPlainTextEdit *>(field)->toPlainText();
}

} // namespace

PlanningDraftDialog::PlanningDraftDialog(const UiText &title, PlanningItemType type,
                                         const std::optional<PlanningItem> &item, QWidget *parent)
    : QDialog(parent), _type(type)
{
    QVBoxLayout *column = planning_dialog::begin(*this, QStringLiteral("planningDraftDialog"), title);

    _name = new QLineEdit(item ? item->name : QString());
    _name->setObjectName(QStringLiteral("planningDraftName"));
    _summary = new QLineEdit(item ? item->summary.value_or(QString()) : QString());
    _summary->setObjectName(QStringLiteral("planningDraftSummary"));
    _details = new GrowingTextEdit(item ? item->details.value_or(QString()) : QString(), detailsMinLines,
                                   detailsMaxLines);
    _details->setObjectName(QStringLiteral("planningDraftDetails"));

    auto *content = new QWidget;
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(planning_dialog::fieldSpacing);
    fields->addWidget(labelledField(planningKindLook(type).nameLabel, _name));
    fields->addWidget(labelledField(uiKey("Summary"), _summary));
    const auto attributeFields = planningAttributeFields(type);
    for (const PlanningAttributeField &field : attributeFields) {
        QWidget *editor = nullptr;
        // One line gets a plain line edit. A larger count becomes the minimum height and may grow
        // by two lines, so a field of 3 lines grows up to 5.
        if (field.lines == 1)
            editor = new QLineEdit(attributeValue(item, field.key));
        else
            editor = new GrowingTextEdit(attributeValue(item, field.key), field.lines, field.lines + 2);
        editor->setObjectName(QStringLiteral("planningDraftAttribute_") + QLatin1String(field.key));
        // Keeps the order of planningAttributeFields(type); save() passes the values on without
        // their keys, so this order is what matches each text to its field.
        _attributes.push_back(editor);
        fields->addWidget(labelledField(field.label, editor));
    }
    fields->addWidget(labelledField(uiKey("Additional details"), _details));
    fields->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("planningDraftScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // The scrollbar's width is added to contentWidth so that the bar does not take its room from
    // the fields' 520 pixels.
    scroll->setFixedSize(contentWidth + AppTheme::scrollbarHoverThickness,
                         attributeFields.empty() ? heightWithoutAttributes : heightWithAttributes);
    column->addWidget(scroll, 1);

    QHBoxLayout *buttons = planning_dialog::buttonRow(column);
    buttons->addWidget(planning_dialog::cancelButton(*this, QStringLiteral("planningDraftCancel")));
    LocalizedButton *save =
        planning_dialog::confirmButton(uiKey("Save"), QStringLiteral("save"), QStringLiteral("planningDraftSave"));
    connect(save, &QPushButton::clicked, this, &PlanningDraftDialog::save);
    buttons->addWidget(save);

    _name->setFocus();
    // Enter in a one-line field saves, as in every dialog that makes an
    // item; a field of several lines takes it as a new line.
    setEnterAction(*this, save);
}

void PlanningDraftDialog::save()
{
    std::vector<QString> values;
    for (const QWidget *field : _attributes)
        values.push_back(textOf(field));
    // Each attempt replaces the previous result, so a refused save leaves draft() empty. Assigning
    // before accept() means the draft is already in place when the dialog's finished signals go
    // out.
    _draft = makePlanningDraft(_type, _name->text(), _summary->text(), _details->toPlainText(), values);
    if (_draft)
        accept(); // a blank name keeps the dialog open
}

} // namespace zembra
