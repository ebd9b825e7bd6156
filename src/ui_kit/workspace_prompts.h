#pragma once

#include "l10n/ui_text.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace zembra {

// How a choice button of a modal question looks.
enum class PromptActionKind { text, filled };

// One answer button of a modal question: an English label (translated when
// shown) and, for a filled button, an optional icon.
struct PromptAction
{
    UiText label;
    PromptActionKind kind = PromptActionKind::text;
    QString icon;
};

// The modal questions of the workspace. The window shows real dialogs; tests
// script the answers instead of running nested event loops. Every answer is
// none when the question was dismissed (Escape, closing the dialog), which
// callers treat as a cancel.
class WorkspacePrompts
{
public:
    virtual ~WorkspacePrompts() = default;

    // Shows the title, the text and the actions in order; answers the index
    // of the chosen action. A question made of a name or a number between
    // fixed words is a UiText whose fixed parts are translated each.
    virtual QCoro::Task<std::optional<int>> choose(UiText title, UiText text, std::vector<PromptAction> actions) = 0;
};

} // namespace zembra
