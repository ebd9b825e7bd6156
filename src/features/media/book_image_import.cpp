/*
 * Takes a picture from the author's disk to the image service in one synchronous pass: pick a
 * path, read its bytes under a size bound, ask for the details, hand both over. The reader reports
 * trouble by throwing, and the import turns a caught exception into a message and an empty result.
 * Cancelling ends just as empty, but silently.
 */
#include "features/media/book_image_import.h"

#include "data/util/errors.h"
#include "features/media/book_image_processor.h"
#include "features/media/book_image_service.h"
#include "features/media/media_prompts.h"
#include "l10n/app_localizations.h"
#include "platform/file_panels.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace zembra {

QByteArray readBookImageFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw StateError(QStringLiteral("The selected file could not be read."));
    if (info.size() > BookImageProcessor::kMaxFileBytes)
        throw FormatError(QStringLiteral("The selected image is too large."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("The selected file could not be read."));
    // Read no more than the bound even when the file grew since it was checked.
    QByteArray bytes = file.read(BookImageProcessor::kMaxFileBytes + 1);
    // A failed read can also give back an empty or short array, so the error state is what tells
    // it from a small file.
    if (file.error() != QFileDevice::NoError)
        throw StateError(QStringLiteral("The selected file could not be read."));
    // The one byte asked for beyond the bound shows up here: 104857600 bytes pass, 104857601 are
    // refused.
    if (bytes.size() > BookImageProcessor::kMaxFileBytes)
        throw FormatError(QStringLiteral("The selected image is too large."));
    return bytes;
}

std::optional<BookImageAsset> importBookImage(QWidget *parent, FilePanels &panels, MediaPrompts &prompts,
                                              ProjectImagesRepository &database,
                                              const MediaMessageCallback &showMessage)
{
    // The panel and the dialog run event loops of their own: the calling
    // screen may be gone when they return.
    const QPointer<QWidget> screen(parent);
    // A null parent counts as still there, since a null QPointer alone could not tell it from a
    // destroyed widget.
    const auto screenGone = [&] { return parent && !screen; };
    try {
        const std::optional<QString> path = panels.chooseFileToOpen(
            uiText(QStringLiteral("Add image")),
            {FileType{uiText(QStringLiteral("Images")),
                      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}}});
        if (!path || screenGone())
            return std::nullopt;
        // Reading before the dialog opens means an unreadable or oversized file fails before the
        // author has typed any details.
        const QByteArray bytes = readBookImageFile(*path);
        if (screenGone())
            return std::nullopt;
        const QString fileName = QFileInfo(*path).fileName();
        const std::optional<ImageDetailsDraft> draft = prompts.imageDetails(screen, fileName, std::nullopt);
        if (!draft || screenGone())
            return std::nullopt;
        // The file's own name decides the stored format, not the typed name.
        return BookImageService::importImage(
            fileName, BookImageMetadata{draft->name, draft->altText, draft->caption, draft->rights, draft->isCover},
            database, bytes);
    } catch (const std::exception &error) {
        if (!screenGone() && showMessage)
            showMessage(uiText(QStringLiteral("Could not add image: ")) + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

} // namespace zembra
