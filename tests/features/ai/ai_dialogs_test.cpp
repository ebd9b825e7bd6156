// The AI dialogs and screens driven as the user drives them.
#include "data/ai/ai_clipboard_exchange_service.h"
#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/ai/test_http_server.h"
#include "features/ai/ai_article_generation_dialog.h"
#include "features/ai/ai_branch_translation_dialog.h"
#include "features/ai/ai_clipboard_export_dialog.h"
#include "features/ai/ai_clipboard_import_dialog.h"
#include "features/ai/ai_revision_comparison_screen.h"
#include "features/ai/ai_revision_dialog.h"
#include "features/ai/ai_revision_workflow.h"
#include "ui_kit/ai_settings_dialog.h"
#include "ui_kit/ai_task_progress_dialog.h"
#include "features/ai/copy_branch_dialog.h"
#include "ui_kit/ai_task_settings_fields.h"
#include "jobs/background_jobs.h"
#include "l10n/icon_button.h"
#include "l10n/localized_button.h"
#include "support/sanitizer_time.h"
#include "support/event_wait.h"
#include "support/stall_watch.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <gtest/gtest.h>

using namespace zembra;
using namespace zembra::test;

namespace {

void click(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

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
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }, 10000));

    EXPECT_FALSE(dialog->statusIsSuccess());
    EXPECT_TRUE(dialog->statusText().contains(QStringLiteral("Incorrect API key provided.")))
        << dialog->statusText().toStdString();
    EXPECT_FALSE(dialog->statusText().contains(QStringLiteral("sk-typed")));
    EXPECT_EQ(server.requests().back().header("Authorization"), QByteArray("Bearer sk-typed-but-unsaved"));
    EXPECT_EQ(credentials->entries, saved);

    // Success, then Cancel: still nothing stored.
    server.respondJson(R"({"output_text":"ok"})");
    click(dialog->testButton());
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }, 10000));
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
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }, 15000));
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

TEST(AiRevisionDialogTest, ScopePresetsAndTheRequest)
{
    AiSettings settings;
    settings.model = QStringLiteral("custom-model");
    {
        AiRevisionDialog dialog(120, settings, 0, nullptr);
        EXPECT_EQ(dialog.scope(), AiRevisionScope::wholeChapter);
        EXPECT_FALSE(dialog.selectionSegment()->isEnabled());
        EXPECT_EQ(dialog.selectionSegment()->text(), QStringLiteral("No text selected"));
    }
    AiRevisionDialog dialog(120, settings, 3, nullptr);
    EXPECT_EQ(dialog.scope(), AiRevisionScope::selection);
    EXPECT_EQ(dialog.selectionSegment()->text(), QStringLiteral("Selection (3 words)"));
    EXPECT_EQ(dialog.wholeChapterSegment()->text(), QStringLiteral("Whole chapter (120 words)"));
    // The stored model first, then the four presets.
    EXPECT_EQ(dialog.requestSettings()->modelField()->count(), 5);
    EXPECT_FALSE(dialog.generateButton()->isEnabled());
    dialog.customInstruction()->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(dialog.generateButton()->isEnabled());
    click(dialog.presetChip(AiRevisionPreset::shorten));
    click(dialog.presetChip(AiRevisionPreset::proofread));
    dialog.customInstruction()->setPlainText(QStringLiteral("  Keep it warm "));
    click(dialog.generateButton());
    ASSERT_TRUE(dialog.request());
    EXPECT_EQ(dialog.request()->model, QStringLiteral("custom-model"));
    EXPECT_EQ(dialog.request()->customInstruction, QStringLiteral("Keep it warm"));
    EXPECT_EQ(dialog.request()->summary(),
              QStringLiteral("Spelling, grammar, punctuation; Shorten; Keep it warm"));
}

TEST(AiRevisionComparisonScreenTest, ZoomStepsAndCountsWorkedOutInTheBackground)
{
    BackgroundJobs jobs;
    AiRevisionComparisonScreen screen(QStringLiteral("One two three"), QStringLiteral("One 2 three four"), 0.9,
                                      &jobs);
    ASSERT_TRUE(waitUntil([&] { return screen.compared(); }));
    EXPECT_EQ(screen.textScale(), 1.0);
    EXPECT_EQ(screen.zoomResetButton()->text(), QStringLiteral("100%"));
    EXPECT_FALSE(screen.zoomResetButton()->isEnabled());
    EXPECT_EQ(screen.diff()->stats.addedWords, 2);
    EXPECT_EQ(screen.diff()->stats.removedWords, 1);
    screen.changeTextScale(-1);
    EXPECT_EQ(screen.textScale(), 0.75);
    EXPECT_FALSE(screen.zoomOutButton()->isEnabled());
    for (int i = 0; i < 12; ++i)
        screen.changeTextScale(1);
    EXPECT_EQ(screen.textScale(), 4.0);
    EXPECT_FALSE(screen.zoomInButton()->isEnabled());
    QSignalSpy accepted(&screen, &QDialog::accepted);
    click(screen.acceptButton());
    EXPECT_EQ(accepted.count(), 1);
}

