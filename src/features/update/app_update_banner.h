#pragma once

#include "features/update/update_offer_controller.h"

#include <QFrame>

#include <functional>

class QBoxLayout;
class QLabel;

namespace zembra {

class IconButton;
class LocalizedButton;
class LocalizedText;

struct AppUpdateBannerInputs
{
    WorkspaceUpdateOffer offer;
    std::function<void()> update;
    std::function<void()> dismiss;
};

// The strip above the workspace that offers a newer release: an icon, the
// version offered, a button to the download page and one to dismiss it.
class AppUpdateBanner : public QFrame
{
    Q_OBJECT
public:
    static constexpr int iconSize = 24;
    static constexpr int padding = 12;
    static constexpr int maxLines = 2;

    explicit AppUpdateBanner(AppUpdateBannerInputs inputs, QWidget *parent = nullptr);

    const AppUpdateBannerInputs &inputs() const { return _inputs; }
    void setInputs(AppUpdateBannerInputs inputs);

    LocalizedText *textLabel() const { return _text; }
    LocalizedButton *downloadButton() const { return _download; }
    IconButton *dismissButton() const { return _dismiss; }

private:
    AppUpdateBannerInputs _inputs;
    LocalizedText *_text;
    LocalizedButton *_download;
    IconButton *_dismiss;
};

// Shows the offer the controller holds now: the banner is made at the given
// place of the column when an offer comes, refreshed while one stays and
// deleted when it goes. openFailed: the download page could not be opened.
// Answers the banner shown, if any.
AppUpdateBanner *showUpdateOffer(AppUpdateBanner *banner, UpdateOfferController &updates, QBoxLayout *column,
                                 int index, std::function<void()> openFailed);

} // namespace zembra
