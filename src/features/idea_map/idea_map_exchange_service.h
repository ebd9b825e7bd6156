#pragma once

#include "data/records/idea_map_records.h"
#include "data/records/image_records.h"
#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "data/store/repositories/project_idea_map_repository.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace zembra {

class WorkProgress;

namespace idea_map_transfer {
struct Document;
}

// An idea map file read, checked and made ready to import: parsed, every
// picture decoded once and given a thumbnail of the media library's size.
// Made off the interface thread; the import itself then only writes.
using IdeaMapPreparedFile = std::shared_ptr<const idea_map_transfer::Document>;

enum class IdeaMapImportMode { newBoard, merge, replace };

// What the import dialog shows before anything is written.
struct IdeaMapImportAnalysis
{
    QString title;
    qint64 cards = 0;
    qint64 groups = 0;
    // Connections the import will create: both ends are cards of the file,
    // the ends differ, and no earlier record has the same ends, direction and
    // label.
    qint64 connections = 0;
    qint64 images = 0;
    // Cards of kind bookNode or planningItem whose reference does or does not
    // resolve in this project.
    qint64 resolved = 0;
    qint64 unresolved = 0;

    bool operator==(const IdeaMapImportAnalysis &) const = default;
};

struct IdeaMapImportResult
{
    qint64 boardId = 0;
    qint64 importedCards = 0;
    qint64 importedGroups = 0;

    bool operator==(const IdeaMapImportResult &) const = default;
};

// The idea map exchange file ("zembra-idea-map-v3", JSON): one board with its
// cards, groups, connections and the images its cards show. Writes the file,
// reads and checks it, summarises it and imports it into a project. Holds no
// state; every failure is an error with a fixed English message (FormatError
// for the file, the store's own errors for the writes).
//
// Everything read from a file is bounded: the file's size, the number of
// records, the nesting depth, ids (exact 64-bit integers), colours (32 bits),
// positions and sizes (finite, within +-1,000,000), strict Base64, and
// pictures judged from their headers by the image import's limits
// (BookImageProcessor). The pictures are decoded while the file is prepared,
// at most kMaxDecodedPixels of them in all.
//
// The writer keeps to the reader's bound: a board whose file would be larger
// than the reader takes is refused on export rather than written.
//
// Imported cards and groups are brought onto the canvas: content left of or
// above it moves right and down as a whole, a position past
// kMaxImportedPosition stops there, and sizes keep to what the canvas lets
// a card or group be resized to.
class IdeaMapExchangeService
{
public:
    // Room for about 180 MiB of pictures (Base64 makes 4 bytes of 3).
    static constexpr qsizetype kMaxFileBytes = 256 * 1024 * 1024;
    static constexpr qsizetype kMaxCards = 10000;
    static constexpr qsizetype kMaxGroups = 10000;
    static constexpr qsizetype kMaxConnections = 100000;
    static constexpr qsizetype kMaxImages = 10000;
    static constexpr int kMaxNesting = 64;
    static constexpr qint64 kMaxDecodedPixels = 256'000'000;
    static constexpr double kMaxCoordinate = 1000000;
    // Added to x and y of every card and group merged into a board.
    static constexpr double kMergeOffset = 64;
    // The farthest right or down an imported card or group is placed.
    static constexpr double kMaxImportedPosition = 20000;

    // A service whose reader and writer keep to a smaller bound of file size.
    explicit IdeaMapExchangeService(qsizetype maxFileBytes = kMaxFileBytes) : m_maxFileBytes(maxFileBytes) {}
    qsizetype maxFileBytes() const { return m_maxFileBytes; }

    // The file's UTF-8 bytes. The image map holds the project's images by id;
    // nodes (trashed ones included) and planning items serve only the
    // reference titles. Throws FormatError when the file would be larger
    // than the reader takes.
    QByteArray exportJson(const IdeaMapBoard &board, const std::vector<IdeaMapCard> &cards,
                          const std::vector<IdeaMapConnection> &connections, const std::vector<IdeaMapGroup> &groups,
                          const std::map<qint64, BookImageAsset> &images, const std::vector<BookNode> &nodes,
                          const std::vector<PlanningItem> &planningItems) const;

    // Parses and checks the file and decodes its pictures, making the
    // thumbnails that are missing or larger than the media library's. Touches
    // no project; runs on any thread and tells its progress. Bytes handed
    // over (moved in) are let go once parsed.
    IdeaMapPreparedFile prepare(QByteArray bytes, const WorkProgress &progress) const;

    // Parses the file and resolves its references without writing anything.
    IdeaMapImportAnalysis analyze(const QByteArray &bytes, const std::vector<BookNode> &nodes,
                                  const std::vector<PlanningItem> &planningItems) const;
    IdeaMapImportAnalysis analyze(const IdeaMapPreparedFile &file, const std::vector<BookNode> &nodes,
                                  const std::vector<PlanningItem> &planningItems) const;

    // Imports the file as a new board, or merged into or replacing the board
    // boardId. All writes run in one transaction of the project: on any
    // failure the boards, cards, groups, connections and images are exactly
    // as before, and the error passes on.
    IdeaMapImportResult importJson(const QByteArray &bytes, IdeaMapImportMode mode, const std::vector<BookNode> &nodes,
                                   const std::vector<PlanningItem> &planningItems,
                                   ProjectIdeaMapRepository &database, qint64 boardId) const;
    // The same for a prepared file: only writes, no picture is decoded.
    IdeaMapImportResult importPrepared(const IdeaMapPreparedFile &file, IdeaMapImportMode mode,
                                       const std::vector<BookNode> &nodes,
                                       const std::vector<PlanningItem> &planningItems,
                                       ProjectIdeaMapRepository &database, qint64 boardId) const;

private:
    qsizetype m_maxFileBytes;
};

} // namespace zembra
