// Work that ends whenever it ends (a file read by a background job, the AI
// settings read from the credential store) while a dialog the user opened
// meanwhile runs: the flow's own dialog opens only once that dialog is
// closed, and opens then. Each flow runs in the real window with the real
// dialogs; the test holds its work and lets it go inside the other dialog's
// loop. And a screen retired by another book while a dialog of its own runs
// (one a call opened, not a click) stays until that dialog has returned.
#include "export_road_fixture.h"
#include "workspace_window_fixture.h"

#include "ai/scripted_ai_prompts.h"
#include "controller_fixture.h"
#include "data/analytics/ai_audience_analysis_service.h"
#include "data/analytics/ai_audience_report_repository.h"
#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/store/project_database.h"
#include "features/editor/editor_pane.h"
#include "features/collections/collection_editor_dialog.h"
#include "features/collections/collections_mode_controller.h"
#include "features/collections/collections_workspace.h"
#include "features/idea_map/idea_map_toolbar.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "features/workspace/workspace_rail.h"
#include "features/workspace/zembra_workspace_body.h"
#include "jobs/background_job_gate.h"
#include "jobs/background_jobs.h"
#include "l10n/icon_button.h"
#include "session/workspace_command_ids.h"
#include "support/fake_platform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <optional>
#include <ostream>

using namespace zembra;
using namespace zembra::test;

namespace {

// The credential store behind the window's AI settings. While held, a read
// waits until the test lets it go, as the system's store answers over its
// bus on a later turn; the values come from the entries as they are then.
class HeldKeyValueStore : public QObject, public SecureKeyValueStore
{
    Q_OBJECT

public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (_holding) {
            ++_waiting;
            co_await qCoro(this, &HeldKeyValueStore::released);
            --_waiting;
        }
        co_return co_await entries.read(key);
    }
    QCoro::Task<> write(QString key, std::optional<QString> value) override
    {
        co_await entries.write(std::move(key), std::move(value));
    }

    void hold() { _holding = true; }
    void release()
    {
        _holding = false;
        emit released();
    }
    int waiting() const { return _waiting; }

    InMemoryKeyValueStore entries;

signals:
    void released();

private:
    bool _holding = false;
    int _waiting = 0;
};

// When a flow's own dialog opens (a real dialog of the given class as it
// shows, or the file panel the flow asks), and whether the other dialog
// was still open then. A dialog is closed again on the next turn.
class Openings : public QObject
{
public:
    explicit Openings(const char *dialogClass)
        : _dialogClass(dialogClass)
    {
        if (_dialogClass)
            qApp->installEventFilter(this);
    }
    ~Openings() override
    {
        if (_dialogClass)
            qApp->removeEventFilter(this);
    }

    void opened()
    {
        ++count;
        if (other && other->isVisible())
            underOther = true;
    }

    int count = 0;
    bool underOther = false;
    QPointer<QWidget> other;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits(_dialogClass)) {
            opened();
            QTimer::singleShot(0, watched, [dialog = static_cast<QDialog *>(watched)] { dialog->reject(); });
        }
        return false;
    }

private:
    const char *_dialogClass = nullptr;
};

// File panels answering as scripted, telling the openings when the flow
// asks where a new project goes.
class RecordingPanels : public FakeFilePanels
{
public:
    std::optional<QString> chooseFileToSave(const QString &title, const QString &suggestedName,
                                            const FileType &type) override
    {
        if (savePanelOpened)
            savePanelOpened();
        return FakeFilePanels::chooseFileToSave(title, suggestedName, type);
    }

    std::function<void()> savePanelOpened;
};

// What holds a flow's work until the test lets it go.
enum class Holds { job, credentials };

struct LateFlow
{
    const char *name;
    Holds holds;
    // The class of the flow's own dialog; none for the new project's file panel.
    const char *dialog;
};

void PrintTo(const LateFlow &flow, std::ostream *out)
{
    *out << flow.name;
}

