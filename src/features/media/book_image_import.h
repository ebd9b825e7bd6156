#pragma once

#include "data/records/image_records.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace zembra {

class FilePanels;
class MediaPrompts;
class ProjectImagesRepository;

// Shows one transient message in the workspace window's message bar.
using MediaMessageCallback = std::function<void(const QString &)>;

// The bytes of a picked picture file. A file larger than the processor
// accepts is refused before anything is read ("The selected image is too
// large.", FormatError); one that cannot be read raises StateError.
QByteArray readBookImageFile(const QString &path);

// Brings one picture into the project: the open panel, the details dialog,
// then BookImageService. Answers the stored image, or nothing when the author
// cancelled or the import failed; a failure is shown through showMessage
// ("Could not add image: " and the error) while the calling screen exists.
std::optional<BookImageAsset> importBookImage(QWidget *parent, FilePanels &panels, MediaPrompts &prompts,
                                              ProjectImagesRepository &database,
                                              const MediaMessageCallback &showMessage);

} // namespace zembra
