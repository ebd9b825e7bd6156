// The PDF faces join the application's font database on the interface thread
// only: a layout on another thread finds them there or fails, and never adds
// them itself. Run in a process of its own, whose font database has none of
// the faces yet (the other tests of this program register them).
#include "data/exchange/manuscript_exchange.h"
#include "data/exchange/manuscript_export_service.h"
#include "data/util/errors.h"
#include "support/child_role.h"

#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace zembra;

namespace {

const QString facesRole = QStringLiteral("pdf-faces-on-threads");

// Prints one line per finding; answers 0 when every one holds.
int facesOnThreads(const QStringList &)
{
    std::atomic<int> changes{0};
    std::atomic<int> changesOffThread{0};
    // No context object: the handler runs on whichever thread changes the
    // database. It goes before the counters do: the application's end
    // changes the database once more.
    const QMetaObject::Connection watch = QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, [&] {
        ++changes;
        if (QThread::currentThread() != qApp->thread())
            ++changesOffThread;
    });
    std::array<QByteArray, ManuscriptExportService::fontCount> faces;
    for (size_t face = 0; face < faces.size(); ++face)
        faces[face] = ManuscriptExportService::loadResourceAsset(ManuscriptExportService::fontAssetPaths()[face]);
    ManuscriptDocument document;
    document.title = QStringLiteral("Faces");
    document.sections.push_back({.title = QStringLiteral("One"), .text = QStringLiteral("Text ◦ **bold** *italic*")});

    int code = 0;
    const auto refusedOnWorker = [&](const char *what, const std::function<void()> &call) {
        bool refused = false;
        std::thread worker([&] {
            try {
                call();
            } catch (const FormatError &) {
                refused = true;
            }
        });
        worker.join();
        std::printf("%s on a worker: %s\n", what, refused ? "refused" : "done");
        if (!refused)
            code = 1;
    };
    refusedOnWorker("layout", [&] {
        ManuscriptExchange::exportPdf(document, faces[0], faces[1], faces[2], faces[3], faces[4],
                                      ManuscriptTemplate::manuscript);
    });
    refusedOnWorker("registration", [&] {
        ManuscriptExchange::registerPdfFaces(faces[0], faces[1], faces[2], faces[3], faces[4]);
    });
    // Registered here, the faces serve a layout on a worker.
    ManuscriptExchange::registerPdfFaces(faces[0], faces[1], faces[2], faces[3], faces[4]);
    bool laidOut = false;
    std::thread worker([&] {
        laidOut = ManuscriptExchange::exportPdf(document, faces[0], faces[1], faces[2], faces[3], faces[4],
                                                ManuscriptTemplate::manuscript)
                      .startsWith("%PDF");
    });
    worker.join();
    std::printf("layout after registration: %s\n", laidOut ? "done" : "failed");
    std::printf("database changes: %d, off the interface thread: %d\n", changes.load(), changesOffThread.load());
    QObject::disconnect(watch);
    if (!laidOut || changes.load() == 0 || changesOffThread.load() != 0)
        code = 1;
    std::fflush(stdout);
    return code;
}

const bool registered = test::registerChildRole(facesRole, facesOnThreads);

} // namespace

TEST(PdfFacesThread, OnlyTheInterfaceThreadAddsTheFacesToTheFontDatabase)
{
    ASSERT_TRUE(registered);
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), test::childRoleArguments(facesRole, {}));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
}
