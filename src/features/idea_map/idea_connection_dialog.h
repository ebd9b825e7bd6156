#pragma once

#include "data/records/idea_map_records.h"
#include "features/idea_map/idea_map_prompts.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace zembra {

// The label and direction of a connection, new or existing; an existing one
// can also be deleted from here.
class IdeaConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kContentWidth = 420;

    explicit IdeaConnectionDialog(const std::optional<IdeaMapConnection> &connection, QWidget *parent = nullptr);

    // Valid once the dialog was accepted.
    IdeaConnectionDraft draft() const { return _draft; }
    // What the Create or Save button does.
    void save() { _finish(false); }

private:
    void _finish(bool deleteRequested);

    QLineEdit *_labelController = nullptr;
    QCheckBox *_directed = nullptr;
    IdeaConnectionDraft _draft;
};

} // namespace zembra
