#pragma once

#include "data/records/idea_map_records.h"
#include "features/idea_map/idea_map_prompts.h"

#include <QDialog>
#include <optional>

class QLineEdit;

namespace zembra {

class IdeaNoteTextEdit;

// The title and text of a note card, new or existing. Enter in the title
// field does not submit; only "Save" does.
class IdeaNoteDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 480;
    static constexpr int kBodyLines = 4;

    explicit IdeaNoteDialog(const std::optional<IdeaMapCard> &card, QWidget *parent = nullptr);

    IdeaNoteDraft draft() const;

private:
    QLineEdit *_titleController = nullptr;
    IdeaNoteTextEdit *_bodyController = nullptr;
};

} // namespace zembra
