/*
 * Checks which folder the save and open panels show first: the documents folder, or the home
 * folder when no documents folder exists, although the process has been moved into a new temporary
 * folder.
 */
#include "platform/file_panels.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// The folder the next panel shows, read while it is open; the panel is then
// dismissed.
template<typename Open>
QString folderShownBy(Open open)
{
    QString shown = QStringLiteral("<no panel>");
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            shown = QDir(panel->directory()).canonicalPath();
            panel->reject();
        }
    });
    // The timer must already run when open() is called: the poll fires inside the panel's modal
    // loop, reads the folder and rejects the panel, which lets open() return. If no modal
    // QFileDialog is ever seen, the placeholder text comes back and the comparison fails.
    poll.start();
    open();
    return shown;
}

} // namespace

TEST(QtFilePanels, PanelsStartInTheDocumentsFolderNotTheWorkingFolder)
{
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString expected = QDir(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath())
                                 .canonicalPath();
    QtFilePanels panels;
    const FileType book{QStringLiteral("Zembra project"), {QStringLiteral("zembra")}};
    EXPECT_EQ(folderShownBy([&] { panels.chooseFileToSave(QStringLiteral("Save"), QStringLiteral("Book.zembra"), book); }),
              expected);
    EXPECT_EQ(folderShownBy([&] { panels.chooseFileToOpen(QStringLiteral("Open"), {book}); }), expected);
    QDir::setCurrent(before);
}
