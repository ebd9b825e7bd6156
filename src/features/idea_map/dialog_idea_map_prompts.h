#pragma once

#include "features/idea_map/idea_map_prompts.h"

#include <QPointer>
#include <QWidget>

namespace zembra {

class WorkspaceSaveRegistry;

// The idea map's questions as the real modal dialogs. A dialog of typed input
// that is open when the program ends answers what it holds, as its Save
// button would, through the window's save registry.
class DialogIdeaMapPrompts : public IdeaMapPrompts
{
public:
    explicit DialogIdeaMapPrompts(WorkspaceSaveRegistry *saves = nullptr)
        : m_saves(saves)
    {
    }

    // The window the dialogs are modal to (none: application modal).
    void setParent(QWidget *parent) { m_parent = parent; }

    std::optional<QString> askName(const QString &englishTitle, const QString &initialValue) override;
    std::optional<IdeaNoteDraft> noteDraft(const std::optional<IdeaMapCard> &card) override;
    std::optional<IdeaConnectionDraft> connectionDraft(const std::optional<IdeaMapConnection> &connection) override;
    bool confirm(const QString &englishTitle, const QString &englishMessage, const QString &englishConfirm) override;
    std::optional<IdeaMapImportMode> importMode(const IdeaMapImportAnalysis &analysis) override;
    std::optional<qint64> structureBranchRoot(const std::vector<BookNode> &nodes) override;
    std::optional<StructureConversionDraft> structureConversion(qsizetype count,
                                                                const std::vector<BookNode> &nodes) override;
    std::optional<GroupStructureDraft> groupStructure(qsizetype count, const QString &groupTitle,
                                                      const std::vector<BookNode> &nodes) override;
    std::optional<IdeaMapReference> chooseReference(const std::vector<BookNode> &nodes,
                                                    const std::vector<PlanningItem> &items,
                                                    const IdeaMapOnMapSet &onMap) override;

private:
    QPointer<QWidget> m_parent;
    WorkspaceSaveRegistry *m_saves = nullptr;
};

} // namespace zembra
