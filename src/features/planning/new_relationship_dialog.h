#pragma once

#include "features/planning/planning_item_texts.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace zembra {

// "New relationship": the other character (one of the candidates, the first
// at the start), the relationship's label and optional details.
class NewRelationshipDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 480;

    explicit NewRelationshipDialog(std::vector<PlanningItem> candidates, QWidget *parent = nullptr);

    // The relationship as added; none until "Add" closed the dialog with a
    // label that is not blank.
    const std::optional<RelationshipDraft> &draft() const { return _draft; }

    QComboBox *characterField() const { return _character; }
    QLineEdit *labelField() const { return _label; }
    QPlainTextEdit *detailsField() const { return _details; }

    // What the confirming button does.
    void save() { _add(); }

private:
    void _add();

    std::vector<PlanningItem> _candidates;
    QComboBox *_character = nullptr;
    QLineEdit *_label = nullptr;
    QPlainTextEdit *_details = nullptr;
    std::optional<RelationshipDraft> _draft;
};

} // namespace zembra
