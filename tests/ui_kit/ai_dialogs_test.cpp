// The AI dialogs the screens share: the settings dialog, the progress of a
// running task and the model and reasoning fields of a task.
#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/ai/test_http_server.h"
#include "data/util/errors.h"
// The real revision request, to show the dialog over a waiting network call.
#include "features/ai/ai_article_generation_dialog.h"
#include "features/ai/ai_branch_translation_dialog.h"
#include "features/ai/ai_revision_dialog.h"
#include "features/ai/ai_revision_workflow.h"
#include "features/analytics/audience_analysis_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "ui_kit/ai_settings_dialog.h"
#include "ui_kit/ai_task_progress_dialog.h"
#include "ui_kit/ai_dialog_parts.h"
#include "ui_kit/ai_task_settings_fields.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace zembra;
using namespace zembra::test;

namespace {

void click(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

QStringList comboTexts(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

class RussianInterface
{
public:
    RussianInterface() { LocalizationScope::instance().setLocalizations(AppLocalizations(u"ru"_s)); }
    ~RussianInterface() { LocalizationScope::instance().setLocalizations(AppLocalizations()); }
};

class AiSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AiSettings stored;
        stored.endpoint = server.url();
        stored.model = QStringLiteral("gpt-5.6-sol");
        stored.apiKey = QStringLiteral("sk-stored-secret");
        awaitTask(store.save(stored));
        saved = credentials->entries;
    }

    std::unique_ptr<AiSettingsDialog> open()
    {
        auto dialog = std::make_unique<AiSettingsDialog>(store);
        dialog->show();
        EXPECT_TRUE(waitUntil([&] { return !dialog->loading(); }));
        return dialog;
    }

    TestHttpServer server;
    std::shared_ptr<InMemoryKeyValueStore> credentials = std::make_shared<InMemoryKeyValueStore>();
    AiSettingsStore store{credentials};
    QHash<QString, QString> saved;
};

TEST_F(AiSettingsDialogTest, TheKeyIsMaskedUntilRevealedAndPresetsFollowTheModel)
{
    auto dialog = open();
    EXPECT_EQ(dialog->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->keyVisibilityButton()->englishTooltip(), QStringLiteral("Show API key"));
    click(dialog->keyVisibilityButton());
    EXPECT_EQ(dialog->keyField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog->keyVisibilityButton()->englishTooltip(), QStringLiteral("Hide API key"));

    // Chips in preset order: Fast, Balanced, Best quality, GPT-6 Astra.
    EXPECT_TRUE(dialog->presetChip(2)->isChecked());
    dialog->modelField()->setText(QStringLiteral("gpt-5.6-terra "));
    EXPECT_TRUE(dialog->presetChip(1)->isChecked());
    dialog->modelField()->setText(QStringLiteral("my-model"));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(dialog->presetChip(i)->isChecked());
    click(dialog->presetChip(0));
    EXPECT_EQ(dialog->modelField()->text(), QStringLiteral("gpt-5.6-luna"));
}

TEST_F(AiSettingsDialogTest, FieldChecksRunOnSaveAndNothingInvalidIsStored)
{
    auto dialog = open();
    for (const char *timeout : {"4", "301", ""}) {
        dialog->timeoutField()->setText(QString::fromLatin1(timeout));
        click(dialog->saveButton());
        EXPECT_EQ(dialog->fieldErrorText(3), QStringLiteral("Use 5 to 300.")) << timeout;
        EXPECT_EQ(dialog->statusText(), QStringLiteral("Timeout must be between 5 and 300 seconds.")) << timeout;
        EXPECT_TRUE(dialog->isVisible());
    }
    // Letters cannot be typed into the time-out.
    dialog->timeoutField()->clear();
    QTest::keyClicks(dialog->timeoutField(), QStringLiteral("a1b2"));
    EXPECT_EQ(dialog->timeoutField()->text(), QStringLiteral("12"));
    // Plain HTTP elsewhere than this computer: the service's own rule, beside the field.
    dialog->endpointField()->setText(QStringLiteral("http://example.com/v1/responses"));
    click(dialog->saveButton());
    EXPECT_TRUE(dialog->fieldErrorText(0).contains(QStringLiteral("HTTPS"))) << dialog->fieldErrorText(0).toStdString();
    dialog->endpointField()->setText(QStringLiteral("not a url"));
    click(dialog->saveButton());
    EXPECT_EQ(dialog->fieldErrorText(0), QStringLiteral("Enter a valid HTTP or HTTPS URL."));
    EXPECT_EQ(credentials->entries, saved);
}

// Messages that appear under the fields make the dialog taller; the fields
// and the key's eye keep their full size.
TEST_F(AiSettingsDialogTest, ErrorsGrowTheDialogInsteadOfSqueezingTheFields)
{
    auto dialog = open();
    QApplication::processEvents();
    const int before = dialog->height();
    dialog->endpointField()->setText(QStringLiteral("not a url"));
    dialog->modelField()->clear();
    dialog->keyField()->clear();
    dialog->timeoutField()->setText(QStringLiteral("4"));
    click(dialog->saveButton());
    QApplication::processEvents();
    ASSERT_FALSE(dialog->fieldErrorText(0).isEmpty());
    EXPECT_GT(dialog->height(), before);
    for (QLineEdit *field : {dialog->endpointField(), dialog->modelField(), dialog->keyField(), dialog->timeoutField()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_GE(field->height(), field->sizeHint().height());
    }
    EXPECT_GE(dialog->keyVisibilityButton()->height(), dialog->keyVisibilityButton()->sizeHint().height());
    EXPECT_GE(dialog->keyVisibilityButton()->width(), dialog->keyVisibilityButton()->sizeHint().width());
}

TEST_F(AiSettingsDialogTest, TestConnectionUsesTheTypedValuesAndSavesNothing)
{
    auto dialog = open();
    dialog->keyField()->setText(QStringLiteral("sk-typed-but-unsaved"));
    server.respondWith(TestHttpServer::response(401, R"({"error":{"message":"Incorrect API key provided."}})"));

    click(dialog->testButton());
    EXPECT_TRUE(dialog->busy());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));

