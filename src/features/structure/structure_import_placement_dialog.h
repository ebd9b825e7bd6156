#pragma once

#include "data/records/records.h"
#include "features/structure/manuscript_subtree_import_service.h"

#include <QDialog>

#include <optional>

class QComboBox;

namespace zembra {

class LocalizedButton;

// Asks where an imported document's branch goes: at the book's root, inside
// the selected item or after it.
class StructureImportPlacementDialog : public QDialog
{
    Q_OBJECT

public:
    StructureImportPlacementDialog(int sectionCount, const std::optional<BookNode> &selectedNode,
                                   const QString &documentTitle, QWidget *parent = nullptr);

    // The choice the dialog proposes for the selection.
    static StructureImportPlacement defaultPlacement(const std::optional<BookNode> &selectedNode);

    // The answer once closed with Import; none otherwise.
    const std::optional<StructureImportPlacement> &placement() const { return _placement; }
    QComboBox *destination() const { return _destination; }
    LocalizedButton *importButton() const { return _import; }

private:
    std::optional<StructureImportPlacement> _placement;
    QComboBox *_destination;
    LocalizedButton *_import;
};

} // namespace zembra
