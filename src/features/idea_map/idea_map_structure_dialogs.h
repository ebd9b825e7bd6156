#pragma once

#include "data/records/records.h"
#include "features/idea_map/idea_map_prompts.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zembra {

// The translated label of a node type, as the structure dialogs show it.
QString ideaMapNodeTypeLabel(BookNodeType type);

// "Add structure branch to map": one row per node; a tap answers its id.
class IdeaMapStructureBranchDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr QSize kListSize{520, 460};

    explicit IdeaMapStructureBranchDialog(const std::vector<BookNode> &nodes, QWidget *parent = nullptr);
    std::optional<qint64> chosen() const { return m_chosen; }

private:
    std::optional<qint64> m_chosen;
};

// "Create structure items": the type and the parent of the new items.
class IdeaMapStructureConversionDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    IdeaMapStructureConversionDialog(qsizetype count, const std::vector<BookNode> &nodes, QWidget *parent = nullptr);
    StructureConversionDraft draft() const;

private:
    QComboBox *m_type = nullptr;
    QComboBox *m_parent = nullptr;
};

// "Create structure from group": the container's title and type, the items'
// type and the parent. "Create" waits for a title.
class IdeaMapGroupStructureDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 480;

    IdeaMapGroupStructureDialog(qsizetype count, const QString &groupTitle, const std::vector<BookNode> &nodes,
                                QWidget *parent = nullptr);
    GroupStructureDraft draft() const;
    // What Create does; nothing while the title is blank.
    void save();
    QPushButton *createButton() const { return m_create; }

private:
    QLineEdit *m_title = nullptr;
    QComboBox *m_container = nullptr;
    QComboBox *m_items = nullptr;
    QComboBox *m_parent = nullptr;
    QPushButton *m_create = nullptr;
};

} // namespace zembra