    EXPECT_FALSE(dialog->statusIsSuccess());
    EXPECT_TRUE(dialog->statusText().contains(QStringLiteral("Incorrect API key provided.")))
        << dialog->statusText().toStdString();
    EXPECT_FALSE(dialog->statusText().contains(QStringLiteral("sk-typed")));
    EXPECT_EQ(server.requests().back().header("Authorization"), QByteArray("Bearer sk-typed-but-unsaved"));
    EXPECT_EQ(credentials->entries, saved);

    // Success, then Cancel: still nothing stored.
    server.respondJson(R"({"output_text":"ok"})");
    click(dialog->testButton());
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
    EXPECT_TRUE(dialog->statusIsSuccess());
    EXPECT_EQ(dialog->statusText(), QStringLiteral("Connection successful."));
    click(dialog->cancelButton());
    EXPECT_EQ(credentials->entries, saved);
}

// A server that never answers: the test runs out of time, and the dialog can
// go at once without the aborted request touching anything already gone.
TEST_F(AiSettingsDialogTest, ATestConnectionThatTimesOutLeavesTheDialogFreeToClose)
{
    server.stayQuiet();
    auto dialog = open();
    dialog->timeoutField()->setText(QStringLiteral("5"));
    click(dialog->testButton());
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }, 60000)) << "the test times out after 5 s";
    EXPECT_FALSE(dialog->statusIsSuccess());
    EXPECT_TRUE(dialog->statusText().contains(QStringLiteral("5 seconds"))) << dialog->statusText().toStdString();
    dialog.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(credentials->entries, saved);
}

