#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace zembra {

class WorkspaceSaveRegistry;

// What the card's edit dialog gives back: the title trimmed and never empty,
// the summary trimmed (possibly empty), the status and the three flags.
struct SceneBoardDraft
{
    QString title;
    QString summary;
    BookNodeStatus status = BookNodeStatus::planned;
    bool includeInExport = true;
    bool includeTitleInExport = true;
    bool startOnNewPage = false;

    bool operator==(const SceneBoardDraft &) const = default;
};

// The modal questions of the board. The board asks through this interface,
// so tests answer from a script; DialogSceneBoardPrompts shows the real
// dialogs. Each answers nothing when the author cancels.
class SceneBoardPrompts
{
public:
    virtual ~SceneBoardPrompts() = default;

    virtual std::optional<SceneBoardDraft> editCard(QWidget *parent, const BookNode &node) = 0;
    // The characters or plot threads to filter by, in the order chosen.
    virtual std::optional<std::vector<qint64>> pickFilter(QWidget *parent, PlanningItemType type,
                                                          const std::vector<PlanningItem> &items,
                                                          const std::vector<qint64> &selected) = 0;
};

class DialogSceneBoardPrompts : public SceneBoardPrompts
{
public:
    // An open card dialog registers with `saves`, so that what it holds is
    // kept when the program ends while it is open.
    explicit DialogSceneBoardPrompts(WorkspaceSaveRegistry *saves = nullptr);

    std::optional<SceneBoardDraft> editCard(QWidget *parent, const BookNode &node) override;
    std::optional<std::vector<qint64>> pickFilter(QWidget *parent, PlanningItemType type,
                                                  const std::vector<PlanningItem> &items,
                                                  const std::vector<qint64> &selected) override;

private:
    WorkspaceSaveRegistry *_saves;
};

} // namespace zembra
