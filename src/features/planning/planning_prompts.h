#pragma once

#include "data/records/planning_records.h"
#include "features/planning/planning_item_texts.h"
#include "l10n/ui_text.h"

#include <QString>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace zembra {

class WorkspaceSaveRegistry;

// What the cell dialog of a grid asks: its title, the field's label and hint
// (English), the note it starts from, and whether "Remove" is offered (only
// for a filled cell) with which icon.
struct PlanningCellQuestion
{
    QString title;
    QString fieldLabel;
    QString fieldHint;
    QString note;
    bool canRemove = false;
    QString removeIcon;
};

// The answer of the cell dialog: remove the cell, or save the text as typed.
struct PlanningCellDraft
{
    bool remove = false;
    QString note;

    bool operator==(const PlanningCellDraft &) const = default;
};

// The modal questions of the planning screens. Screens ask through this
// interface, so tests answer from a script instead of running nested event
// loops; DialogPlanningPrompts shows the real dialogs.
class PlanningPrompts
{
public:
    virtual ~PlanningPrompts() = default;

    // The draft dialog of an item kind, filled from `item` when given; none
    // when cancelled.
    virtual std::optional<PlanningDraft> askPlanningDraft(QWidget *parent, const UiText &title, PlanningItemType type,
                                                          const std::optional<PlanningItem> &item) = 0;
    // True only when the deletion of the item was confirmed.
    virtual bool confirmDeletion(QWidget *parent, const PlanningItem &item) = 0;
    // A new relationship with one of the candidates (never empty); none when
    // cancelled or left without a label.
    virtual std::optional<RelationshipDraft> askRelationship(QWidget *parent,
                                                             const std::vector<PlanningItem> &candidates) = 0;
    // The note of one grid cell; none when cancelled.
    virtual std::optional<PlanningCellDraft> askCellNote(QWidget *parent, const PlanningCellQuestion &question) = 0;
    // A new plot thread; none when cancelled or left without a name.
    virtual std::optional<PlotThreadDraft> askPlotThread(QWidget *parent) = 0;
    // Shows one of the planning screens' own dialogs (relationships, a grid)
    // until the user closes it.
    virtual void run(QDialog &dialog) = 0;
};

class DialogPlanningPrompts : public PlanningPrompts
{
public:
    // An item's dialog registers with `saves`, so that what it holds is kept
    // when the program ends while it is open.
    explicit DialogPlanningPrompts(WorkspaceSaveRegistry *saves = nullptr)
        : _saves(saves)
    {
    }

    std::optional<PlanningDraft> askPlanningDraft(QWidget *parent, const UiText &title, PlanningItemType type,
                                                  const std::optional<PlanningItem> &item) override;
    bool confirmDeletion(QWidget *parent, const PlanningItem &item) override;
    std::optional<RelationshipDraft> askRelationship(QWidget *parent,
                                                     const std::vector<PlanningItem> &candidates) override;
    std::optional<PlanningCellDraft> askCellNote(QWidget *parent, const PlanningCellQuestion &question) override;
    std::optional<PlotThreadDraft> askPlotThread(QWidget *parent) override;
    void run(QDialog &dialog) override;

private:
    WorkspaceSaveRegistry *_saves;
};

} // namespace zembra