TEST_F(AiSettingsDialogTest, SaveStoresTheFieldsAndCloses)
{
    auto dialog = open();
    dialog->modelField()->setText(QStringLiteral("gpt-6-astra"));
    dialog->timeoutField()->setText(QStringLiteral("120"));
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    click(dialog->saveButton());
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; }));
    const AiSettings now = awaitTask(store.load());
    EXPECT_EQ(now.model, QStringLiteral("gpt-6-astra"));
    EXPECT_EQ(now.timeoutSeconds, 120);
    EXPECT_EQ(now.apiKey, QStringLiteral("sk-stored-secret"));
}

// Enter in any field presses no preset chip and does not save: the dialog
// stays open with the model the user typed, and the store keeps its value.
TEST_F(AiSettingsDialogTest, EnterInAFieldKeepsTheTypedModelAndTheDialogOpen)
{
    const std::pair<const char *, QLineEdit *(AiSettingsDialog::*)() const> fields[] = {
        {"endpoint", &AiSettingsDialog::endpointField},
        {"model", &AiSettingsDialog::modelField},
        {"key", &AiSettingsDialog::keyField},
        {"timeout", &AiSettingsDialog::timeoutField},
    };
    for (const auto &[name, field] : fields) {
        SCOPED_TRACE(name);
        auto dialog = open();
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        dialog->modelField()->setText(QStringLiteral("my-custom-model"));
        QLineEdit *edit = (dialog.get()->*field)();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        settle();
        EXPECT_EQ(dialog->modelField()->text().toStdString(), "my-custom-model");
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(dialog->presetChip(i)->isChecked()) << i;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(credentials->entries, saved);
    }
}

// One revision call whose answer is not kept.
QCoro::Task<> reviseOnce(AiSettings settings, QStringList instructions, AiCancellation cancellation)
{
    QCoro::Task<QString> call = generateAiRevision(std::move(settings), std::move(instructions), QStringLiteral("T"),
                                                   QStringLiteral("x"), std::move(cancellation));
    co_await call;
}

// The error comes from outside (a server's message): it shows as written,
// never read as markup.
TEST(AiTaskProgressDialogTest, AFailureOffersRetryAndEscapeDoesNotClose)
{
    int attempts = 0;
    AiTaskProgressDialog dialog(QStringLiteral("Generating article"), [&attempts](AiCancellation) -> QCoro::Task<> {
        if (++attempts == 1)
            throw StateError(QStringLiteral("<b>first</b> fails"));
        co_return;
    });
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return !dialog.running(); }));
    EXPECT_EQ(dialog.errorText(), QStringLiteral("<b>first</b> fails"));
    const auto *error = dialog.findChild<QLabel *>(QStringLiteral("AiTaskProgressError"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->text(), QStringLiteral("<b>first</b> fails"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    click(dialog.retryButton());
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; }));
    EXPECT_EQ(attempts, 2);
}

// A request that the server never answers: the window keeps painting while
// the progress dialog waits, and the time-out ends in the error with Retry.
// The server runs on the interface thread too, so the request reaches it only
// while that thread is free; once it has, work posted to the thread runs and
// the dialog paints again before the request ends.
TEST(AiTaskProgressDialogTest, TheInterfaceKeepsAnsweringDuringALongRequest)
{
    TestHttpServer server;
    server.trickle();
    AiSettings settings;
    settings.endpoint = server.url();
    settings.apiKey = QStringLiteral("sk-long");
    settings.timeoutSeconds = 10;
    const QStringList instructions{QString::fromLatin1("Shorten.")};
    AiTaskProgressDialog dialog(QStringLiteral("Creating AI revision"), [settings, instructions](AiCancellation c) {
        return reviseOnce(settings, instructions, std::move(c));
    });
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } painted;
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    ASSERT_TRUE(dialog.running());
    bool answeredWhileRunning = false;
    QTimer::singleShot(0, &dialog, [&] { answeredWhileRunning = dialog.running(); });
    dialog.installEventFilter(&painted);
    dialog.update();
    ASSERT_TRUE(waitUntil([&] { return painted.paints > 0 || !dialog.running(); }));
    EXPECT_TRUE(dialog.running());
    EXPECT_TRUE(answeredWhileRunning);
    dialog.removeEventFilter(&painted);
    ASSERT_TRUE(waitUntil([&] { return !dialog.running(); }, 60000)) << "the request times out after 10 s";
    // It ended by its own time-out, not by the test's bound or a failure.
    EXPECT_TRUE(dialog.errorText().contains(QStringLiteral("10 seconds"))) << dialog.errorText().toStdString();
    EXPECT_TRUE(dialog.retryButton()->isVisible());
}

