/*
 * Builds the form for one picture's texts and cover flag, filled from a stored image or, for a new
 * picture, from a suggested name alone. While the user types, the widgets hold the only state.
 * Save reads them all at once into a draft and accepts; Cancel rejects and leaves the draft empty,
 * so a caller can tell the two apart by the draft as well as by the dialog result.
 */
#include "features/media/image_details_dialog.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "ui_kit/labelled_field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int dialogPadding = 24;
constexpr int fieldSpacing = 14;

// An absent text and an empty one look alike in a field, so the difference ends here.
QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

ImageDetailsDialog::ImageDetailsDialog(const QString &initialName, const std::optional<BookImageAsset> &image,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("imageDetailsDialog"));
    // title holds the untranslated key: the window title takes its translation once, below, while
    // the heading is given the key itself.
    const QString title = QString::fromUtf8(image ? uiKey("Image details") : uiKey("Add image"));
    setWindowTitle(uiText(title));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, dialogPadding);
    outer->setSpacing(16);

    auto *heading = new LocalizedText(title);
    heading->setObjectName(QStringLiteral("imageDetailsTitle"));
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    outer->addWidget(heading);

    _nameController = new QLineEdit(image ? image->name : initialName);
    _nameController->setObjectName(QStringLiteral("imageDetailsName"));
    _altController = new QLineEdit(image ? orEmpty(image->altText) : QString());
    _altController->setObjectName(QStringLiteral("imageDetailsAltText"));
    followLanguage(_altController, [field = _altController]() { field->setPlaceholderText(uiText(QStringLiteral("What is shown in the image"))); });
    _captionController = new QLineEdit(image ? orEmpty(image->caption) : QString());
    _captionController->setObjectName(QStringLiteral("imageDetailsCaption"));
    _rightsController = new QPlainTextEdit(image ? orEmpty(image->rights) : QString());
    _rightsController->setObjectName(QStringLiteral("imageDetailsRights"));
    followLanguage(_rightsController, [field = _rightsController]() { field->setPlaceholderText(uiText(QStringLiteral("Author, license, source link"))); });
    // Without this a plain text edit takes Tab as a character, and the keyboard could not move on
    // to the check box.
    _rightsController->setTabChangesFocus(true);
    // Two lines are visible; longer rights scroll inside the field.
    const int frame = _rightsController->frameWidth() * 2
                      + int(_rightsController->document()->documentMargin() * 2) + 10;
    // A fixed height covers the whole widget, so frame and document margin are added to the text
    // lines. With a line spacing of 16, a frame width of 1 and a margin of 4 this gives 16 * 2 +
    // (2 + 8 + 10) = 52 pixels.
    _rightsController->setFixedHeight(_rightsController->fontMetrics().lineSpacing() * rightsLines + frame);
    _isCover = new QCheckBox;
    followLanguage(_isCover, [box = _isCover]() { box->setText(uiText(QStringLiteral("Use as book cover"))); });
    _isCover->setObjectName(QStringLiteral("imageDetailsCover"));
    // A new picture starts unticked; the test of image comes first so that an empty optional is
    // not read.
    _isCover->setChecked(image && image->isCover);

    auto *content = new QWidget;
    content->setFixedWidth(contentWidth);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(fieldSpacing);
    fields->addWidget(labelledField(uiKey("Name"), _nameController));
    fields->addWidget(labelledField(uiKey("Alternative text"), _altController));
    fields->addWidget(labelledField(uiKey("Caption"), _captionController));
    fields->addWidget(labelledField(uiKey("Rights or source"), _rightsController));
    fields->addWidget(_isCover);
    fields->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("imageDetailsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    // Horizontal scrolling is off, so the width must leave room for the vertical bar beside the
    // fixed-width fields, or their right edge could be out of reach.
    scroll->setMinimumWidth(contentWidth + AppTheme::scrollbarHoverThickness);
    // A short form asks for its own height, a tall one for no more than 420: a hint of 380 gives
    // 380, a hint of 500 gives 420 and the rest scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 420));
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new LocalizedButton(QStringLiteral("Cancel"), ButtonKind::text);
    cancel->setObjectName(QStringLiteral("imageDetailsCancel"));
    // Push buttons in a QDialog are auto-default unless told otherwise. Cancel opts out, so Enter
    // in a line edit goes to Save.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *save = new LocalizedButton(QStringLiteral("Save"), ButtonKind::filled);
    save->setObjectName(QStringLiteral("imageDetailsSave"));
    save->setIconName(QStringLiteral("save"));
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &ImageDetailsDialog::_save);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    outer->addLayout(buttons);

    _nameController->setFocus();
}

void ImageDetailsDialog::_save()
{
    // Trimmed before the test, so a name of white space alone counts as empty.
    const QString name = ecma::trim(_nameController->text());
    if (name.isEmpty())
        return; // a picture needs a name: the dialog stays open
    // Only the name is required; the other texts may be empty after trimming. The draft is filled
    // before accept(), because the caller may read it as soon as the dialog ends.
    _draft = ImageDetailsDraft{name, ecma::trim(_altController->text()), ecma::trim(_captionController->text()),
                               ecma::trim(_rightsController->toPlainText()), _isCover->isChecked()};
    accept();
}

} // namespace zembra
