// The planning screens over a forty-section book with eight characters and
// five plot threads: the character and plot workspaces (list, details and
// relationships), locations and notes, the narrow pane, both grids and the
// planning dialogs.
#include "features/planning/character_relationships_dialog.h"
#include "features/planning/new_plot_thread_dialog.h"
#include "features/planning/new_relationship_dialog.h"
#include "features/planning/planning_cell_dialog.h"
#include "features/planning/planning_delete_dialog.h"
#include "features/planning/planning_draft_dialog.h"
#include "features/planning/planning_grid_dialog.h"
#include "features/planning/planning_grid_model.h"
#include "features/planning/planning_grid_workspace.h"
#include "features/planning/planning_pane.h"
#include "l10n/app_localizations.h"
#include "features/planning/planning_prompts.h"
#include "sample_planning_project.h"
#include "screen_registry.h"

#include <QLineEdit>

namespace zembra::screens {

namespace {

// Builds planning widgets over a freshly written sample book and registers each under a name and
// size. Builders that need the book call sample() for a database and a window context, construct
// the widget from them, and return it through owning(), which ties the context to the widget. The
// cell, note draft and new thread dialogs are filled without a database. All prompts come from
// this one shared object, created on first use, so it outlives the widgets that refer to it.
DialogPlanningPrompts &prompts()
{
    static DialogPlanningPrompts shared;
    return shared;
}

struct Sample {
    std::shared_ptr<ProjectDatabase> db;
    // A plain pointer with no owner until owning() gives it a parent; a builder that returned its
    // widget without that call would leak it.
    SampleWindowContext *context;
};

Sample sample(const ScreenContext &screen)
{
    // Called anew for each build, so the sample book is written into the folder of the rendering
    // at hand and in its language.
    auto db = samplePlanningProject(screen.workDir, screen.russian);
    return {db, new SampleWindowContext(db)};
}

// The context lives as long as the widget it serves.
QWidget *owning(QWidget *widget, const Sample &sample)
{
    // As a child, the context is deleted by the widget's base destructor, after the destructor of
    // the widget's own class has finished, so that class can still use it while closing down. The
    // widget has to be constructed first, which is why this step comes last in a builder.
    sample.context->setParent(widget);
    return widget;
}

PlanningItem firstOf(ProjectDatabase &db, PlanningItemType type)
{
    // Returned by value, because the list is a temporary that is gone after this line. The sample
    // must hold at least one item of the type: front() on an empty list is undefined.
    return db.listPlanningItems(type).front();
}

QWidget *gridWorkspace(const ScreenContext &screen, PlanningGridKind kind)
{
    const Sample s = sample(screen);
    auto *workspace = new PlanningGridWorkspace(kind, s.db, *s.context, prompts());
    // No main window is there to pass on the selected section, so the builder hands the context's
    // node to the pane itself. Without this the pane would not be told which section is current.
    workspace->pane()->setSelection(s.context->selectedNode(), std::nullopt);
    return owning(workspace, s);
}

QWidget *pane(const ScreenContext &screen, PlanningItemType type)
{
    const Sample s = sample(screen);
    auto *planning = new PlanningPane(s.db, type, *s.context, prompts());
    // The same hand-over as in gridWorkspace, here directly on the pane.
    planning->setSelection(s.context->selectedNode(), std::nullopt);
    return owning(planning, s);
}

QWidget *gridDialog(const ScreenContext &screen, PlanningGridKind kind)
{
    const Sample s = sample(screen);
    return owning(new PlanningGridDialog(kind, *s.db, s.db->listNodes(), *s.context, prompts()), s);
}

QWidget *buildDraftDialog(const ScreenContext &screen)
{
    const Sample s = sample(screen);
    const PlanningItem anna = firstOf(*s.db, PlanningItemType::character);
    // The name travels as a value beside the pattern, so the pattern stays the same text whichever
    // character comes first in the sample.
    return owning(new PlanningDraftDialog(UiText::withValues(QStringLiteral("Edit {name}"), {{QStringLiteral("name"), anna.name}}),
                                          anna.type, anna), s);
}

QWidget *buildLocationDraftDialog(const ScreenContext &screen)
{
    const Sample s = sample(screen);
    const PlanningItem place = firstOf(*s.db, PlanningItemType::location);
    return owning(new PlanningDraftDialog(UiText::withValues(QStringLiteral("Edit {name}"), {{QStringLiteral("name"), place.name}}),
                                          place.type, place), s);
}

QWidget *buildNoteDraftDialog(const ScreenContext &)
{
    // With no item to edit, the type has to be given on its own, and nothing from the sample book
    // or the context is needed.
    return new PlanningDraftDialog(UiText("New project note"), PlanningItemType::note, std::nullopt);
}

QWidget *buildDeleteDialog(const ScreenContext &screen)
{
    const Sample s = sample(screen);
    return owning(new PlanningDeleteDialog(firstOf(*s.db, PlanningItemType::location)), s);
}

QWidget *buildRelationshipsDialog(const ScreenContext &screen)
{
    const Sample s = sample(screen);
    const auto characters = s.db->listPlanningItems(PlanningItemType::character);
    // The first character is the subject, and the list passed beside it still contains that
    // character. It must not be empty, since front() is taken from it.
    return owning(new CharacterRelationshipsDialog(*s.db, prompts(), characters.front(), characters, {}), s);
}

QWidget *buildNewRelationship(const ScreenContext &screen)
{
    const Sample s = sample(screen);
    auto characters = s.db->listPlanningItems(PlanningItemType::character);
    // Drops the first character, the one the relationships dialog uses as its subject, so that it
    // is not offered as its own partner: from eight characters seven remain. The list must not be
    // empty here, as erasing begin() of an empty one is undefined.
    characters.erase(characters.begin());
    auto *dialog = new NewRelationshipDialog(characters);
    dialog->labelField()->setText(screen.russian ? QStringLiteral("Старые друзья") : QStringLiteral("Old friends"));
    return owning(dialog, s);
}

QWidget *buildCellDialog(const ScreenContext &screen)
{
    const PlanningGridTexts texts = planningGridTexts(PlanningGridKind::characterArcs);
    // The cell is written out here instead of read from a book, so only the language of the
    // context matters. Label, hint and icon come from the character arc texts, to match the
    // character named in the heading; a plot thread heading would need the texts of the other
    // kind.
    const PlanningCellQuestion question{
        screen.russian ? QStringLiteral("Анна Келлер · Глава 2. Туман над гаванью")
                       : QStringLiteral("Anna Keller · Chapter 2. Fog over the harbour"),
        QString::fromUtf8(texts.fieldLabel), QString::fromUtf8(texts.fieldHint),
        screen.russian ? QStringLiteral("Узнаёт, что письмо подделано, и решает остаться.")
                       : QStringLiteral("Learns the letter was forged and decides to stay."),
        true, QString::fromLatin1(texts.removeIcon)};
    return new PlanningCellDialog(question);
}

QWidget *buildNewThread(const ScreenContext &)
{
    return new NewPlotThreadDialog;
}

using Kind = PlanningGridKind;
using Type = PlanningItemType;

// The lambda binds the grid kind, since a recipe's builder receives only the context. Names are
// appended to the registry without a check for duplicates, so each has to be kept unique by hand.
const RegisterScreen charactersScreen{{QStringLiteral("planning_characters"), {1200, 860},
                                       [](const ScreenContext &c) { return gridWorkspace(c, Kind::characterArcs); }}};
const RegisterScreen plotScreen{{QStringLiteral("planning_plot"), {1200, 760},
                                 [](const ScreenContext &c) { return gridWorkspace(c, Kind::plotThreads); }}};
const RegisterScreen locationsScreen{{QStringLiteral("planning_locations"), {1100, 700},
                                      [](const ScreenContext &c) { return pane(c, Type::location); }}};
const RegisterScreen notesScreen{{QStringLiteral("planning_notes"), {1100, 600},
                                  [](const ScreenContext &c) { return pane(c, Type::note); }}};
// Below the wide layout's width the list stands above the details.
const RegisterScreen narrowScreen{{QStringLiteral("planning_narrow"), {560, 900},
                                   [](const ScreenContext &c) { return pane(c, Type::character); }}};
const RegisterScreen arcGridScreen{{QStringLiteral("character_arc_grid"), {1400, 900},
                                    [](const ScreenContext &c) { return gridDialog(c, Kind::characterArcs); }}};
const RegisterScreen plotGridScreen{{QStringLiteral("plot_grid"), {1400, 900},
                                     [](const ScreenContext &c) { return gridDialog(c, Kind::plotThreads); }}};
// Height 0 asks for a measured height. fitShownScreen sets the width to 600 and takes the larger
// of heightForWidth(600) and the size hint's height: with -1 from a widget whose height does not
// depend on its width and a hint of 420, the result is 600 by 420.
const RegisterScreen draftScreen{{QStringLiteral("planning_draft_dialog"), {600, 0}, &buildDraftDialog}};
const RegisterScreen locationDraftScreen{
    {QStringLiteral("planning_location_draft_dialog"), {600, 0}, &buildLocationDraftDialog}};
const RegisterScreen noteDraftScreen{{QStringLiteral("planning_note_draft_dialog"), {600, 0}, &buildNoteDraftDialog}};
const RegisterScreen deleteScreen{{QStringLiteral("planning_delete_dialog"), {480, 0}, &buildDeleteDialog}};
const RegisterScreen relationshipsScreen{
    {QStringLiteral("character_relationships_dialog"), {680, 0}, &buildRelationshipsDialog}};
const RegisterScreen newRelationshipScreen{
    {QStringLiteral("new_relationship_dialog"), {540, 0}, &buildNewRelationship}};
const RegisterScreen cellScreen{{QStringLiteral("planning_cell_dialog"), {620, 0}, &buildCellDialog}};
const RegisterScreen newThreadScreen{{QStringLiteral("new_plot_thread_dialog"), {540, 0}, &buildNewThread}};

} // namespace

} // namespace zembra::screens
