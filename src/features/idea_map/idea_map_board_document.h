#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/image_records.h"
#include "features/idea_map/idea_map_reference.h"
#include "features/idea_map/idea_map_scene.h"
#include "features/idea_map/idea_map_undo_history.h"
#include "l10n/ui_text.h"

#include <QObject>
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
// Every change of the content goes through write(): it keeps the content as
// it was before, runs the store's writes in one transaction and, when they
// stay, records that content as one undo step. A gesture first changes the
// lists in place (adjust), so the canvas follows the pointer; the content
// before its first adjustment is the step its closing write records. A write
// the store refuses reads the board back and says so; it records no step.
class IdeaMapBoardDocument : public QObject
{
    Q_OBJECT
public:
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

    // Changes the lists in place without writing, as a gesture goes on; the
    // next write stores the outcome and records the content before the first
    // adjustment as its undo step.
    void adjust(const std::function<void(IdeaMapSnapshot &)> &change);
    // Runs the store's writes in one transaction and records one undo step.
    // On failure reads the board back and reports the error. Answers whether
    // the writes stayed.
    bool write(const std::function<void()> &steps);
    // Writes that do not change the board as the author made it (groups a
    // focus request expands): no undo step, failures as write.
    bool writeUnrecorded(const std::function<void()> &steps);
    // Records a change another connection already wrote (a background import),
    // given the content before it; the board is read back by the caller.
    void recordWrittenElsewhere(IdeaMapSnapshot before);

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

private:
    bool store(const std::function<void()> &steps);
    std::optional<IdeaMapSnapshot> restored(bool undoing);
    // The lists changed: derive the scene again and redraw.
    void contentChanged();

    ProjectIdeaMapRepository &m_database;
    std::optional<qint64> m_boardId;
    IdeaMapSnapshot m_content;
    // The content before an open gesture's first adjustment.
    std::optional<IdeaMapSnapshot> m_before;
    IdeaMapReferences m_references;
    std::unordered_map<qint64, QByteArray> m_thumbnails;
    IdeaMapFilter m_filter = IdeaMapFilter::all;
    QString m_searchQuery;
    IdeaMapScene m_scene;
    IdeaMapUndoHistory m_history;
};

} // namespace zembra
