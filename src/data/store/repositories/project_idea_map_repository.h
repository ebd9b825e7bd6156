#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/image_records.h"

#include <QByteArray>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace zembra {

// Operations on idea map boards, cards, groups and connections.
// ProjectDatabase implements this interface; callers that need only this
// concern hold the project under this type.
class ProjectIdeaMapRepository
{
public:
    virtual ~ProjectIdeaMapRepository() = default;
    // --- operations ---
    virtual std::vector<IdeaMapBoard> listIdeaMapBoards() = 0;
    virtual IdeaMapBoard getOrCreateIdeaMapBoard() = 0;
    virtual IdeaMapBoard createIdeaMapBoard(const QString &title) = 0;
    virtual void updateIdeaMapBoard(qint64 id, const std::optional<QString> &title = std::nullopt,
                                    std::optional<bool> isDefault = std::nullopt) = 0;
    virtual void deleteIdeaMapBoard(qint64 id) = 0;

    virtual std::vector<IdeaMapCard> listIdeaMapCards(qint64 boardId) = 0;
    virtual qint64 createIdeaMapCard(qint64 boardId, IdeaMapCardKind kind, QAnyStringView title, QAnyStringView body,
                                     double x, double y, double width, double height,
                                     std::optional<qint64> referenceId = std::nullopt,
                                     std::optional<qint64> imageId = std::nullopt,
                                     qint64 colorValue = kDefaultIdeaMapCardColor) = 0;
    virtual void updateIdeaMapCard(qint64 id, const IdeaMapCardChanges &changes) = 0;
    virtual void setIdeaMapCardImage(qint64 cardId, std::optional<qint64> imageId = std::nullopt) = 0;
    virtual void convertIdeaMapCardToNode(qint64 cardId, qint64 nodeId) = 0;
    virtual void deleteIdeaMapCard(qint64 id) = 0;

    virtual std::vector<IdeaMapConnection> listIdeaMapConnections(qint64 boardId) = 0;
    virtual qint64 createIdeaMapConnection(qint64 boardId, qint64 fromCardId, qint64 toCardId, const QString &label,
                                           bool directed = true) = 0;
    virtual void updateIdeaMapConnection(qint64 id, bool directed, const QString &label) = 0;
    virtual void deleteIdeaMapConnection(qint64 id) = 0;

    virtual std::vector<IdeaMapGroup> listIdeaMapGroups(qint64 boardId) = 0;
    virtual qint64 createIdeaMapGroup(qint64 boardId, const QString &title, double x, double y,
                                      double width = kDefaultIdeaMapGroupWidth,
                                      double height = kDefaultIdeaMapGroupHeight,
                                      qint64 colorValue = kDefaultIdeaMapGroupColor) = 0;
    virtual void updateIdeaMapGroup(qint64 id, const IdeaMapGroupChanges &changes) = 0;
    virtual void deleteIdeaMapGroup(qint64 id) = 0;

    virtual void replaceIdeaMapState(qint64 boardId, const std::vector<IdeaMapCard> &cards,
                                     const std::vector<IdeaMapConnection> &connections,
                                     const std::vector<IdeaMapGroup> &groups) = 0;

    // The project images that cards show; the same operations as the
    // manuscript's images (one implementation serves both interfaces).
    virtual std::vector<BookImageAsset> listImages() = 0;
    // The thumbnails of the project images by image id: what the canvas
    // draws, without the pictures themselves (which may be many megabytes).
    virtual std::map<qint64, QByteArray> listImageThumbnails() = 0;
    virtual qint64 createImage(const QString &name, const QString &mimeType, const QByteArray &data,
                               const QByteArray &thumbnail, qint64 width, qint64 height,
                               const std::optional<QString> &altText, const std::optional<QString> &caption,
                               const std::optional<QString> &rights, bool isCover = false) = 0;

    // Runs steps, which call operations of this interface, in one transaction
    // (a savepoint when one is already running): either every write of the
    // steps stays, or, when they throw, none does and the error passes on.
    virtual void inIdeaMapTransaction(const std::function<void()> &steps) = 0;
};

} // namespace zembra
