#pragma once

#include "data/records/image_records.h"
#include "features/media/book_image_import.h"

#include <QHash>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;
class QStackedWidget;

namespace zembra {

class FilePanels;
class MediaPrompts;
class ProjectImagesRepository;

// "Cover and images": the main area of the media mode. Shows every image of
// the open project as a card and lets the author add images, edit their
// texts, choose or remove the cover, and delete images no version uses.
//
// The workspace window builds it while a project is open, with that
// project's images (its ProjectImagesRepository), the file panels, the prompts
// and its message callback; for another project it builds a new one.
class MediaLibraryWorkspace : public QWidget
{
    Q_OBJECT
public:
    static constexpr int outerMargin = 20;
    static constexpr int headerGap = 16;
    static constexpr int cardSpacing = 14;

    MediaLibraryWorkspace(ProjectImagesRepository &database, FilePanels &panels, MediaPrompts &prompts,
                          MediaMessageCallback showMessage, QWidget *parent = nullptr);

    // The images as shown, in the store's order (the cover first); none
    // before the first load succeeded.
    const std::optional<std::vector<BookImageAsset>> &images() const { return _images; }
    // How often the manuscript's versions refer to an image, as last loaded.
    qint64 usageCount(qint64 imageId) const { return _usageCounts.value(imageId, 0); }

private:
    void _load();
    void _add();
    void _edit(const BookImageAsset &image);
    void _toggleCover(const BookImageAsset &image);
    void _delete(const BookImageAsset &image);
    void _rebuild();
    void _report(const QString &action, const std::exception &error);

    ProjectImagesRepository &_database;
    FilePanels &_panels;
    MediaPrompts &_prompts;
    MediaMessageCallback _showMessage;

    std::optional<std::vector<BookImageAsset>> _images;
    QHash<qint64, qint64> _usageCounts;

    QStackedWidget *_pages = nullptr;
    QScrollArea *_scroll = nullptr;
};

} // namespace zembra
