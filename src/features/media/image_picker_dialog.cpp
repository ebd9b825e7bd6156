/*
 * Lets the user pick a stored image or import a new one, and hands back its whole record. The
 * constructor builds three stacked pages and then reads the image list once; the outcome of that
 * read decides which page shows. A click on a tile and a finished import meet in _choose, which
 * records the image and closes the dialog as accepted.
 */
#include "features/media/image_picker_dialog.h"

#include "data/store/repositories/project_images_repository.h"
#include "features/media/image_picker_tile.h"
#include "features/media/thumbnail_grid_layout.h"
#include "jobs/await_guard.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>

namespace zembra {

namespace {

constexpr int dialogPadding = 24;

// The values are indexes into the stacked widget, so their order must match the order in which the
// constructor adds the pages.
enum Page { unreadPage, emptyPage, gridPage };

} // namespace

ImagePickerDialog::ImagePickerDialog(ProjectImagesRepository &database, FilePanels &panels, MediaPrompts &prompts,
                                     MediaMessageCallback showMessage, QWidget *parent)
    : QDialog(parent), _database(database), _panels(panels), _prompts(prompts), _showMessage(std::move(showMessage))
{
    setObjectName(QStringLiteral("imagePickerDialog"));
    setWindowTitle(uiText(QStringLiteral("Insert image")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, dialogPadding);
    layout->setSpacing(16);

    auto *title = new LocalizedText(QStringLiteral("Insert image"));
    title->setObjectName(QStringLiteral("imagePickerTitle"));
    applyTextStyle(title, AppTextStyle::headlineSmall);
    layout->addWidget(title);

    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("imagePickerContent"));
    // One fixed size for all three pages keeps the dialog from changing size with the outcome of
    // the read.
    _pages->setFixedSize(contentWidth, contentHeight);
    // The page for a failed read stays blank; the reason goes out through the message callback.
    _pages->addWidget(new QWidget);
    auto *empty = new LocalizedText(QStringLiteral("No images in this book"));
    empty->setObjectName(QStringLiteral("imagePickerEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    applyTextStyle(empty, AppTextStyle::bodyLarge);
    setThemeForeground(empty, ColorRole::onSurfaceVariant);
    _pages->addWidget(empty);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("imagePickerScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pages->addWidget(_scroll);
    layout->addWidget(_pages);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(QStringLiteral("imagePickerCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *add = new LocalizedButton(QStringLiteral("Add image"), ButtonKind::filled);
    add->setObjectName(QStringLiteral("imagePickerAdd"));
    add->setIconName(QStringLiteral("add_photo_alternate"));
    // Neither button is auto-default, so Enter does not start an import or cancel by accident.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &ImagePickerDialog::_add);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);

    // Comes last, because it fills the scroll area and switches the pages created above.
    _load();
}

void ImagePickerDialog::_load()
{
    try {
        // When this throws, the assignment does not happen and _images stays without a value. A
        // project with no images gives an empty list instead, which leads to the other page.
        _images = _database.listImages();
    } catch (const std::exception &error) {
        if (_showMessage)
            _showMessage(uiText(QStringLiteral("Could not load images: ")) + QString::fromUtf8(error.what()));
        _pages->setCurrentIndex(unreadPage);
        return;
    }
    if (_images->empty()) {
        _pages->setCurrentIndex(emptyPage);
        return;
    }
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("imagePickerGrid"));
    auto *tiles = new ThumbnailGridLayout(ImagePickerTile::maxWidth, ImagePickerTile::fixedHeight, tileSpacing, grid);
    for (const BookImageAsset &image : *_images) {
        auto *tile = new ImagePickerTile(image);
        // The lambda holds its own copy of the image, so a later click does not depend on the
        // loop's reference.
        connect(tile, &QAbstractButton::clicked, this, [this, image] { _choose(image); });
        tiles->addWidget(tile);
    }
    _scroll->setWidget(grid);
    _pages->setCurrentIndex(gridPage);
}

// The choice is stored before accept(), since accepting ends exec() and the caller then asks for
// it.
void ImagePickerDialog::_choose(const BookImageAsset &image)
{
    _chosen = image;
    accept();
}

void ImagePickerDialog::_add()
{
    // Taken before the import, which is handed the file panels and prompts, and tested after it,
    // so that _choose runs only while the guard still holds for this dialog.
    const AwaitGuard self(this);
    const std::optional<BookImageAsset> image = importBookImage(this, _panels, _prompts, _database, _showMessage);
    // A new picture is returned at once; it never needs to appear in the grid.
    if (image && self)
        _choose(*image);
}

std::optional<BookImageAsset> showBookImagePicker(QWidget *parent, ProjectImagesRepository &database,
                                                  FilePanels &panels, MediaPrompts &prompts,
                                                  const MediaMessageCallback &showMessage)
{
    ImagePickerDialog dialog(database, panels, prompts, showMessage, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // chosen() refers into the local dialog; returning by value copies the image before the dialog
    // is destroyed.
    return dialog.chosen();
}

} // namespace zembra
