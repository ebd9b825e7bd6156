#pragma once

#include "data/records/image_records.h"
#include "features/media/book_image_import.h"

#include <QDialog>
#include <optional>

class QScrollArea;
class QStackedWidget;

namespace zembra {

class FilePanels;
class MediaPrompts;
class ProjectImagesRepository;

// "Insert image": a grid of the project's images; clicking one closes the
// dialog with it, and "Add image" imports a new picture and closes with it at
// once. It neither edits nor deletes images.
class ImagePickerDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 760;
    static constexpr int contentHeight = 520;
    static constexpr int tileSpacing = 12;

    ImagePickerDialog(ProjectImagesRepository &database, FilePanels &panels, MediaPrompts &prompts,
                      MediaMessageCallback showMessage, QWidget *parent = nullptr);

    // The image the dialog closed with; nothing when cancelled.
    const std::optional<BookImageAsset> &chosen() const { return _chosen; }
    // The images shown, in the store's order; none when they could not be read.
    const std::optional<std::vector<BookImageAsset>> &images() const { return _images; }

private:
    void _load();
    void _choose(const BookImageAsset &image);
    void _add();

    ProjectImagesRepository &_database;
    FilePanels &_panels;
    MediaPrompts &_prompts;
    MediaMessageCallback _showMessage;
    std::optional<std::vector<BookImageAsset>> _images;
    std::optional<BookImageAsset> _chosen;
    QStackedWidget *_pages = nullptr;
    QScrollArea *_scroll = nullptr;
};

// Shows the picker modally over the calling screen and answers the chosen or
// newly added image, or nothing when the author cancelled.
std::optional<BookImageAsset> showBookImagePicker(QWidget *parent, ProjectImagesRepository &database,
                                                  FilePanels &panels, MediaPrompts &prompts,
                                                  const MediaMessageCallback &showMessage);

} // namespace zembra
