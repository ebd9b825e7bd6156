/*
 * Shows a project's images as a grid of cards and runs the commands on them. _load fetches the
 * images and their usage counts, stores both, and _rebuild turns them into a page of the stack. A
 * command that succeeds ends in another _load, so the cards are made from what the store returns
 * rather than patched in place. A failed read or write goes to _report and leaves the current
 * cards standing.
 */
#include "features/media/media_library_workspace.h"

#include "data/store/repositories/project_images_repository.h"
#include "features/media/media_asset_card.h"
#include "features/media/media_card_values.h"
#include "features/media/media_empty_state.h"
#include "features/media/media_prompts.h"
#include "features/media/thumbnail_grid_layout.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "l10n/user_action.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>

namespace zembra {

namespace {

// Nothing is shown until the images have been read once.
enum Page { unreadPage, emptyPage, gridPage };

} // namespace

MediaLibraryWorkspace::MediaLibraryWorkspace(ProjectImagesRepository &database, FilePanels &panels,
                                             MediaPrompts &prompts, MediaMessageCallback showMessage,
                                             QWidget *parent)
    : QWidget(parent), _database(database), _panels(panels), _prompts(prompts), _showMessage(std::move(showMessage))
{
    setObjectName(QStringLiteral("mediaLibraryWorkspace"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(outerMargin, outerMargin, outerMargin, outerMargin);
    layout->setSpacing(headerGap);

    auto *header = new QHBoxLayout;
    auto *title = new LocalizedText(QStringLiteral("Cover and images"));
    title->setObjectName(QStringLiteral("mediaLibraryTitle"));
    applyTextStyle(title, AppTextStyle::titleLarge);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto *add = new LocalizedButton(QStringLiteral("Add image"), ButtonKind::filled);
    add->setObjectName(QStringLiteral("mediaAddImage"));
    add->setIconName(QStringLiteral("add_photo_alternate"));
    connect(add, &QPushButton::clicked, this, &MediaLibraryWorkspace::_add);
    header->addWidget(add);
    layout->addLayout(header);

    // The pages are added in the order of the Page enum, whose values serve as stack indexes; a
    // page inserted here needs its enum value at the same place.
    _pages = new QStackedWidget;
    _pages->addWidget(new QWidget);
    _pages->addWidget(new MediaEmptyState);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("mediaLibraryScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The grid takes the width of the viewport, so its layout picks the columns anew on a resize
    // and no horizontal bar is needed.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pages->addWidget(_scroll);
    layout->addWidget(_pages, 1);

    // _rebuild uses _pages and _scroll, so the first load waits until both exist.
    _load();
}

// Reads into locals and moves them into the members only after the last count has succeeded. An
// exception halfway, say at the third of five images, leaves _images and _usageCounts as a
// matching pair; if the first load fails, _images stays unset.
void MediaLibraryWorkspace::_load()
{
    try {
        std::vector<BookImageAsset> images = _database.listImages();
        QHash<qint64, qint64> counts;
        for (const BookImageAsset &image : images)
            counts.insert(image.id, _database.countImageUsages(image.id));
        // The list and its counts are shown together.
        _images = std::move(images);
        _usageCounts = std::move(counts);
    } catch (const std::exception &error) {
        // What was shown stays.
        _report(QStringLiteral("Could not load images"), error);
        return;
    }
    _rebuild();
}

// An unset _images means never read and gives the blank page, an empty list gives the invitation,
// and a filled one gets a wholly new grid.
void MediaLibraryWorkspace::_rebuild()
{
    if (!_images || _images->empty()) {
        _pages->setCurrentIndex(_images ? emptyPage : unreadPage);
        // The old cards go with their grid once the click that led here is over.
        if (QWidget *old = _scroll->takeWidget())
            deleteAfterUserActions(old);
        return;
    }
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("mediaLibraryGrid"));
    auto *cards = new ThumbnailGridLayout(MediaAssetCard::maxWidth, MediaAssetCard::fixedHeight, cardSpacing, grid);
    for (const BookImageAsset &image : *_images) {
        auto *card = new MediaAssetCard(image, usageCount(image.id));
        // Each command works on the image as it was loaded for this card.
        connect(card, &MediaAssetCard::editRequested, this, [this, image] { _edit(image); });
        connect(card, &MediaAssetCard::coverToggleRequested, this, [this, image] { _toggleCover(image); });
        connect(card, &MediaAssetCard::deleteRequested, this, [this, image] { _delete(image); });
        cards->addWidget(card);
    }
    // QScrollArea deletes its current widget when setWidget replaces it. The call may come from a
    // card in that grid, whose connection also holds the image the command is working on, so the
    // grid is taken out first and deleted later.
    if (QWidget *old = _scroll->takeWidget())
        deleteAfterUserActions(old);
    _scroll->setWidget(grid);
    _pages->setCurrentIndex(gridPage);
}

void MediaLibraryWorkspace::_add()
{
    // The import can run dialogs, during which this widget may be destroyed; the guard is made
    // before them and tested before _load touches the members.
    const AwaitGuard self(this);
    const std::optional<BookImageAsset> image = importBookImage(this, _panels, _prompts, _database, _showMessage);
    if (image && self)
        _load();
}

void MediaLibraryWorkspace::_edit(const BookImageAsset &image)
{
    const AwaitGuard self(this);
    const std::optional<ImageDetailsDraft> draft = _prompts.imageDetails(this, image.name, image);
    // self is tested before image is read again, since that reference points into the card's
    // connection and goes with the screen.
    if (!draft || !self)
        return;
    try {
        _database.updateImageMetadata(image.id, draft->name, draft->altText, draft->caption, draft->rights);
        // Written only on a change: passing no id clears the cover, so saving an unticked image
        // that was not the cover would otherwise take the cover from another one.
        if (draft->isCover != image.isCover)
            _database.setCoverImage(draft->isCover ? std::optional<qint64>(image.id) : std::nullopt);
    } catch (const std::exception &error) {
        _report(QStringLiteral("Could not update image"), error);
        return;
    }
    _load();
}

void MediaLibraryWorkspace::_toggleCover(const BookImageAsset &image)
{
    try {
        _database.setCoverImage(image.isCover ? std::nullopt : std::optional<qint64>(image.id));
    } catch (const std::exception &error) {
        _report(QStringLiteral("Could not change the cover"), error);
        return;
    }
    _load();
}

void MediaLibraryWorkspace::_delete(const BookImageAsset &image)
{
    // An image in use ends here with a message, before the question is asked. The count is from
    // the last load.
    const qint64 uses = usageCount(image.id);
    if (uses > 0) {
        if (_showMessage)
            _showMessage(MediaCardValues::usedMessage(uses));
        return;
    }
    const AwaitGuard self(this);
    const bool confirmed = _prompts.confirm(
        this, MediaConfirmation{QString::fromUtf8(uiKey("Delete image?")), MediaCardValues::deletionMessage(image.name),
                                QString::fromUtf8(uiKey("Delete")), QStringLiteral("delete")});
    if (!confirmed || !self)
        return;
    try {
        // The store counts again and refuses an image that became used.
        _database.deleteImage(image.id);
    } catch (const std::exception &error) {
        _report(QStringLiteral("Could not delete image"), error);
        return;
    }
    _load();
}

void MediaLibraryWorkspace::_report(const QString &action, const std::exception &error)
{
    if (_showMessage)
        _showMessage(action + QStringLiteral(": ") + QString::fromUtf8(error.what()));
}

} // namespace zembra
