#pragma once

#include "l10n/ui_text.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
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

// The text of a question that may change while the question is up: the
// asker sets a new text, and the question on the screen shows it at once.
class ChangingText
{
public:
    explicit ChangingText(UiText text)
        : _text(std::move(text))
    {
    }

    const UiText &text() const { return _text; }
    void setText(UiText text)
    {
        _text = std::move(text);
        if (_shown)
            _shown(_text);
    }
    // What shows the text while the question is up; empty afterwards.
    void setShown(std::function<void(const UiText &)> shown) { _shown = std::move(shown); }

private:
    UiText _text;
    std::function<void(const UiText &)> _shown;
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
    // The same question with a text that may change while it is up. A
    // question that cannot change once shown is asked with the text of the
    // moment.
    virtual QCoro::Task<std::optional<int>> chooseWithChangingText(UiText title, std::shared_ptr<ChangingText> text,
                                                                   std::vector<PromptAction> actions)
    {
        return choose(std::move(title), text->text(), std::move(actions));
    }
};

} // namespace zembra
