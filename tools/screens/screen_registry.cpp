#include "screen_registry.h"

namespace zembra::screens {

namespace {
std::vector<ScreenRecipe> &registry()
{
    static std::vector<ScreenRecipe> screens;
    return screens;
}
} // namespace

const std::vector<ScreenRecipe> &registeredScreens()
{
    return registry();
}

RegisterScreen::RegisterScreen(ScreenRecipe screen)
{
    registry().push_back(std::move(screen));
}

} // namespace zembra::screens
