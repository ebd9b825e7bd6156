#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/image_records.h"
#include "features/idea_map/idea_map_arrange.h"
#include "features/idea_map/idea_map_canvas_geometry.h"
#include "features/idea_map/idea_map_card_rules.h"
#include "features/idea_map/idea_map_reference.h"
#include "features/idea_map/idea_map_scene.h"
#include "features/idea_map/idea_map_undo_history.h"
#include "l10n/ui_text.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zembra {

class IdeaMapPrompts;
class ProjectIdeaMapRepository;

// One board as the canvas shows and edits it: the board's cards, groups and
// connections, the selection and the select and connect modes, the view
// transform, the undo history, and everything a gesture on the canvas does.
// A gesture changes the lists at once, so the canvas follows the pointer;
// its end writes what must last through the repository, in one transaction.
// When the store refuses a write, the board is read back and a message says
// so. No widget: the canvas and the workspace call in and redraw on changed().
class IdeaMapBoardController : public QObject
{
    Q_OBJECT
public:
    // Sizes a card and a group may be resized to by their handles.
    static constexpr double kCardMinWidth = 148;
    static constexpr double kCardMaxWidth = 560;
    static constexpr double kCardMinHeight = 88;
    static constexpr double kCardMaxHeight = 420;
    static constexpr double kGroupMinWidth = 280;
    static constexpr double kGroupMaxWidth = 1400;
    static constexpr double kGroupMinHeight = 160;
    static constexpr double kGroupMaxHeight = 1000;
    // A new note.
    static constexpr double kNoteWidth = 232;
    static constexpr double kNoteHeight = 132;
    static constexpr qint64 kNoteColor = 0xFFFFF2B8;
    // Drags divide the pointer's movement by the scale, never by less than this.
    static constexpr double kMinDragScale = 0.01;
    // A dropped reference's card lies with the pointer at the middle of its
    // width and this far below its top edge.
    static constexpr QPointF kDropOffset{116, 28};

    IdeaMapBoardController(ProjectIdeaMapRepository &database, IdeaMapPrompts &prompts, QObject *parent = nullptr);

    // ---- content ----
    // Shows a board from the store: empties the selection, the modes' picks
    // and the undo history. Throws what the store throws.
    void load(qint64 boardId);
    // Shows a board's content read elsewhere, as load does.
    void show(qint64 boardId, IdeaMapSnapshot content);
    // Reads the current board's lists again; answers false (and keeps what
    // was shown) when the store fails.
    bool reloadMap();
    std::optional<qint64> boardId() const { return m_boardId; }
    const std::vector<IdeaMapCard> &cards() const { return m_cards; }
    const std::vector<IdeaMapConnection> &connections() const { return m_connections; }
    const std::vector<IdeaMapGroup> &groups() const { return m_groups; }
    const IdeaMapScene &scene() const { return m_scene; }
    QSizeF canvasSize() const { return m_scene.canvasSize(); }
    const IdeaMapCard *card(qint64 id) const;
    const IdeaMapGroup *group(qint64 id) const;

    // What reference cards show of their items.
    void setReferences(IdeaMapReferences references);
    const IdeaMapReferences &references() const { return m_references; }
    // The project's images; only their thumbnails are kept.
    void setImages(const std::vector<BookImageAsset> &images);
    // The same from the thumbnails alone, by image id.
    void setThumbnails(const std::map<qint64, QByteArray> &thumbnails);
    const QByteArray *thumbnail(qint64 imageId) const;
    void setFilter(IdeaMapFilter filter);
    IdeaMapFilter filter() const { return m_filter; }
    void setSearchQuery(const QString &trimmedQuery);
    const QString &searchQuery() const { return m_searchQuery; }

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
    const std::vector<qint64> &selectedCardIds() const { return m_selectedCardIds; }
    bool isSelected(qint64 cardId) const;
    std::optional<qint64> selectedGroupId() const { return m_selectedGroupId; }
    bool selectMode() const { return m_selectMode; }
    void setSelectMode(bool on);
    bool connectMode() const { return m_connectMode; }
    void setConnectMode(bool on);
    std::optional<qint64> connectSourceCardId() const { return m_connectSourceCardId; }
    std::optional<qint64> connectDragCardId() const { return m_connectDragCardId; }
    std::optional<QPointF> connectDragPoint() const { return m_connectDragPoint; }
    std::optional<QRectF> selectionRect() const { return m_selectionRect; }
    std::optional<qint64> activeCardId() const { return m_activeCardId; }
    std::optional<qint64> draggedGroupId() const { return m_draggedGroupId; }

