#pragma once

#include "ui_kit/component_placeholder.h"
#include "features/update/update_offer_controller.h"

#include <functional>

namespace zembra {

struct AppUpdateBannerInputs
{
    WorkspaceUpdateOffer offer;
    std::function<void()> update;
    std::function<void()> dismiss;
};

// The strip above the workspace that offers a newer release.
class AppUpdateBanner : public InputsPlaceholder<AppUpdateBannerInputs>
{
public:
    explicit AppUpdateBanner(AppUpdateBannerInputs inputs, QWidget *parent = nullptr)
        : InputsPlaceholder(QStringLiteral("AppUpdateBanner"), std::move(inputs), parent)
    {
        setFixedHeight(48);
        setDetails(describe());
    }

protected:
    QStringList describe() const override { return {inputs().offer.releaseId()}; }
};

} // namespace zembra
