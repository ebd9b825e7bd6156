#include "screen_registry.h"

namespace zembra::screens {

namespace {
std::vector<ScreenSpec> &registry()
{
    static std::vector<ScreenSpec> screens;
    return screens;
}
} // namespace

const std::vector<ScreenSpec> &registeredScreens()
{
    return registry();
}

RegisterScreen::RegisterScreen(ScreenSpec spec)
{
    registry().push_back(std::move(spec));
}

} // namespace zembra::screens
