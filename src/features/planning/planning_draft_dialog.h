#pragma once

#include "features/planning/planning_item_texts.h"
#include "l10n/ui_text.h"

#include <QDialog>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace zembra {

// The draft of one planning item: name, summary, the attribute fields of its
// kind and further details; filled from the item when one is edited. "Save"
// with a blank name keeps the dialog open.
class PlanningDraftDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 520;
    static constexpr int heightWithAttributes = 620;
    static constexpr int heightWithoutAttributes = 390;
    static constexpr int detailsMinLines = 4;
    static constexpr int detailsMaxLines = 8;

    // The title follows the interface language while the dialog is shown.
    PlanningDraftDialog(const UiText &title, PlanningItemType type, const std::optional<PlanningItem> &item,
                        QWidget *parent = nullptr);

    // The draft as saved; none until "Save" closed the dialog.
    const std::optional<PlanningDraft> &draft() const { return _draft; }

    QLineEdit *nameField() const { return _name; }
    QLineEdit *summaryField() const { return _summary; }
    QPlainTextEdit *detailsField() const { return _details; }
    // One editor per attribute field of the kind, in field order.
    const std::vector<QWidget *> &attributeFields() const { return _attributes; }

    // What "Save" does: takes the fields and closes the dialog, unless the
    // name is blank.
    void save();

private:
    PlanningItemType _type;
    QLineEdit *_name = nullptr;
    QLineEdit *_summary = nullptr;
    QPlainTextEdit *_details = nullptr;
    std::vector<QWidget *> _attributes;
    std::optional<PlanningDraft> _draft;
};

} // namespace zembra