TEST(AiStructureDialogsTest, ArticleWordsLanguagesAndTheCopyTitle)
{
    AiSettings settings;
    AiArticleGenerationDialog article(settings, QStringLiteral("ru"), nullptr);
    EXPECT_EQ(article.language(), QStringLiteral("Russian"));
    article.topicField()->setText(QStringLiteral(" Sea "));
    const std::pair<const char *, bool> words[] = {{"299", false}, {"300", true}, {"10000", true}, {"10001", false},
                                                   {"", false}};
    for (const auto &[text, enabled] : words) {
        article.wordsField()->setText(QString::fromLatin1(text));
        EXPECT_EQ(article.generateButton()->isEnabled(), enabled) << text;
    }
    article.wordsField()->clear();
    QTest::keyClicks(article.wordsField(), QStringLiteral("5x00"));
    EXPECT_EQ(article.wordsField()->text(), QStringLiteral("500"));
    click(article.generateButton());
    ASSERT_TRUE(article.request());
    EXPECT_EQ(article.request()->topic, QStringLiteral("Sea"));
    EXPECT_EQ(article.request()->targetWords, 500);

    EXPECT_EQ(AiBranchTranslationDialog(settings, QStringLiteral("ru"), QStringLiteral("T"), nullptr).language(),
              QStringLiteral("English"));
    EXPECT_EQ(AiBranchTranslationDialog(settings, QStringLiteral("ru-RU"), QStringLiteral("T"), nullptr).language(),
              QStringLiteral("Russian"));

    CopyBranchDialog copy(QStringLiteral("Intro"), nullptr);
    EXPECT_EQ(copy.titleField()->text(), QStringLiteral("Copy of Intro"));
    copy.titleField()->setText(QStringLiteral("  "));
    copy.create();
    EXPECT_FALSE(copy.title());
}

TEST(AiClipboardDialogsTest, ExportScopeNotesAndTheImportStatusLine)
{
    {
        AiClipboardExportDialog alone(false, nullptr);
        EXPECT_FALSE(alone.withChildrenSegment()->isEnabled());
        EXPECT_FALSE(alone.notesBox()->isEnabled());
    }
    AiClipboardExportDialog exportDialog(true, nullptr);
    click(exportDialog.withChildrenSegment());
    exportDialog.notesBox()->click();
    click(exportDialog.currentSectionSegment());
    EXPECT_FALSE(exportDialog.notesBox()->isChecked());
    click(exportDialog.withChildrenSegment());
    EXPECT_TRUE(exportDialog.notesBox()->isChecked());
    exportDialog.taskField()->setPlainText(QStringLiteral("typed"));
    click(exportDialog.quickChip(2));
    EXPECT_EQ(exportDialog.taskField()->toPlainText(),
              QStringLiteral("Make the text more concise without losing important meaning."));
    click(exportDialog.currentSectionSegment());
    click(exportDialog.copyButton());
    ASSERT_TRUE(exportDialog.request());
    EXPECT_FALSE(exportDialog.request()->includeNotes);

    AiClipboardImportDialog importDialog(QString(), nullptr);
    EXPECT_EQ(importDialog.statusText(), QStringLiteral("The response will become a new version of the current section."));
    EXPECT_FALSE(importDialog.importButton()->isEnabled());
    const QString section = QStringLiteral("<!-- ZEMBRA-SECTION %1 -->\ntext\n<!-- /ZEMBRA-SECTION %1 -->\n");
    importDialog.answerField()->setPlainText(section.arg(QStringLiteral("a")) + section.arg(QStringLiteral("b"))
                                             + section.arg(QStringLiteral("c")));
    EXPECT_EQ(importDialog.statusText(), QStringLiteral("Marked sections recognized: 3"));
    importDialog.answerField()->setPlainText(section.arg(QStringLiteral("a")) + section.arg(QStringLiteral("a")));
    EXPECT_EQ(importDialog.statusText(), QStringLiteral("The Zembra section markers are invalid."));
    // Markers that cannot be read make no version: the button waits for a readable answer.
    EXPECT_FALSE(importDialog.importButton()->isEnabled());
    importDialog.answerField()->setPlainText(section.arg(QStringLiteral("a")));
    EXPECT_EQ(importDialog.statusText(), QStringLiteral("One marked section was recognized."));
    EXPECT_TRUE(importDialog.importButton()->isEnabled());
}

