#pragma once

#include "features/board/scene_board_prompts.h"
#include "ui_kit/collection_dialog_frame.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;

namespace zembra {

class GrowingTextEdit;

// "Edit manuscript card": a card's title, summary, status and export flags.
// Save with a blank title does nothing and keeps the dialog open.
class SceneBoardEditDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 560;
    static constexpr int summaryMinLines = 4;
    static constexpr int summaryMaxLines = 8;

    explicit SceneBoardEditDialog(const BookNode &node, QWidget *parent = nullptr);

    // The answer of Save; none before it.
    const std::optional<SceneBoardDraft> &draft() const { return _draft; }
    // Save: accepts the dialog with its draft unless the title is blank.
    void save();
    QLineEdit *titleField() const { return _title; }
    GrowingTextEdit *summaryField() const { return _summary; }

private:

    QLineEdit *_title = nullptr;
    QLabel *_titleError = nullptr;
    GrowingTextEdit *_summary = nullptr;
    QComboBox *_status = nullptr;
    QCheckBox *_includeInExport = nullptr;
    QCheckBox *_includeTitleInExport = nullptr;
    QCheckBox *_startOnNewPage = nullptr;
    std::optional<SceneBoardDraft> _draft;
};

} // namespace zembra
