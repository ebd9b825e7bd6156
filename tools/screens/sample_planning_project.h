// A sample book for the planning screens: forty sections (chapters, a few
// subchapters and scenes) in four parts, eight characters with their
// relationships and arcs, five plot threads with their cells, locations and
// project notes; and a window context over it.
#pragma once

#include "data/store/project_database.h"
#include "session/workspace_window_context.h"

#include <QString>
#include <memory>

namespace zembra::screens {

std::shared_ptr<ProjectDatabase> samplePlanningProject(const QString &folder, bool russian);

// The window as the planning screens see it: the sample book with one
// section selected; moves and messages go nowhere.
class SampleWindowContext : public WorkspaceWindowContext
{
public:
    explicit SampleWindowContext(std::shared_ptr<ProjectDatabase> book, QObject *parent = nullptr);

    std::shared_ptr<ProjectFileRepository> project() const override { return _book; }
    std::vector<BookNode> nodes() const override { return _nodes; }
    std::optional<BookNode> selectedNode() const override { return _selected; }
    void openNode(qint64) override {}
    void openPlanningItem(const PlanningItem &) override {}
    void showPlanningItemOnIdeaMap(const PlanningItem &) override {}
    void switchMode(const QString &, const WorkspaceModeRequest &) override {}
    void refreshNodes() override {}
    void refreshPlanning() override {}
    void showMessage(const QString &) override {}

private:
    std::shared_ptr<ProjectDatabase> _book;
    std::vector<BookNode> _nodes;
    std::optional<BookNode> _selected;
};

} // namespace zembra::screens