class LateDialogTest : public WorkspaceWindowTest, public ::testing::WithParamInterface<LateFlow>
{
public:
    static std::vector<LateFlow> flows()
    {
        return {
            {"StructureImportPlacement", Holds::job, "zembra::StructureImportPlacementDialog"},
            {"NewProjectPanelAfterImport", Holds::job, nullptr},
            {"IdeaMapImportQuestion", Holds::job, "zembra::IdeaMapImportDialog"},
            {"TranslationAfterSettingsLoad", Holds::credentials, "zembra::AiBranchTranslationDialog"},
            {"RevisionAfterSettingsLoad", Holds::credentials, "zembra::AiRevisionDialog"},
            {"AudienceAnalysisAfterItsRead", Holds::job, "zembra::AudienceAnalysisDialog"},
            {"AudienceSettingsAfterSettingsLoad", Holds::credentials, "zembra::AiSettingsDialog"},
            {"AudienceReportPreviewAfterItsCheck", Holds::job, "zembra::AudienceReportPreview"},
        };
    }

protected:
    static constexpr const char *book = "Late";

    std::unique_ptr<ZembraHome> openWindow(const LateFlow &flow)
    {
        storeAiSettings(credentials, QStringLiteral("http://127.0.0.1:9/v1/responses"), QStringLiteral("sk-Zq7rT2vK9mW4"));
        ZembraHomeInputs inputs;
        inputs.initialProjectPath = makeBook(QString::fromUtf8(book));
        if (QString::fromLatin1(flow.name) == QLatin1String("AudienceReportPreviewAfterItsCheck"))
            reportId = saveReport(*inputs.initialProjectPath);
        inputs.updateService = &updates;
        ZembraHomeEnvironment env = environment();
        env.credentials = credentials;
        env.dialogs = &dialogs;
        env.filePanels = &panels;
        return showWindow(std::move(inputs), std::move(env), QSize(1400, 900));
    }

    BackgroundJobs &jobs(ZembraHome &home) { return home.state().services().backgroundJobs(); }

    // An audience report of the whole book, saved in its file.
    static qint64 saveReport(const QString &path)
    {
        ProjectDatabase database(path);
        AiAudienceReportRepository reports(database);
        AiAudienceAnalysisResult result;
        result.report.summary = QStringLiteral("A quiet storm.");
        result.report.positioning = QStringLiteral("For readers of quiet fiction.");
        const qint64 id = reports
                              .save(AiAnalysisKind::audience, AudienceDocumentKind::fiction, QString(), QString(),
                                    result, AiSettings(), AiAudienceAnalysisService::prepareSource(database))
                              .id;
        database.close();
        return id;
    }

    QWidget *reportCard(ZembraHome &home) const
    {
        return home.findChild<QWidget *>(QStringLiteral("ai-report-") + QString::number(reportId));
    }

    // The window with nothing left running from its start or the last step.
    void idle(ZembraHome &home)
    {
        ASSERT_TRUE(waitUntil([&] { return !jobs(home).busy(); }));
        settle();
    }



    static void showMode(ZembraHome &home, const QString &modeId)
    {
        QTest::mouseClick(home.body()->rail()->modeButton(modeId), Qt::LeftButton);
        ASSERT_EQ(home.state().workspaceModeId(), modeId);
    }

