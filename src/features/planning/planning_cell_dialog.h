#pragma once

#include "features/planning/planning_prompts.h"

#include <QDialog>
#include <optional>

class QPlainTextEdit;

namespace zembra {

class LocalizedButton;

// The note of one grid cell: "Remove" (only for a filled cell), "Cancel" and
// "Save", which answers the text as typed.
class PlanningCellDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int fieldWidth = 560;
    static constexpr int minLines = 5;
    static constexpr int maxLines = 10;

    explicit PlanningCellDialog(const PlanningCellQuestion &question, QWidget *parent = nullptr);

    // The answer; none when cancelled or dismissed.
    const std::optional<PlanningCellDraft> &answer() const { return _answer; }
    QPlainTextEdit *noteField() const { return _note; }
    // None when the cell is empty.
    LocalizedButton *removeButton() const { return _remove; }

    // What the confirming button does.
    void save() { _answerWith(false); }

private:
    void _answerWith(bool remove);

    QPlainTextEdit *_note = nullptr;
    LocalizedButton *_remove = nullptr;
    std::optional<PlanningCellDraft> _answer;
};

} // namespace zembra