// Stop ends the request, not only the dialog: the connection closes at once
// (the provider stops generating and billing), and the answer never arrives.
TEST(AiTaskProgressDialogTest, StopClosesTheConnectionOfTheRunningRequest)
{
    TestHttpServer server;
    server.stayQuiet();
    AiSettings settings;
    settings.endpoint = server.url();
    settings.apiKey = QStringLiteral("sk-stop");
    settings.timeoutSeconds = 300;
    const QStringList instructions{QString::fromLatin1("Shorten.")};
    // The dialog runs its own loop: Stop is pressed from there, once the
    // request has reached the server.
    bool stopped = false;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<AiTaskProgressDialog *>(QApplication::activeModalWidget());
        if (!dialog || server.requests().size() != 1 || stopped)
            return;
        EXPECT_TRUE(dialog->stopButton()->isVisible());
        stopped = true;
        click(dialog->stopButton());
    });
    stopper.start(20);
    QCoro::Task<std::optional<QString>> shown = showAiTaskProgressDialog<QString>(
        nullptr, QStringLiteral("Creating AI revision"), [settings, instructions](AiCancellation c) {
            return generateAiRevision(settings, instructions, QString::fromLatin1("T"), QString::fromLatin1("x"), c);
        });
    EXPECT_EQ(awaitTask(std::move(shown)), std::nullopt);
    ASSERT_TRUE(stopped);
    // The request would wait 300 s for its answer: only Stop closes it.
    EXPECT_TRUE(waitUntil([&] { return server.closedConnectionCount() == 1; }, 30000))
        << "the connection usually closes at once";
}

namespace {

const QString quitRole = QStringLiteral("quit-during-ai-task");

// The child: a progress dialog over a task that waits until it is
// cancelled, then the program's quit, as a termination signal or the Quit
// item asks it. Exits 0 when the quit closed the dialog, cancelled the task
// and ended the event loop; 7 when the loop was still running after a
// minute.
int quitDuringAiTask(const QStringList &)
{
    AiCancellation seen;
    AiTaskProgressDialog dialog(QStringLiteral("Generating article"), [&seen](AiCancellation cancellation) {
        seen = cancellation;
        return [](AiCancellation token) -> QCoro::Task<> {
            while (!token.isCancelled())
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        }(cancellation);
    });
    dialog.open();
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(7); });
    const int code = QApplication::exec();
    if (code != 0)
        return code;
    return !dialog.isVisible() && seen.isCancelled() ? 0 : 1;
}

const bool quitRoleRegistered = registerChildRole(quitRole, quitDuringAiTask);

} // namespace