TEST(AiClipboardDialogsTest, ALongAnswerIsReadInTheBackgroundAndAnOversizedPasteIsRefused)
{
    AiClipboardImportDialog dialog(QString(), nullptr);
    const QString section = QStringLiteral("<!-- ZEMBRA-SECTION %1 -->\n%2\n<!-- /ZEMBRA-SECTION %1 -->\n");
    const QString body(AiClipboardImportDialog::inlineParseLength, u'x');
    dialog.answerField()->setPlainText(section.arg(QStringLiteral("a"), body) + section.arg(QStringLiteral("b"), body));
    ASSERT_TRUE(waitUntil([&] { return !dialog.reading(); }, 20000));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Marked sections recognized: 2"));
    EXPECT_TRUE(dialog.importButton()->isEnabled());

    // A paste that would make the answer larger than the AI service takes
    // leaves the field as it was and says why.
    dialog.answerField()->setPlainText(QStringLiteral("kept"));
    QApplication::clipboard()->setText(QString(qsizetype(AiClipboardExchangeService::maxResponseBytes), u'y'));
    dialog.answerField()->moveCursor(QTextCursor::End);
    dialog.answerField()->paste();
    EXPECT_EQ(dialog.answerField()->toPlainText(), QStringLiteral("kept"));
    EXPECT_EQ(dialog.statusText(), QStringLiteral("The AI response is larger than 8 MiB and cannot be imported"));
    QApplication::clipboard()->setText(QStringLiteral(" and pasted"));
    dialog.answerField()->paste();
    EXPECT_EQ(dialog.answerField()->toPlainText(), QStringLiteral("kept and pasted"));
    QApplication::clipboard()->clear();
}

// One revision call whose answer is not kept.
QCoro::Task<> reviseOnce(AiSettings settings, QStringList instructions, AiCancellation cancellation)
{
    QCoro::Task<QString> call = generateAiRevision(std::move(settings), std::move(instructions), QStringLiteral("T"),
                                                   QStringLiteral("x"), std::move(cancellation));
    co_await call;
}

TEST(AiTaskProgressDialogTest, AFailureOffersRetryAndEscapeDoesNotClose)
{
    int attempts = 0;
    AiTaskProgressDialog dialog(QStringLiteral("Generating article"), [&attempts](AiCancellation) -> QCoro::Task<> {
        if (++attempts == 1)
            throw StateError(QStringLiteral("first fails"));
        co_return;
    });
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return !dialog.running(); }));
    EXPECT_EQ(dialog.errorText(), QStringLiteral("first fails"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    click(dialog.retryButton());
    ASSERT_TRUE(waitUntil([&] { return accepted.count() == 1; }));
    EXPECT_EQ(attempts, 2);
}

// A request that the server never answers: the window keeps painting while
// the progress dialog waits, and the time-out ends in the error with Retry.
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
    dialog.show();
    StallWatch watch;
    ASSERT_TRUE(waitUntil([&] { return !dialog.running(); }, 20000));
    EXPECT_GE(watch.elapsedMs(), 9000);
    // The window answered all along; the bound leaves room for a busy machine
    // (on a quiet one the longest gap stays under 50 ms).
    std::printf("longest stall during the request: %lld ms\n", static_cast<long long>(watch.longestGapMs()));
    EXPECT_LT(double(watch.longestGapMs()), 250 * kSanitizerTimeFactor) << "longest stall " << watch.longestGapMs() << " ms";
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
    QElapsedTimer stoppedAt;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<AiTaskProgressDialog *>(QApplication::activeModalWidget());
        if (!dialog || server.requests().size() != 1 || stoppedAt.isValid())
            return;
        EXPECT_TRUE(dialog->stopButton()->isVisible());
        stoppedAt.start();
        click(dialog->stopButton());
    });
    stopper.start(20);
    QCoro::Task<std::optional<QString>> shown = showAiTaskProgressDialog<QString>(
        nullptr, QStringLiteral("Creating AI revision"), [settings, instructions](AiCancellation c) {
            return generateAiRevision(settings, instructions, QString::fromLatin1("T"), QString::fromLatin1("x"), c);
        });
    EXPECT_EQ(awaitTask(std::move(shown)), std::nullopt);
    ASSERT_TRUE(stoppedAt.isValid());
    EXPECT_TRUE(waitUntil([&] { return server.closedConnectionCount() == 1; }, 1000));
    EXPECT_LT(stoppedAt.elapsed(), 1000);
}

} // namespace
