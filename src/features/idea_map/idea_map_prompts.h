#pragma once

#include "data/records/idea_map_records.h"

#include <QString>
#include <optional>

namespace zembra {

// What the note dialog gives back, both texts trimmed.
struct IdeaNoteDraft
{
    QString title;
    QString body;
    bool operator==(const IdeaNoteDraft &) const = default;
};

// What the connection dialog gives back. deleteRequested is true only when
// it was closed with its delete button (the label is then untrimmed).
struct IdeaConnectionDraft
{
    QString label;
    bool directed = true;
    bool deleteRequested = false;
    bool operator==(const IdeaConnectionDraft &) const = default;
};

// The modal questions of the idea map. The map asks through this interface,
// so tests answer from a script; DialogIdeaMapPrompts shows the dialogs.
// Every answer is none when the dialog was cancelled or dismissed.
class IdeaMapPrompts
{
public:
    virtual ~IdeaMapPrompts() = default;

    // The name dialog: the entered text trimmed, possibly empty.
    virtual std::optional<QString> askName(const QString &englishTitle, const QString &initialValue) = 0;
    // The note dialog for a new note (none) or an existing card.
    virtual std::optional<IdeaNoteDraft> noteDraft(const std::optional<IdeaMapCard> &card) = 0;
    // The connection dialog for a new connection (none) or an existing one.
    virtual std::optional<IdeaConnectionDraft> connectionDraft(const std::optional<IdeaMapConnection> &connection) = 0;
    // A destructive question; true only when the confirming button was pressed.
    virtual bool confirm(const QString &englishTitle, const QString &englishMessage, const QString &englishConfirm) = 0;
};

} // namespace zembra