// The dialog does not hold the program open: the quit cancels the task, as
// Stop does, and goes on. In a process of its own, as the quit ends the
// application's event loop.
TEST(AiTaskProgressDialogTest, TheProgramsQuitCancelsTheTaskAndGoesOn)
{
    ASSERT_TRUE(quitRoleRegistered);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), childRoleArguments(quitRole, {}));
    ASSERT_TRUE(child.waitForStarted(kWaitBoundMs));
    ASSERT_TRUE(child.waitForFinished(180000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "7: the quit was refused and the program went on";
}

TEST(AiTaskSettingsFields, OffersTheConfiguredModelFirstAndEachModelOnce)
{
    using ai_task_settings::modelChoices;
    EXPECT_EQ(modelChoices(u"gpt-5.6-sol"_s),
              (QStringList{u"gpt-5.6-sol"_s, u"gpt-5.6-luna"_s, u"gpt-5.6-terra"_s, u"gpt-6-astra"_s}));
    EXPECT_EQ(modelChoices(u"my-model"_s),
              (QStringList{u"my-model"_s, u"gpt-5.6-luna"_s, u"gpt-5.6-terra"_s, u"gpt-5.6-sol"_s,
                           u"gpt-6-astra"_s}));

    AiTaskSettingsFieldsInputs inputs;
    inputs.settings.model = u"gpt-5.6-sol"_s;
    inputs.model = u"gpt-5.6-terra"_s;
    inputs.reasoningEffort = AiReasoningEffort::low;
    AiTaskSettingsFields fields(inputs);
    EXPECT_EQ(comboTexts(fields.modelField()),
              (QStringList{u"Best quality - gpt-5.6-sol"_s, u"Fast - gpt-5.6-luna"_s, u"Balanced - gpt-5.6-terra"_s,
                           u"GPT-6 Astra - gpt-6-astra"_s}));
    EXPECT_EQ(fields.modelField()->currentText(), u"Balanced - gpt-5.6-terra"_s);
    EXPECT_EQ(fields.reasoningField()->count(), 8);
    EXPECT_EQ(fields.reasoningField()->currentText(), u"Low"_s);

    inputs.settings.model = u"custom"_s;
    inputs.model = u"custom"_s;
    fields.setInputs(inputs);
    EXPECT_EQ(fields.modelField()->count(), 5);
    EXPECT_EQ(fields.modelField()->itemText(0), u"custom"_s);
}

TEST(AiTaskSettingsFields, ReportsChoicesAndStacksBelowItsWidth)
{
    std::optional<QString> model;
    std::optional<AiReasoningEffort> effort;
    AiTaskSettingsFieldsInputs inputs;
    inputs.model = inputs.settings.model;
    inputs.onModelChanged = [&](const QString &m) { model = m; };
    inputs.onReasoningEffortChanged = [&](AiReasoningEffort e) { effort = e; };
    AiTaskSettingsFields fields(inputs);
    fields.show();
    fields.resize(519, 120);
    EXPECT_FALSE(fields.sideBySide());
    fields.resize(520, 120);
    EXPECT_TRUE(fields.sideBySide());

    const int veryHigh = fields.reasoningField()->findText(u"Very high"_s);
    ASSERT_GE(veryHigh, 0);
    emit fields.reasoningField()->activated(veryHigh);
    EXPECT_EQ(effort, AiReasoningEffort::xhigh);
    emit fields.modelField()->activated(1);
    EXPECT_EQ(model, u"gpt-5.6-luna"_s);
}

TEST(AiTaskSettingsFields, ShowsItsLabelsInTheInterfaceLanguage)
{
    RussianInterface russian;
    AiTaskSettingsFieldsInputs inputs;
    inputs.settings.model = u"gpt-5.6-sol"_s;
    inputs.model = u"gpt-5.6-sol"_s;
    AiTaskSettingsFields fields(inputs);
    EXPECT_EQ(fields.modelField()->itemText(0), u"Лучшее качество - gpt-5.6-sol"_s);
    EXPECT_EQ(fields.reasoningField()->itemText(0), u"По умолчанию модели"_s);
    EXPECT_EQ(fields.reasoningField()->itemText(1), u"Без рассуждения"_s);
}

// A choice in the fields is answered with new inputs for them, the callback
// that reported it among them: the callback must not run on after it was
// replaced (a sanitized build reads its freed copy of the settings).
TEST(AiTaskSettingsFields, AChoiceAnsweredWithNewInputsKeepsWhatWasChosen)
{
    AiSettings settings;
    settings.model = u"my-model"_s;
    QString model = settings.model;
    AiReasoningEffort effort = AiReasoningEffort::modelDefault;
    int changes = 0;
    AiTaskSettingsFields fields({});
    ai_dialog::bindRequestSettings(&fields, settings, &model, &effort, [&changes] { ++changes; });
    fields.show();
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(fields.modelField(), Qt::Key_Down);
        QTest::keyClick(fields.reasoningField(), Qt::Key_Down);
    }
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(model, u"gpt-5.6-sol"_s);
    EXPECT_EQ(fields.modelField()->currentData().toString(), model);
    EXPECT_EQ(effort, AiReasoningEffort(fields.reasoningField()->currentData().toInt()));
    EXPECT_NE(effort, AiReasoningEffort::modelDefault);
}

