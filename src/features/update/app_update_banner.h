#pragma once

#include "features/update/update_offer_controller.h"

#include <QFrame>

#include <functional>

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

} // namespace zembra
