#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/image_records.h"
#include "features/idea_map/idea_map_arrange.h"
#include "features/idea_map/idea_map_board_document.h"
#include "features/idea_map/idea_map_board_gestures.h"
#include "features/idea_map/idea_map_board_selection.h"
#include "features/idea_map/idea_map_board_sizes.h"
#include "features/idea_map/idea_map_canvas_geometry.h"
#include "features/idea_map/idea_map_card_rules.h"
#include "features/idea_map/idea_map_reference.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

namespace zembra {

class IdeaMapPrompts;
class ProjectIdeaMapRepository;

// One board as the canvas shows and edits it: its document (the content,
// its writes and their undo), the selection and modes, the view transform,
// the gestures of the pointer, and the commands that change the board.
// Every write goes through the document, which records its undo step. No
// widget: the canvas and the workspace call in and redraw on changed().
class IdeaMapBoardController : public QObject
{
    Q_OBJECT
public:
    IdeaMapBoardController(ProjectIdeaMapRepository &database, IdeaMapPrompts &prompts, QObject *parent = nullptr);

    // Shows a board from the store: empties the selection, the modes' picks
    // and the undo history. Throws what the store throws.
    void load(qint64 boardId);
    // Shows a board's content read elsewhere, as load does.
    void show(qint64 boardId, IdeaMapSnapshot content);
    IdeaMapBoardDocument &document() { return m_document; }
    const IdeaMapBoardDocument &document() const { return m_document; }
    const IdeaMapSelection &selection() const { return m_selection; }
    IdeaMapBoardGestures &gestures() { return m_gestures; }

    // ---- view ----
    const IdeaMapViewState &view() const { return m_view; }
    // Every change of the view goes through here (viewChanged follows).
    void changeView(const std::function<void(IdeaMapViewState &)> &change);
    void fitCards();
    bool minimapVisible() const { return m_minimapVisible; }
    void setMinimapVisible(bool visible);
    // While a card or group is dragged, or a mode is on, dragging the empty
    // canvas does not pan.
    bool viewLocked() const;

    // ---- selection and modes ----
    void setSelectMode(bool on);
    void setConnectMode(bool on);
    // Makes these cards (those on the board) the selection.
    void selectCards(const std::vector<qint64> &cardIds);

    // ---- commands ----
    void createNote(const QPointF &topLeft);
    void editNote(qint64 cardId);
    // A double tap on a card: a note is edited, a reference opened.
    void openCard(qint64 cardId);
    void deleteCard(qint64 cardId);
    // Asks first when one of the selected cards is not shown.
    void deleteSelectedCards();
    void toggleGroup(qint64 groupId);
    void editGroup(qint64 groupId);
    void deleteGroup(qint64 groupId);
    void connectCards(qint64 fromCardId, qint64 toCardId);
    void editConnection(qint64 connectionId);
    // A reference dropped at a canvas point: asks the owner to add its card.
    void dropReference(const IdeaMapReference &reference, const QPointF &canvasPoint);

    // ---- workspace commands (toolbar and inspector) ----
    // The viewport's centre on the canvas, kept where a new note fits.
    QPointF visibleCenter() const;
    // Asks for a title; a group centred on the visible centre becomes the
    // selected group.
    void createGroup();
    void createImageCard(const BookImageAsset &image);
    // The inspector's size steps and palette: changes the card in place
    // (no reload) and writes the given values.
    void updateCardPresentation(qint64 cardId, std::optional<double> width, std::optional<double> height,
                                std::optional<qint64> colorValue);
    // The group inspector's size steps and palette; reads the board back.
    void updateGroupPresentation(qint64 groupId, const IdeaMapGroupChanges &changes);
    // None removes the card's image.
    void setCardImage(qint64 cardId, std::optional<qint64> imageId);
    void arrangeSelection(IdeaMapLayoutAction action);
    void autoLayout();
    // Expands the collapsed groups that hide the card (no undo step).
    void expandGroupsContaining(qint64 cardId);
    // Selects only the card, shows every card and centres it at the current
    // zoom kept within the focus range. The search field is the caller's.
    void focusCard(qint64 cardId);
    // Adds a card for a project item, selected alone; answers its id.
    std::optional<qint64> addReferenceCard(const IdeaMapReference &reference, const QPointF &topLeft);

    // The map's keys, wherever the focus sits in its workspace: Ctrl or Cmd
    // with Z (with Shift: redo), Y, C, V or D, and Delete or Backspace.
    // Answers whether the key was one of them.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    // One undo or redo step of the document; only cards that exist after it
    // stay selected, and the connect mode's picks are forgotten.
    void undo();
    void redo();

signals:
    // The board's content, the selection or a mode changed: redraw.
    void changed();
    // The view transform changed.
    void viewChanged();
    // A message for the message bar.
    void messageRequested(const zembra::UiText &text);
    // Requests the map's owner carries out.
    void openReferenceRequested(const zembra::IdeaMapCard &card);
    void createChapterRequested(const zembra::IdeaMapCard &card);
    void referenceDropped(const zembra::IdeaMapReference &reference, const QPointF &topLeft);
    void copyRequested();
    void pasteRequested();
    void duplicateRequested();

private:
    friend class IdeaMapBoardGestures;

    ProjectIdeaMapRepository &m_database;
    IdeaMapPrompts &m_prompts;
    IdeaMapBoardDocument m_document;
    IdeaMapSelection m_selection;
    IdeaMapBoardGestures m_gestures{*this};
    IdeaMapViewState m_view;
    bool m_minimapVisible = true;
};

} // namespace zembra
