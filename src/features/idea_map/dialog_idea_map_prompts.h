#pragma once

#include "features/idea_map/idea_map_prompts.h"

#include <QPointer>
#include <QWidget>

namespace zembra {

// The idea map's questions as the real modal dialogs.
class DialogIdeaMapPrompts : public IdeaMapPrompts
{
public:
    // The window the dialogs are modal to (none: application modal).
    void setParent(QWidget *parent) { m_parent = parent; }

    std::optional<QString> askName(const QString &englishTitle, const QString &initialValue) override;
    std::optional<IdeaNoteDraft> noteDraft(const std::optional<IdeaMapCard> &card) override;
    std::optional<IdeaConnectionDraft> connectionDraft(const std::optional<IdeaMapConnection> &connection) override;
    bool confirm(const QString &englishTitle, const QString &englishMessage, const QString &englishConfirm) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace zembra