    // A file of the kind the flow reads, beside the book.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(libraryFolder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Brings the window to where the flow starts; the work it starts next is
    // the one held.
    void prepare(ZembraHome &home, const LateFlow &flow)
    {
        const QString name = QString::fromLatin1(flow.name);
        if (name == QLatin1String("StructureImportPlacement") || name == QLatin1String("NewProjectPanelAfterImport")) {
            dialogs.importTarget = name == QLatin1String("StructureImportPlacement")
                                       ? ManuscriptImportTarget::currentProjectBranch
                                       : ManuscriptImportTarget::newProject;
            panels.openAnswers = {writeFile(QStringLiteral("storm.md"), "# Storm\n\nWaves.\n\n# Calm\n\nSun.\n")};
        } else if (name == QLatin1String("IdeaMapImportQuestion")) {
            panels.openAnswers = {writeFile(QStringLiteral("map.json"), R"({"format": "zembra-idea-map-v3",
                "board": {"title": "Imported"}, "groups": [], "connections": [], "images": [],
                "cards": [{"id": 1, "kind": "note", "x": 40.0, "y": 60.0, "width": 232.0, "height": 132.0,
                           "title": "Harbour"}]})")};
            showMode(home, QStringLiteral("ideaMap"));
            ASSERT_TRUE(waitUntil([&] {
                auto *map = home.findChild<IdeaMapWorkspace *>();
                return map && map->isVisible()
                       && map->controller()->state() == IdeaMapWorkspaceController::State::ready;
            }));
        } else if (name == QLatin1String("TranslationAfterSettingsLoad")) {
            select(home, QStringLiteral("One"));
        } else if (name == QLatin1String("RevisionAfterSettingsLoad")) {
            select(home, QStringLiteral("Two"));
        } else {
            if (name == QLatin1String("AudienceSettingsAfterSettingsLoad")) {
                // No key: the settings dialog is what follows the load.
                credentials->entries.entries.remove(QString::fromUtf16(AiSettingsStore::apiKeyKey));
            }
            showMode(home, QStringLiteral("analytics"));
            QTabBar *tabs = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                tabs = home.findChild<QTabBar *>(QStringLiteral("analyticsTabs"));
                return tabs && tabs->isVisible();
            }));
            tabs->setCurrentIndex(tabs->count() - 1);
            if (name == QLatin1String("AudienceReportPreviewAfterItsCheck")) {
                ASSERT_TRUE(waitUntil([&] {
                    QWidget *card = reportCard(home);
                    return card && card->isVisible();
                }));
            } else {
                ASSERT_TRUE(waitUntil([&] {
                    auto *analyse = home.findChild<QAbstractButton *>(QStringLiteral("analyze-manuscript"));
                    return analyse && analyse->isVisible() && analyse->isEnabled();
                }));
            }
        }
        idle(home);
    }

    // Starts the flow as the user does.
    void start(ZembraHome &home, const LateFlow &flow)
    {
        const QString name = QString::fromLatin1(flow.name);
        if (name == QLatin1String("StructureImportPlacement") || name == QLatin1String("NewProjectPanelAfterImport")) {
            ASSERT_TRUE(home.state().commands().run(QString::fromLatin1(command_ids::importManuscript)));
        } else if (name == QLatin1String("IdeaMapImportQuestion")) {
            home.findChild<IdeaMapWorkspace *>()->toolbar()->button(QStringLiteral("ideaMapImport"))->click();
        } else if (name == QLatin1String("TranslationAfterSettingsLoad")) {
            trigger(*home.body(), QStringLiteral("root-action-translateSelected"));
        } else if (name == QLatin1String("RevisionAfterSettingsLoad")) {
            trigger(*home.editorPane(), QStringLiteral("ai-tools-Revise with AI"));
        } else if (name == QLatin1String("AudienceReportPreviewAfterItsCheck")) {
            // A click on the report's card checks the report against the
            // book before its preview opens.
            QTest::mouseClick(reportCard(home), Qt::LeftButton);
        } else {
            home.findChild<QAbstractButton *>(QStringLiteral("analyze-manuscript"))->click();
        }
    }

    std::shared_ptr<HeldKeyValueStore> credentials = std::make_shared<HeldKeyValueStore>();
    ScriptedDialogs dialogs;
    RecordingPanels panels;
    qint64 reportId = 0;
};

} // namespace

TEST_P(LateDialogTest, TheFlowsDialogOpensOnlyOnceTheDialogOpenedMeanwhileIsClosed)
{
    const LateFlow &flow = GetParam();
    Openings openings(flow.dialog);
    panels.savePanelOpened = [&openings] { openings.opened(); };
    auto home = openWindow(flow);
    prepare(*home, flow);
    ASSERT_EQ(openings.count, 0);

    std::optional<BackgroundJobGate> gate;
    if (flow.holds == Holds::job)
        gate.emplace();
    else
        credentials->hold();
    start(*home, flow);
    const auto held = [&] { return gate ? gate->waiting() > 0 : credentials->waiting() > 0; };
    ASSERT_TRUE(waitUntil(held)) << "the flow's work was not held";
    ASSERT_EQ(openings.count, 0);

    // The user opens another dialog; the work ends inside its loop.
    QDialog other(home.get());
    openings.other = &other;
    bool ran = false;
    int openedInside = -1;
    QTimer::singleShot(0, &other, [&] {
        if (gate)
            gate->open();
        else
            credentials->release();
        // A screen may run its jobs on a BackgroundJobs of its own: the
        // pool they share tells when the work has ended.
        EXPECT_TRUE(waitUntil([&] {
            return gate ? gate->waiting() == 0 && zembra::detail::jobPool()->activeThreadCount() == 0 && !jobs(*home).busy()
                        : credentials->waiting() == 0;
        })) << "the flow's work did not end";
        settle();
        openedInside = openings.count;
        ran = true;
        other.reject();
    });
    other.exec();

    EXPECT_TRUE(ran);
    EXPECT_EQ(openedInside, 0) << "the flow's dialog opened under the other one";
    EXPECT_TRUE(waitUntil([&] { return openings.count == 1; })) << "the flow's dialog never opened";
    EXPECT_FALSE(openings.underOther);
    idle(*home);
}

