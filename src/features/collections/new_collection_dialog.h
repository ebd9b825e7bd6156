#pragma once

#include "ui_kit/collection_dialog_frame.h"

#include <optional>

class QLineEdit;

namespace zembra {

// "New collection" on the way from the membership dialog: one name. Create
// and Enter close it with the trimmed name, unless that is empty.
class NewCollectionDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 400;

    explicit NewCollectionDialog(QWidget *parent = nullptr);

    const std::optional<QString> &name() const { return _name; }
    QLineEdit *nameField() const { return _field; }

    // What the confirming button does; a blank name keeps the dialog open.
    void save() { _submit(); }

private:
    void _submit();

    QLineEdit *_field = nullptr;
    std::optional<QString> _name;
};

} // namespace zembra