    // ---- gestures; deltas in viewport pixels, points in canvas pixels ----
    // A tap on a card: with additive set, toggles it in the selection;
    // without, selects it alone; in connect mode, picks it for a connection.
    void selectCard(qint64 cardId, bool additive);
    void selectGroup(qint64 groupId);
    // A tap on the empty canvas (ignored in connect mode).
    void tapBackground();

    void startCardDrag(qint64 cardId);
    void dragCard(const QPointF &delta);
    void endCardDrag();
    void startCardResize(qint64 cardId);
    void resizeCard(const QPointF &delta);
    void endCardResize();
    void startGroupDrag(qint64 groupId);
    void dragGroup(const QPointF &delta);
    void endGroupDrag();
    void startGroupResize(qint64 groupId);
    void resizeGroup(const QPointF &delta);
    void endGroupResize();

    void startSelection(const QPointF &point);
    void updateSelection(const QPointF &point);
    void finishSelection(bool additive);

    // The topmost card under the point, hidden ones included.
    std::optional<qint64> cardAt(const QPointF &point, std::optional<qint64> skip = std::nullopt) const;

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
    // Steps of the inspector's size controls; a step adds, then clamps.
    static constexpr double kCardSizeStep = 16;
    static constexpr double kGroupSizeStep = 32;
    // A new image card.
    static constexpr double kImageCardWidth = 260;
    static constexpr double kImageCardHeight = 220;
    static constexpr qint64 kImageCardColor = 0xFFF1F1F1;
    // The visible centre keeps a new note this far from the canvas's left
    // and top edges, and its right and bottom edges this far from the canvas's.
    static constexpr double kCentreMargin = 80;
    static constexpr double kCentreEndMargin = 40;
    // Focusing a card keeps the zoom within this range.
    static constexpr double kFocusMinScale = 0.6;
    static constexpr double kFocusMaxScale = 1.4;

    // A new card placed where one already stands moves on by this much, right
    // and down, until no card's top-left corner lies within a step of its own.
    static constexpr double kStackStep = 24;

    // Where a new card asked for at topLeft goes: there, or moved on by steps
    // past the cards that already stand there, so none hides another.
    QPointF freePlace(const QPointF &topLeft) const;
    // Whether any of the cards is a note (what structure items are made of).
    bool anyNoteCard(const std::vector<qint64> &cardIds) const;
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

    // ---- what the exchange and structure commands build on ----
    // Records the board as it is now as one undo step.
    void rememberState();
    // Runs writes in one transaction; on failure reads the board back and
    // reports the error. Answers whether the writes stayed.
    bool write(const std::function<void()> &steps);
    // Makes these cards (those on the board) the selection.
    void selectCards(const std::vector<qint64> &cardIds);

    // The map's keys, wherever the focus sits in its workspace: Ctrl or Cmd
    // with Z (with Shift: redo), Y, C, V or D, and Delete or Backspace.
    // Answers whether the key was one of them.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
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
    IdeaMapSnapshot snapshot() const;
    // The lists changed: derive the scene again and redraw.
    void contentChanged();
    void applySnapshot(const IdeaMapSnapshot &restored);
    double dragScale() const;
    void selectOnly(qint64 cardId);
    void selectConnectionCard(qint64 cardId);
    void forgetConnectPicks();

    ProjectIdeaMapRepository &m_database;
    IdeaMapPrompts &m_prompts;
    std::optional<qint64> m_boardId;
    std::vector<IdeaMapCard> m_cards;
    std::vector<IdeaMapConnection> m_connections;
    std::vector<IdeaMapGroup> m_groups;
    IdeaMapReferences m_references;
    std::unordered_map<qint64, QByteArray> m_thumbnails;
    IdeaMapFilter m_filter = IdeaMapFilter::all;
    QString m_searchQuery;
    IdeaMapScene m_scene;
    IdeaMapViewState m_view;
    bool m_minimapVisible = true;
    IdeaMapUndoHistory m_history;

    std::vector<qint64> m_selectedCardIds;
    std::optional<qint64> m_selectedGroupId;
    bool m_selectMode = false;
    bool m_connectMode = false;
    std::optional<qint64> m_connectSourceCardId;
    std::optional<qint64> m_connectDragCardId;
    std::optional<QPointF> m_connectDragPoint;
    std::optional<QPointF> m_selectionStart;
    std::optional<QRectF> m_selectionRect;
    std::optional<qint64> m_activeCardId;
    std::vector<qint64> m_draggedCardIds;
    std::optional<qint64> m_draggedGroupId;
    std::optional<qint64> m_resizedGroupId;
    std::vector<qint64> m_draggedGroupCardIds;
};

} // namespace zembra