INSTANTIATE_TEST_SUITE_P(Flows, LateDialogTest, ::testing::ValuesIn(LateDialogTest::flows()),
                         [](const ::testing::TestParamInfo<LateFlow> &entry) { return std::string(entry.param.name); });

namespace {

// A book with one saved search, which the Collections screen selects.
std::shared_ptr<ProjectDatabase> bookWithSavedSearch(ProjectFiles &files, const QString &name, const FakeClock &clock)
{
    auto book = files.create(name, clock);
    addNode(*book, QStringLiteral("Rain"), BookNodeType::chapter, std::nullopt, QStringLiteral("It rains."));
    book->createCollection(QStringLiteral("Rainy"), ProjectCollectionKind::savedSearch, QStringLiteral("rain"));
    return book;
}

// Swallows the deferred deletion of a screen while its dialog's call runs
// and notes it: deleting the screen then would delete the dialog on the
// call's stack.
class DeletionUnderCall : public QObject
{
public:
    explicit DeletionUnderCall(QObject *screen) { screen->installEventFilter(this); }

    bool callRunning = false;
    bool deletedUnderCall = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::DeferredDelete || !callRunning)
            return false;
        deletedUnderCall = true;
        return true;
    }
};

} // namespace

// The "Edit collection" dialog opened by a call (as a job's result or a
// command of the host opens a screen's dialog, with no click of the user
// running): another book opened inside its loop retires the screen, and the
// deferred deletions sent meanwhile leave it, and the dialog on its stack,
// in place until the dialog has returned; it goes afterwards.
TEST(RetiredScreenUnderDialog, AScreenStaysUntilTheDialogACallOpenedHasReturned)
{
    ProjectFiles files;
    FakeClock clock;
    RecordingWindowContext context;
    context.book = bookWithSavedSearch(files, QStringLiteral("First"), clock);
    context.bookNodes = context.book->listNodes();
    CollectionsModeController mode(context);
    QWidget parent;
    mode.activate({});
    mode.createWidget(&parent);
    parent.show();

    QPointer<CollectionsWorkspace> screen = qobject_cast<CollectionsWorkspace *>(mode.content());
    ASSERT_TRUE(screen);
    auto *edit = screen->findChild<IconButton *>(QStringLiteral("collectionsEdit"));
    ASSERT_TRUE(edit);
    ASSERT_TRUE(waitUntil([&] { return edit->isEnabled(); }));

    DeletionUnderCall deletion(screen);
    bool dialogRan = false;
    bool screenKeptUnderDialog = false;
    bool dialogStillOpen = false;
    QTimer::singleShot(0, [&] {
        QPointer<CollectionEditorDialog> dialog = qobject_cast<CollectionEditorDialog *>(QApplication::activeModalWidget());
        dialogRan = dialog != nullptr;
        if (!dialog)
            return;
        context.book = bookWithSavedSearch(files, QStringLiteral("Second"), clock);
        context.bookNodes = context.book->listNodes();
        emit context.projectChanged();
        settle();
        // As the program's loop would, at this level of it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screenKeptUnderDialog = !screen.isNull();
        dialogStillOpen = dialog && QApplication::activeModalWidget() == dialog;
        if (dialog)
            dialog->reject();
    });
    deletion.callRunning = true;
    screen->editSelectedCollection();
    deletion.callRunning = false;
    EXPECT_TRUE(dialogRan);
    EXPECT_TRUE(screenKeptUnderDialog);
    EXPECT_TRUE(dialogStillOpen);
    ASSERT_FALSE(deletion.deletedUnderCall) << "the screen was deleted before its dialog returned";
    ASSERT_FALSE(screen.isNull());

    // The new book's screen shows; the old one goes once the dialog is over.
    ASSERT_TRUE(mode.content());
    EXPECT_NE(mode.content(), screen.data());
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen.isNull();
    }));
    EXPECT_TRUE(qobject_cast<CollectionsWorkspace *>(mode.content()));
}

#include "late_dialog_waits_test.moc"
