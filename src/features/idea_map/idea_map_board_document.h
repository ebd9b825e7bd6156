#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/image_records.h"
#include "features/idea_map/idea_map_reference.h"
#include "features/idea_map/idea_map_scene.h"
#include "features/idea_map/idea_map_undo_history.h"
#include "l10n/ui_text.h"
#include "ui_kit/display_timer.h"

#include <QObject>
#include <QSizeF>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zembra {

class ProjectIdeaMapRepository;

// One board's content as the canvas shows it (cards, connections, groups,
// and the scene derived from them with the filter, the search and what
// reference cards show) together with its writes to the store and their undo.
//
// Every change of the content goes through write(), which records the
// content before it as one undo step and then runs the store's writes in one
// transaction. A gesture opens its change when it starts and changes the
// lists in place as it goes (adjust), so the canvas follows the pointer; its
// closing write belongs to the step recorded at the start. A write the store
// refuses reads the board back and says so; its step stays, as the content
// before it is what the store still holds.
//
// A write that meets another program reading the book is held back, as the
// editor's save is: the board keeps showing the change, every later write
// writes it first, and it is tried again after kHeldBackRetryDelay until it
// goes through. The user hears of it only once that has lasted
// kHeldBackNoticeTries tries.
class IdeaMapBoardDocument : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHeldBackRetryDelay{250};
    static constexpr int kHeldBackNoticeTries = 20;

    explicit IdeaMapBoardDocument(ProjectIdeaMapRepository &database, QObject *parent = nullptr);

    // Shows a board's content read elsewhere and empties the undo history.
    void show(qint64 boardId, IdeaMapSnapshot content);
    // Reads the current board's lists again; answers false (and keeps what
    // was shown) when the store fails. An open gesture is dropped.
    bool reload();
    std::optional<qint64> boardId() const { return m_boardId; }
    const std::vector<IdeaMapCard> &cards() const { return m_content.cards; }
    const std::vector<IdeaMapConnection> &connections() const { return m_content.connections; }
    const std::vector<IdeaMapGroup> &groups() const { return m_content.groups; }
    const IdeaMapSnapshot &content() const { return m_content; }
    const IdeaMapScene &scene() const { return m_scene; }
    QSizeF canvasSize() const { return m_scene.canvasSize(); }
    const IdeaMapCard *card(qint64 id) const;
    const IdeaMapGroup *group(qint64 id) const;
    // Whether any of the cards is a note (what structure items are made of).
    bool anyNoteCard(const std::vector<qint64> &cardIds) const;
    // Where a new card of the size asked for at topLeft goes: there, or the
    // nearest place beside it where it covers no card and no card covers it.
    QPointF freePlace(const QPointF &topLeft, const QSizeF &size) const;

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
    // Lets every card through again (no filter, no search) with one rebuild.
    void clearFilterAndSearch();

    // Changes the lists in place without writing, as a gesture goes on
    // (opening the gesture's step when none is open).
    void adjust(const std::function<void(IdeaMapSnapshot &)> &change);
    // Runs the store's writes in one transaction, as one undo step (that of
    // the open gesture, if any, which it closes). On failure reads the board
    // back and reports the error. Answers whether the writes stayed.
    bool write(const std::function<void()> &steps);
    // The same for writes that change the book besides the board (cards made
    // into sections): never held back, they fail when a reader refuses them.
    bool writeWithBook(const std::function<void()> &steps);
    // Writes that do not change the board as the author made it (groups a
    // focus request expands): no undo step, failures as write.
    bool writeUnrecorded(const std::function<void()> &steps);
    // Before a change another connection writes (an import, which reports
    // its own failure): records the content now as its undo step. The caller
    // reads the board back once it is written.
    void beginWriteElsewhere();

    // A change another program reading the book kept from the file, shown
    // and waiting to be written.
    bool hasHeldBackChange() const { return !m_heldBack.empty(); }
    // Tries the held-back change again now (its timer does, too). A failure
    // other than the reader's drops it, reads the board back and says so.
    void retryHeldBack();
    // Writes the held-back change before the program ends or another book
    // opens; throws while it still cannot be written.
    void flushHeldBack();
    // The text the window shows once a hold-back lasts.
    static UiText heldBackText();

    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    // One step back or forward, written to the store and shown. Answers the
    // restored content, or none when there was no step or the store refused
    // it (then the board is read back and the error reported).
    std::optional<IdeaMapSnapshot> undo();
    std::optional<IdeaMapSnapshot> redo();

signals:
    // The content or what derives from it changed: redraw.
    void changed();
    // A message for the message bar.
    void messageRequested(const zembra::UiText &text);
    // A held-back change has waited long enough to be told (true), or the
    // wait told of is over (false): a message that stays until then.
    void heldBackNoticeChanged(bool shown);

private:
    friend class IdeaMapBoardGestures;

    // A gesture starts: records the content now as the undo step of the
    // change it makes; its adjustments and closing write add no other.
    void beginGesture();
    // holdsBack: a write of the board alone, which is held back when a
    // reader refuses it; a write that also changes the book fails instead.
    bool store(const std::function<void()> &steps, bool holdsBack = true);
    // Writes the held-back changes inside the running transaction.
    void writeHeldBack();
    void holdBack(qint64 boardId, IdeaMapSnapshot meant);
    // The board as the store holds it now (inside a transaction: with its
    // writes so far).
    IdeaMapSnapshot readStored(qint64 boardId) const;
    // The held-back change is in the file, or gone: the wait ends.
    void endHoldBack();
    std::optional<IdeaMapSnapshot> restored(bool undoing);
    // The lists changed: derive the scene again and redraw.
    void contentChanged();

    ProjectIdeaMapRepository &m_database;
    std::optional<qint64> m_boardId;
    IdeaMapSnapshot m_content;
    // A gesture's step is recorded and its closing write still to come.
    bool m_gestureOpen = false;
    IdeaMapReferences m_references;
    std::unordered_map<qint64, QByteArray> m_thumbnails;
    IdeaMapFilter m_filter = IdeaMapFilter::all;
    QString m_searchQuery;
    IdeaMapScene m_scene;
    IdeaMapUndoHistory m_history;
    // The held-back changes: each board as the user made it, by board.
    std::map<qint64, IdeaMapSnapshot> m_heldBack;
    int m_heldBackTries = 0;
    bool m_heldBackTold = false;
    // A held-back change's retry: held while the screens are pictured.
    DisplayTimer m_retry;
};

} // namespace zembra
