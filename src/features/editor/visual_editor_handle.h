#pragma once

#include "data/records/image_records.h"
#include "features/editor/rich/text_format_action.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace zembra {

// How the window reaches the visual editor of the selected section while it
// is on screen: the pane attaches its formatting and image insertion, and
// the handle forgets them with the editor. Without it, formatting works on
// the stored text of the body field.
class VisualEditorHandle
{
public:
    using Format = std::function<void(TextFormatAction)>;
    using InsertImage = std::function<void(const BookImageAsset &)>;

    void attach(QObject *owner, Format format, InsertImage insertImage)
    {
        _owner = owner;
        _format = std::move(format);
        _insertImage = std::move(insertImage);
    }
    // Forgets the editor when it is the one attached.
    void detach(QObject *owner)
    {
        if (_owner == owner) {
            _owner = nullptr;
            _format = nullptr;
            _insertImage = nullptr;
        }
    }
    bool isAttached() const { return !_owner.isNull() && bool(_format); }
    void format(TextFormatAction action) const { _format(action); }
    void insertImage(const BookImageAsset &image) const
    {
        if (_insertImage)
            _insertImage(image);
    }

private:
    QPointer<QObject> _owner;
    Format _format;
    InsertImage _insertImage;
};

} // namespace zembra
