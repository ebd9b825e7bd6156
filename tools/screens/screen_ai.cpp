// The AI screens: the connection settings, the revision request, its
// progress and comparison over a long chapter, the structure dialogs and the
// clipboard round trip with an outside assistant.
#include "data/ai/ai_settings_store.h"
#include "data/ai/in_memory_key_value_store.h"
#include "data/util/errors.h"
#include "features/ai/ai_article_generation_dialog.h"
#include "features/ai/ai_branch_translation_dialog.h"
#include "features/ai/ai_clipboard_export_dialog.h"
#include "features/ai/ai_clipboard_import_dialog.h"
#include "features/ai/ai_revision_comparison_screen.h"
#include "features/ai/ai_revision_dialog.h"
#include "ui_kit/ai_settings_dialog.h"
#include "ui_kit/ai_task_progress_dialog.h"
#include "features/ai/copy_branch_dialog.h"
#include "screen_registry.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

namespace zembra::screens {

namespace {

QString pick(const ScreenContext &context, const char *english, const char *russian)
{
    return context.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

// Goes straight into the revision, article and translation dialogs, without the store that the
// settings dialog is built on. Fields not set here keep the defaults of AiSettings.
AiSettings sampleSettings()
{
    AiSettings settings;
    settings.model = QStringLiteral("gpt-5.6-sol");
    settings.apiKey = QStringLiteral("sk-sample-key-for-screens");
    settings.reasoningEffort = AiReasoningEffort::medium;
    return settings;
}

QWidget *buildSettingsDialog(const ScreenContext &)
{
    // The store outlives every rendering; the dialog reads it once.
    static const auto credentials = std::make_shared<InMemoryKeyValueStore>();
    static AiSettingsStore store(credentials);
    // The statics are built once, on the first call, so entries from an earlier rendering are
    // still there. Clearing and refilling them before the dialog is made gives each rendering the
    // same start.
    credentials->entries.clear();
    credentials->entries.insert(QString::fromUtf16(AiSettingsStore::apiKeyKey),
                                QStringLiteral("sk-sample-key-for-screens"));
    credentials->entries.insert(QString::fromUtf16(AiSettingsStore::modelKey), QStringLiteral("gpt-5.6-terra"));
    auto *dialog = new AiSettingsDialog(store);
    // A failed check shows its message under the field.
    dialog->timeoutField()->setText(QStringLiteral("400"));
    // Nobody presses a button here, so the check is run by hand, after the value is in the field.
    dialog->validate();
    return dialog;
}

QWidget *buildRevisionDialog(const ScreenContext &context)
{
    auto *dialog = new AiRevisionDialog(2480, sampleSettings(), 56);
    dialog->presetChip(AiRevisionPreset::improveClarity)->setChecked(true);
    dialog->presetChip(AiRevisionPreset::shorten)->setChecked(true);
    dialog->customInstruction()->setPlainText(
        pick(context, "Keep the narrator's dry humour.", "Сохраните сухой юмор рассказчика."));
    return dialog;
}

QWidget *buildRevisionProgress(const ScreenContext &)
{
    return runningAiProgressDialog(QStringLiteral("Creating AI revision"));
}

QWidget *buildTaskProgressError(const ScreenContext &)
{
    return new AiTaskProgressDialog(QStringLiteral("Generating article"), [](AiCancellation) -> QCoro::Task<> {
        throw StateError(QStringLiteral("OpenAI returned 500: The server had an error while processing your request."));
        // Never reached, but needed: co_return makes the lambda a coroutine, so the exception is
        // kept in the task and comes out where the task is awaited. Without it the body would be a
        // plain function that throws during the call itself.
        co_return;
    });
}

// A long chapter and its revision: some sentences shortened, one replaced,
// one paragraph added.
QWidget *buildComparison(const ScreenContext &context)
{
    QStringList original;
    QStringList revised;
    for (int i = 1; i <= 40; ++i) {
        // The number runs from 11 to 50, which makes each of the forty paragraphs unique although
        // the wording is the same.
        const QString paragraph =
            pick(context,
                 "The keeper climbed the stairs again, counting each step as he had done for %1 years, and the lamp "
                 "at the top waited for him with its patient, salt-dimmed glass.",
                 "Смотритель снова поднялся по лестнице, считая ступени, как делал это %1 лет, и лампа наверху "
                 "ждала его за терпеливым, потускневшим от соли стеклом.")
                .arg(i + 10);
        original << paragraph;
        // The multiples of three from 3 to 39 give thirteen shortened paragraphs. The number in a
        // shortened paragraph matches its original, so paragraph 3 says 13 on both sides.
        if (i % 3 == 0)
            revised << pick(context, "The keeper climbed the stairs again; the lamp waited, as it had for %1 years.",
                            "Смотритель снова поднялся по лестнице; лампа ждала, как и %1 лет назад.")
                           .arg(i + 10);
        else
            revised << paragraph;
        // 7 is not a multiple of three, so the added paragraph follows an unchanged one. From here
        // on the revision is one paragraph ahead: original 8 stands at position 9, and the totals
        // are 40 and 41.
        if (i == 7)
            revised << pick(context, "Below, the sea kept its own count.", "Внизу море вело свой счёт.");
    }
    auto *screen = new AiRevisionComparisonScreen(original.join(QStringLiteral("\n\n")),
                                                  revised.join(QStringLiteral("\n\n")), 1.0, nullptr);
    return screen;
}

QWidget *buildArticleDialog(const ScreenContext &context)
{
    auto *dialog = new AiArticleGenerationDialog(sampleSettings(), context.russian ? "ru" : "en");
    dialog->topicField()->setText(pick(context, "Lighthouses of the northern coast", "Маяки северного побережья"));
    dialog->briefField()->setPlainText(
        pick(context, "For a general audience; mention the automation of the 1980s.",
             "Для широкой аудитории; упомянуть автоматизацию 1980-х."));
    return dialog;
}

QWidget *buildTranslationDialog(const ScreenContext &context)
{
    return new AiBranchTranslationDialog(sampleSettings(), context.russian ? "ru" : "en",
                                         pick(context, "Part 1. The tide", "Часть 1. Прилив"));
}

QWidget *buildCopyDialog(const ScreenContext &context)
{
    return new CopyBranchDialog(pick(context, "Part 1. The tide", "Часть 1. Прилив"));
}

QWidget *buildExportDialog(const ScreenContext &context)
{
    auto *dialog = new AiClipboardExportDialog(true);
    // click() goes through the same signals as a press by the user, which setChecked() would not
    // do; on a disabled button it has no effect.
    dialog->withChildrenSegment()->click();
    dialog->taskField()->setPlainText(
        pick(context, "Tighten the dialogue and keep the tone.", "Сделайте диалоги плотнее, сохранив тон."));
    return dialog;
}

QWidget *buildImportDialog(const ScreenContext &context)
{
    // %1 stands in both the opening and the closing marker, and arg() with two strings fills all
    // places in one pass. Both markers get the same id, and a %1 or %2 inside the section text
    // would be left as it is.
    const QString section = QStringLiteral("<!-- ZEMBRA-SECTION %1 -->\n%2\n<!-- /ZEMBRA-SECTION %1 -->\n\n");
    const QString answer =
        QStringLiteral("<!-- ZEMBRA-AI v1 project=unknown -->\n\n")
        + section.arg(QStringLiteral("0b9f5a54-8d1e-4c1c-9c55-2c1f0a3e7b10"),
                      pick(context, "The keeper climbed the stairs again.", "Смотритель снова поднялся по лестнице."))
        + section.arg(QStringLiteral("6f1d2e0c-3a4b-4c5d-8e9f-0a1b2c3d4e5f"),
                      pick(context, "Below, the sea kept its own count.", "Внизу море вело свой счёт."));
    return new AiClipboardImportDialog(answer);
}

QWidget *buildSettingsDialogErrors(const ScreenContext &context)
{
    // The cast is unchecked and relies on buildSettingsDialog() returning an AiSettingsDialog. The
    // refused timeout set there stays in its field, so only the other three fields are changed
    // here.
    auto *dialog = static_cast<AiSettingsDialog *>(buildSettingsDialog(context));
    // Every field refused at once: the dialog grows, the fields keep their size.
    dialog->endpointField()->setText(QStringLiteral("http://example.com/v1/responses"));
    dialog->modelField()->clear();
    dialog->keyField()->clear();
    // Checks again, since the run inside buildSettingsDialog() saw the fields as they were before
    // these changes.
    dialog->validate();
    return dialog;
}

QWidget *buildImportInvalid(const ScreenContext &context)
{
    auto *dialog = static_cast<AiClipboardImportDialog *>(buildImportDialog(context));
    // The same section twice: the markers cannot be read, nothing is offered.
    const QString twice = QStringLiteral("<!-- ZEMBRA-SECTION a -->\ntext\n<!-- /ZEMBRA-SECTION a -->\n");
    // Replaces the well-formed answer that the dialog was built with. No check is called by hand
    // as in the settings dialogs: the dialog has only the change of text to react to.
    dialog->answerField()->setPlainText(twice + twice);
    return dialog;
}

// The constructors of these objects do the work, during static initialization; nothing below
// refers to the objects again. If this file were linked from a static library, the linker could
// leave it out, and its screens with it. Builders are handed over by address and get their context
// when they are called.
const RegisterScreen settingsScreen{{QStringLiteral("ai_settings_dialog"), {620, 0}, &buildSettingsDialog}};
const RegisterScreen settingsErrorsScreen{
    {QStringLiteral("ai_settings_dialog_errors"), {620, 0}, &buildSettingsDialogErrors}};
const RegisterScreen importInvalidScreen{
    {QStringLiteral("ai_clipboard_import_invalid"), {780, 0}, &buildImportInvalid}};
const RegisterScreen revisionScreen{{QStringLiteral("ai_revision_dialog"), {760, 760}, &buildRevisionDialog}};
const RegisterScreen progressScreen{{QStringLiteral("ai_revision_progress"), {520, 0}, &buildRevisionProgress}};
const RegisterScreen errorScreen{{QStringLiteral("ai_task_progress_error"), {520, 0}, &buildTaskProgressError}};
const RegisterScreen comparisonScreen{{QStringLiteral("ai_revision_comparison"), {1280, 820}, &buildComparison}};
const RegisterScreen articleScreen{{QStringLiteral("ai_article_dialog"), {700, 0}, &buildArticleDialog}};
const RegisterScreen translationScreen{{QStringLiteral("ai_translation_dialog"), {660, 0}, &buildTranslationDialog}};
const RegisterScreen copyScreen{{QStringLiteral("copy_branch_dialog"), {480, 0}, &buildCopyDialog}};
const RegisterScreen exportScreen{{QStringLiteral("ai_clipboard_export_dialog"), {680, 640}, &buildExportDialog}};
const RegisterScreen importScreen{{QStringLiteral("ai_clipboard_import_dialog"), {780, 0}, &buildImportDialog}};

} // namespace

} // namespace zembra::screens
