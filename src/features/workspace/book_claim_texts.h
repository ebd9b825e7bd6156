#pragma once

#include "data/store/project_file_claim.h"
#include "l10n/ui_text.h"
#include "ui_kit/workspace_prompts.h"

#include <vector>

namespace zembra {

// The words of the window for a book another program has, or may have, open:
// built from the parts of the refusal, with the names from the claim file
// joined as values (shown as they are, never as markup).

// Where the book is open, for a refused opening.
UiText bookClaimRefusalText(const ProjectClaimDetails &claim);

// The question for a claim that cannot be proven live: whose it is, since
// when, and the claim file's name.
UiText bookClaimQuestionTitle();
UiText bookClaimQuestionText(const ProjectClaimDetails &claim);
// What the window says when the user answered the question with Cancel.
UiText bookClaimNotOpenedText(const ProjectClaimDetails &claim);

// What the window says, while it has open a book whose file this user may
// only read, from its opening on.
UiText readOnlyBookText();

// Its answers, Cancel and Open anyway. Opening takes the book from a program
// that may still write it: the question opens on Cancel.
std::vector<PromptAction> bookClaimQuestionActions();

} // namespace zembra