// Every dialog that asks for a model and a reasoning depth, each chosen from
// the keyboard three times over: the request carries the last choices.
TEST(AiTaskSettingsFields, EveryAiDialogSendsTheModelAndDepthChosenInIt)
{
    AiSettings settings;
    settings.model = u"my-model"_s;
    struct Made
    {
        std::unique_ptr<QDialog> dialog;
        // Presses the dialog's own button; answers the model and effort sent.
        std::function<std::optional<std::pair<QString, AiReasoningEffort>>()> send;
    };
    const std::pair<const char *, std::function<Made()>> dialogs[] = {
        {"revision",
         [&] {
             auto dialog = std::make_unique<AiRevisionDialog>(120, settings, 0, nullptr);
             auto *revision = dialog.get();
             return Made{std::move(dialog), [revision]() -> std::optional<std::pair<QString, AiReasoningEffort>> {
                             click(revision->presetChip(AiRevisionPreset::shorten));
                             click(revision->generateButton());
                             if (!revision->request())
                                 return std::nullopt;
                             return std::pair(revision->request()->model, revision->request()->reasoningEffort);
                         }};
         }},
        {"branch translation",
         [&] {
             auto dialog = std::make_unique<AiBranchTranslationDialog>(settings, u"ru"_s, u"Intro"_s, nullptr);
             auto *translation = dialog.get();
             return Made{std::move(dialog), [translation]() -> std::optional<std::pair<QString, AiReasoningEffort>> {
                             click(translation->translateButton());
                             if (!translation->request())
                                 return std::nullopt;
                             return std::pair(translation->request()->model,
                                              translation->request()->reasoningEffort);
                         }};
         }},
        {"article",
         [&] {
             auto dialog = std::make_unique<AiArticleGenerationDialog>(settings, u"en"_s, nullptr);
             auto *article = dialog.get();
             return Made{std::move(dialog), [article]() -> std::optional<std::pair<QString, AiReasoningEffort>> {
                             article->topicField()->setText(u"The sea"_s);
                             click(article->generateButton());
                             if (!article->request())
                                 return std::nullopt;
                             return std::pair(article->request()->model, article->request()->reasoningEffort);
                         }};
         }},
        {"audience analysis",
         [&] {
             AudienceAnalysisDialogInputs inputs;
             inputs.settings = settings;
             auto dialog = std::make_unique<AudienceAnalysisDialog>(inputs, nullptr);
             auto *audience = dialog.get();
             return Made{std::move(dialog), [audience]() -> std::optional<std::pair<QString, AiReasoningEffort>> {
                             click(audience->analyzeButton());
                             if (!audience->request())
                                 return std::nullopt;
                             return std::pair(audience->request()->model, audience->request()->reasoningEffort);
                         }};
         }},
    };
    for (const auto &[name, make] : dialogs) {
        SCOPED_TRACE(name);
        Made made = make();
        made.dialog->show();
        auto *fields = made.dialog->findChild<AiTaskSettingsFields *>();
        ASSERT_NE(fields, nullptr);
        QComboBox *modelField = made.dialog->findChild<QComboBox *>(u"AiTaskModel"_s);
        ASSERT_EQ(modelField, fields->modelField());
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(modelField, Qt::Key_Down);
            QTest::keyClick(fields->reasoningField(), Qt::Key_Down);
        }
        const QString model = modelField->currentData().toString();
        const auto effort = AiReasoningEffort(fields->reasoningField()->currentData().toInt());
        EXPECT_NE(model, settings.model);
        EXPECT_NE(effort, AiReasoningEffort::modelDefault);
        EXPECT_EQ(made.send(), std::pair(model, effort));
    }
}

} // namespace
