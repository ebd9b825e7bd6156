/*
 * Builds the card of one image from child widgets and paints only its own background and outline.
 * The record decides which optional parts exist: the cover chip and the two warnings are created
 * when they apply, and their pointers stay null otherwise. The buttons change nothing themselves
 * but emit signals, leaving the work to whoever owns the card. Icon labels hold pixmaps in theme
 * colours, so renderIcons has to run after the widgets are made and again whenever the theme
 * changes.
 */
#include "features/media/media_asset_card.h"

#include "features/media/media_card_values.h"
#include "features/media/thumbnail_grid_layout.h"
#include "features/media/thumbnail_view.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_text.h"
#include "l10n/tooltip.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"
#include "theme/warning_color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zembra {

namespace {

constexpr int chipInset = 8;
constexpr int chipIconSize = 16;
constexpr int infoSpacing = 8;

// A one-line label that cuts a long text with an ellipsis. The text is the
// author's own (an image name) and is never translated.
class ElidedLabel : public QLabel
{
public:
    // The full text is kept apart because the label's own text is replaced by the cut one; the
    // tooltip still shows the whole name.
    explicit ElidedLabel(const QString &text) : _full(text)
    {
        setToolTip(text);
        setMinimumWidth(0);
        // Ignored makes the layout disregard the width the text asks for. A long name would
        // otherwise claim space from the buttons beside it, and each cut would change the size
        // hint again.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QLabel::setText(text);
    }

    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cut from the full text each time, not from what is shown, so letters come back when the
        // label grows.
        QLabel::setText(fontMetrics().elidedText(_full, Qt::ElideRight, contentsRect().width()));
    }

private:
    QString _full;
};

QLabel *infoText(const QString &text, const char *objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(objectName));
    applyTextStyle(label, AppTextStyle::bodySmall);
    setThemeForeground(label, ColorRole::onSurfaceVariant);
    return label;
}

} // namespace

