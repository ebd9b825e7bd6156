/*
 * Shows a strip with the offered version, a download button and a dismiss button, and keeps it in
 * step with the update controller. showUpdateOffer() creates, refills or deletes the banner
 * according to whether an update is available. The buttons read the stored inputs at each click,
 * so setInputs() can change the offer without connecting them again.
 */
#include "features/update/app_update_banner.h"

#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace zembra {

AppUpdateBanner::AppUpdateBanner(AppUpdateBannerInputs inputs, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("app-update-banner"));
    setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(this, ColorRole::secondaryContainer);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding / 2, padding / 2, padding / 2);
    row->setSpacing(padding);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("AppUpdateIcon"));
    const auto paint = [icon]() {
        icon->setPixmap(app_icons::pixmap(QStringLiteral("system_update"), iconSize,
                                          ThemeScope::instance().theme().color(ColorRole::onSecondaryContainer),
                                          icon->devicePixelRatioF()));
    };
    // Painted once now and again at each theme change, because the pixmap has its colour baked in.
    // With the label as context, the connection ends when the label is deleted.
    paint();
    connect(&ThemeScope::instance(), &ThemeScope::themeChanged, icon, paint);
    row->addWidget(icon);

    _text = new LocalizedText({}, this);
    _text->setObjectName(QStringLiteral("AppUpdateText"));
    _text->setWordWrap(true);
    setThemeForeground(_text, ColorRole::onSecondaryContainer);
    row->addWidget(_text, 1);

    _download = new LocalizedButton(QStringLiteral("Download update"), ButtonKind::text, this);
    _download->setObjectName(QStringLiteral("open-app-update"));
    _download->setIconName(QStringLiteral("download"));
    connect(_download, &QPushButton::clicked, this, [this]() {
        // A copy: the window answers with a new offer, or none.
        if (const auto update = _inputs.update)
            update();
    });
    row->addWidget(_download);

    _dismiss = new IconButton(QStringLiteral("close"), QStringLiteral("Dismiss update notification"),
                              [this]() {
                                  if (const auto dismiss = _inputs.dismiss)
                                      dismiss();
                              },
                              this);
    _dismiss->setObjectName(QStringLiteral("dismiss-app-update"));
    row->addWidget(_dismiss);
    // Comes last, since setInputs() writes to the text label created above.
    setInputs(std::move(inputs));
}

void AppUpdateBanner::setInputs(AppUpdateBannerInputs inputs)
{
    _inputs = std::move(inputs);
    _text->setEnglishText(UiText("New version available") + QStringLiteral(": ") + _inputs.offer.version);
    // At most two lines; a longer text is cut.
    _text->setMaximumHeight(maxLines * _text->fontMetrics().lineSpacing());
}

// The caller must replace its pointer with the result: a banner passed in is deleted when no
// update is available, and null is returned. Null may be passed in too. The index matters just
// when a new banner is inserted; an existing one keeps its place.
AppUpdateBanner *showUpdateOffer(AppUpdateBanner *banner, UpdateOfferController &updates, QBoxLayout *column,
                                 int index, std::function<void()> openFailed)
{
    if (!updates.availableUpdate()) {
        delete banner;
        return nullptr;
    }
    // The callbacks live in the banner and may outlast the controller; the guarded pointer then
    // becomes null and a click does nothing.
    QPointer<UpdateOfferController> offered(&updates);
    AppUpdateBannerInputs offer{*updates.availableUpdate(),
                                [offered, openFailed = std::move(openFailed)]() {
                                    // openFailed runs only if the controller still exists and
                                    // open() returned false, and may itself be empty.
                                    if (offered && !offered->open() && openFailed)
                                        openFailed();
                                },
                                [offered]() {
                                    if (offered)
                                        offered->dismiss();
                                }};
    if (banner) {
        banner->setInputs(std::move(offer));
        return banner;
    }
    banner = new AppUpdateBanner(std::move(offer), column->parentWidget());
    column->insertWidget(index, banner);
    return banner;
}

} // namespace zembra
