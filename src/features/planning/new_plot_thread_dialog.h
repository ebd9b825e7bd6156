#pragma once

#include "features/planning/planning_item_texts.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace zembra {

// "New plot thread" of the plot grid: a name and a summary.
class NewPlotThreadDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 480;

    explicit NewPlotThreadDialog(QWidget *parent = nullptr);

    // The thread as created; none until "Create" closed the dialog with a
    // name that is not blank.
    const std::optional<PlotThreadDraft> &draft() const { return _draft; }
    QLineEdit *nameField() const { return _name; }
    QPlainTextEdit *summaryField() const { return _summary; }

    // What the confirming button does.
    void save() { _create(); }

private:
    void _create();

    QLineEdit *_name = nullptr;
    QPlainTextEdit *_summary = nullptr;
    std::optional<PlotThreadDraft> _draft;
};

} // namespace zembra