MediaAssetCard::MediaAssetCard(const BookImageAsset &image, qint64 usageCount, QWidget *parent)
    : QFrame(parent), _imageId(image.id)
{
    setObjectName(QStringLiteral("mediaAssetCard"));
    setProperty("imageId", image.id);
    setFixedHeight(fixedHeight);
    setMaximumWidth(maxWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(6);

    auto *thumbnail = new ThumbnailView(ThumbnailView::Scaling::fit);
    thumbnail->setObjectName(QStringLiteral("mediaCardThumbnail"));
    thumbnail->setThumbnail(image.thumbnail);
    thumbnail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch gives the thumbnail the height that the name row and the info row leave over in
    // the fixed-height card.
    layout->addWidget(thumbnail, 1);

    if (image.isCover) {
        // The chip is a child of the thumbnail but sits in no layout of it, so it floats over the
        // picture at the place given by move() below.
        auto *chip = new QFrame(thumbnail);
        chip->setObjectName(QStringLiteral("mediaCardCoverChip"));
        setThemeBackground(chip, ColorRole::secondaryContainer);
        // The selector names the chip alone, so its rounded corners do not pass to the labels
        // inside.
        chip->setStyleSheet(QStringLiteral("#mediaCardCoverChip { border-radius: 8px; }"));
        auto *chipLayout = new QHBoxLayout(chip);
        // The chip takes the size of its icon and text, in either language.
        chipLayout->setSizeConstraint(QLayout::SetFixedSize);
        chipLayout->setContentsMargins(8, 4, 10, 4);
        chipLayout->setSpacing(4);
        _coverIcon = new QLabel;
        chipLayout->addWidget(_coverIcon);
        auto *chipText = new LocalizedText(QStringLiteral("Cover"));
        applyTextStyle(chipText, AppTextStyle::labelMedium);
        setThemeForeground(chipText, ColorRole::onSecondaryContainer);
        chipLayout->addWidget(chipText);
        chip->move(chipInset, chipInset);
    }

    auto *nameRow = new QHBoxLayout;
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(0);
    auto *name = new ElidedLabel(image.name);
    name->setObjectName(QStringLiteral("mediaCardName"));
    applyTextStyle(name, AppTextStyle::titleSmall);
    // Read back after the text style is applied, so that bold is added to that font and its other
    // settings stay.
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    nameRow->addWidget(name, 1);
    auto *edit = new IconButton(QStringLiteral("edit"), QStringLiteral("Edit details"), [this] { emit editRequested(); });
    edit->setObjectName(QStringLiteral("mediaCardEdit"));
    // Icon and hint tell what a click asks for, not the present state: an image that is the cover
    // offers to remove it. Both are settled at construction.
    auto *cover = new IconButton(image.isCover ? QStringLiteral("bookmark_remove") : QStringLiteral("bookmark_add"),
                                 QString::fromUtf8(image.isCover ? uiKey("Remove cover") : uiKey("Set as cover")),
                                 [this] { emit coverToggleRequested(); });
    cover->setObjectName(QStringLiteral("mediaCardCover"));
    // A used image keeps an enabled button that only explains why it stays.
    auto *remove = new IconButton(usageCount > 0 ? QStringLiteral("link") : QStringLiteral("delete_outline"),
                                  QString::fromUtf8(usageCount > 0 ? uiKey("Used in manuscript versions")
                                                                   : uiKey("Delete image")),
                                  [this] { emit deleteRequested(); });
    // deleteRequested is emitted for a used image as well, so the receiver must tell the two cases
    // apart before it deletes.
    remove->setObjectName(QStringLiteral("mediaCardDelete"));
    for (IconButton *button : {edit, cover, remove}) {
        button->setIconPixelSize(20);
        nameRow->addWidget(button);
    }
    layout->addLayout(nameRow);

    auto *info = new QWidget;
    auto *flow = new FlowLayout(infoSpacing, 2, info);
    flow->addWidget(infoText(MediaCardValues::pixelSize(image.width, image.height), "mediaCardPixelSize"));
    // The print size and the uses are worded and their numbers written in
    // the interface language: both follow a change of it.
    QLabel *printSize = infoText({}, "mediaCardPrintSize");
    // The callback outlives the constructor, where image is only a reference, so it keeps its own
    // copies of the two sizes.
    followLanguage(printSize, [printSize, width = image.width, height = image.height]() {
        printSize->setText(MediaCardValues::printSize(width, height));
    });
    flow->addWidget(printSize);
    QLabel *uses = infoText({}, "mediaCardUses");
    followLanguage(uses, [uses, usageCount]() { uses->setText(MediaCardValues::uses(usageCount)); });
    flow->addWidget(uses);
    if (MediaCardValues::isTooSmallForPrint(image.width, image.height)) {
        // Created without a picture: renderIcons supplies it, so both warning labels must exist
        // before its first run below.
        _smallWarning = new QLabel;
        _smallWarning->setObjectName(QStringLiteral("mediaCardSmallWarning"));
        Tooltip::attach(_smallWarning, QStringLiteral("May be too small for high-quality print"));
        flow->addWidget(_smallWarning);
    }
    if (MediaCardValues::lacksRights(image.rights)) {
        _rightsWarning = new QLabel;
        _rightsWarning->setObjectName(QStringLiteral("mediaCardRightsWarning"));
        Tooltip::attach(_rightsWarning, QStringLiteral("Rights or source are not specified"));
        flow->addWidget(_rightsWarning);
    }
    layout->addWidget(info);

    // The signal covers later theme changes only; the direct call after it draws the icons for the
    // first time.
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, this, &MediaAssetCard::renderIcons);
    renderIcons();
}

void MediaAssetCard::renderIcons()
{
    const AppTheme &theme = ThemeScope::instance().theme();
    // The pixel ratio goes with each icon request so that icons can be made for dense screens,
    // where one logical pixel spans several device pixels.
    const qreal ratio = devicePixelRatioF();
    if (_coverIcon)
        _coverIcon->setPixmap(app_icons::pixmap(u"menu_book", chipIconSize,
                                                theme.color(ColorRole::onSecondaryContainer), ratio));
    // Looked up on each run, because the warning colour depends on whether the theme is light or
    // dark.
    const QColor amber = warningColor(theme.brightness());
    if (_smallWarning)
        _smallWarning->setPixmap(app_icons::pixmap(u"warning_amber", infoIconSize, amber, ratio));
    if (_rightsWarning)
        _rightsWarning->setPixmap(app_icons::pixmap(u"copyright", infoIconSize, amber, ratio));
    // paintEvent takes its colours from the theme too, so the card needs a repaint even when it
    // has no icon to renew.
    update();
}

// Replaces QFrame's own painting; the child widgets are drawn afterwards, on top of this
// background.
void MediaAssetCard::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = ThemeScope::instance().theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.color(ColorRole::outlineVariant), 1));
    painter.setBrush(theme.color(ColorRole::surfaceContainerLow));
    // The half-pixel inset keeps the one-pixel outline crisp and unclipped at the card's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

} // namespace zembra
