#pragma once

#include "data/records/image_records.h"

#include <QString>
#include <optional>

class QWidget;

namespace zembra {

// What the details dialog gives back: the four texts trimmed (the name never
// empty) and the cover choice.
struct ImageDetailsDraft
{
    QString name;
    QString altText;
    QString caption;
    QString rights;
    bool isCover = false;

    bool operator==(const ImageDetailsDraft &) const = default;
};

// A destructive question: a translated title, a message shown as it is, and
// the translated caption and icon of the confirming button.
struct MediaConfirmation
{
    QString englishTitle;
    QString message;
    QString englishConfirm;
    QString confirmIcon;
};

// The modal questions of the media screens. Screens ask through this
// interface, so tests answer from a script instead of running nested event
// loops; DialogMediaPrompts shows the real dialogs.
class MediaPrompts
{
public:
    virtual ~MediaPrompts() = default;

    // The details dialog for a new picture (initialName, no image) or for an
    // existing one; nothing when cancelled.
    virtual std::optional<ImageDetailsDraft> imageDetails(QWidget *parent, const QString &initialName,
                                                          const std::optional<BookImageAsset> &image) = 0;
    // True only when the confirming button was pressed.
    virtual bool confirm(QWidget *parent, const MediaConfirmation &question) = 0;
};

class DialogMediaPrompts : public MediaPrompts
{
public:
    std::optional<ImageDetailsDraft> imageDetails(QWidget *parent, const QString &initialName,
                                                  const std::optional<BookImageAsset> &image) override;
    bool confirm(QWidget *parent, const MediaConfirmation &question) override;
};

} // namespace zembra
