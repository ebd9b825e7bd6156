#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace zembra {

// One file type offered by a panel: a label and its extensions without dots.
struct FileType
{
    QString label;
    QStringList extensions;
};

// Open and save panels and the writing of a chosen file. Paths come back
// absolute and canonical; nothing comes back when the user cancels.
class FilePanels
{
public:
    virtual ~FilePanels() = default;

    virtual std::optional<QString> chooseFileToOpen(const QString &title, const QList<FileType> &types) = 0;
    // The chosen name gets the type's first extension when the user typed none.
    virtual std::optional<QString> chooseFileToSave(const QString &title, const QString &suggestedName,
                                                    const FileType &type) = 0;
    // Writes through a temporary file in the same folder, so a failure never
    // leaves a half-written file in place of a good one. Throws StateError.
    virtual void writeFile(const QString &path, const QByteArray &bytes) = 0;
};

// The panels of the desktop (through Qt's file dialogs).
class QtFilePanels : public FilePanels
{
public:
    std::optional<QString> chooseFileToOpen(const QString &title, const QList<FileType> &types) override;
    std::optional<QString> chooseFileToSave(const QString &title, const QString &suggestedName,
                                            const FileType &type) override;
    void writeFile(const QString &path, const QByteArray &bytes) override;
};

} // namespace zembra
