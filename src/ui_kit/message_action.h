#pragma once

#include "l10n/ui_text.h"

#include <functional>

namespace zembra {

// What a lasting message may offer beside its close button: a button with an
// English label (translated when shown) that runs `run`, such as the Open of
// a message that names a file. An action without a label offers nothing.
struct MessageAction
{
    UiText label;
    std::function<void()> run;

    bool isEmpty() const { return label.isEmpty() || !run; }
};

} // namespace zembra
