#pragma once

#include "ui_kit/collection_dialog_frame.h"

namespace zembra {

// "Delete collection": says that the chapters stay, with Cancel first and
// focused so that Enter deletes nothing.
class DeleteCollectionDialog : public CollectionDialogFrame
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 420;

    explicit DeleteCollectionDialog(QWidget *parent = nullptr);
};

} // namespace zembra
