#pragma once

#include "data/records/image_records.h"
#include "features/media/media_prompts.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace zembra {

// The texts of one picture: its name, alternative text, caption, rights and
// whether it is the book's cover. Titled "Add image" for a new picture and
// "Image details" for a stored one, whose values it starts from.
class ImageDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 520;
    static constexpr int rightsLines = 2;

    ImageDetailsDialog(const QString &initialName, const std::optional<BookImageAsset> &image,
                       QWidget *parent = nullptr);

    // The texts as saved; nothing until Save closed the dialog.
    const std::optional<ImageDetailsDraft> &draft() const { return _draft; }
    // What Save does.
    void save() { _save(); }

private:
    void _save();

    QLineEdit *_nameController = nullptr;
    QLineEdit *_altController = nullptr;
    QLineEdit *_captionController = nullptr;
    QPlainTextEdit *_rightsController = nullptr;
    QCheckBox *_isCover = nullptr;
    std::optional<ImageDetailsDraft> _draft;
};

} // namespace zembra
