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
// shown) and, for a filled button, an optional icon. A destructive action
// deletes or discards what the user made: it never holds the focus when the
// question opens, and where it is the filled main action the focus (and
// Enter) goes to the first other answer, the Cancel, instead. An action that
// quits the program is kept from the first focus the same way, though it
// keeps the user's work: a user still typing must not end the program with
// Enter or Space.
struct PromptAction
{
    UiText label;
    PromptActionKind kind = PromptActionKind::text;
    QString icon;
    bool destructive = false;
    bool quits = false;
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
