// Enter in every field of every dialog of the program, in the real window with
// the host running, on a real X server: Enter does the dialog's main action
// or nothing, and in a one-line field of a dialog that makes an item it does
// that action. A button other than the main action that had the focus
// before (a segment, a chip, Cancel) must not catch it, and Enter must not
// dismiss the dialog. The dialogs are found in the source tree, so that a dialog
// added without a row in the table below fails here.
//
// And where each dialog and each question of the window first puts the focus,
// opened as the user meets it: Enter there, and in a second opening Space,
// pressed at once by a user still typing, keeps the user's work.
#include "real_window_test.h"
#include "screen_registry.h"
#include "source_tree.h"

#include "app/app_entry.h"
#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "data/records/records.h"
#include "data/records/planning_records.h"
#include "data/store/project_file_claim.h"
#include "features/editor/editor_controller.h"
#include "features/editor/planning_links_picker_dialog.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/idea_map/dialog_idea_map_prompts.h"
#include "features/idea_map/idea_map_structure_dialogs.h"
#include "features/media/media_prompts.h"
#include "features/settings/dialog_settings_prompts.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/text_question_dialog.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "session/command_registry.h"
#include "session/project_session_controller.h"
#include "session/workspace_command_ids.h"
#include "l10n/localized_button.h"
#include "support/event_wait.h"
#include "support/typed_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

using namespace zembra;

namespace {

// Every dialog of the program: a class derived from QDialog, or a QDialog
// built in place (named by its file and its place in the file, with the
// object name it carries). `mainAction` is what Enter in a field may press:
// the object name or the English caption of the dialog's main action (a
// form's Save, Apply, Create, Translate, Generate), alternatives split by
// "|", or none where the dialog has no main action.
struct KnownDialog
{
    const char *key;
    const char *mainAction = nullptr;
    const char *objectName = nullptr; // of a dialog built in place
    bool baseOnly = false;            // a frame that other dialogs derive from
    // A dialog that makes an item: Enter in any of its one-line fields does
    // the main action, as in "New structure item".
    bool enterMakes = false;
};

// clang-format off
const KnownDialog knownDialogs[] = {
    {"AiArticleGenerationDialog"},
    {"AiBranchTranslationDialog", "Translate"},
    {"AiClipboardExportDialog", "Copy for ChatGPT"},
    {"AiClipboardImportDialog", "Create AI version"},
    {"AiRevisionComparisonScreen"},
    {"AiRevisionDialog", "Generate revision"},
    {"AiSettingsDialog"},
    {"AiTaskProgressDialog"},
    {"AnalyticsSettingsDialog", "Recalculate"},
    {"AppearanceSettingsDialog", "Apply"},
    {"AudienceAnalysisDialog"},
    {"AudienceDeleteDialog"},
    {"AudienceReportPreview"},
    {"BoardFilterPickerDialog", "boardFilterApply"},
    {"CharacterRelationshipsDialog", "Add relationship"},
    {"CollectionDialogFrame", nullptr, nullptr, true},
    {"CollectionEditorDialog", "collectionEditorSave"},
    {"CollectionMembershipDialog", "collectionMembershipApply"},
    {"CollectionNodesDialog", "collectionNodesApply"},
    {"CommentBodyDialog", "Save"},
    {"ContinuousEditorScreen"},
    {"CopyBranchDialog", "Create copy", nullptr, false, true},
    {"DeadlinePickerDialog", "deadlinePickerOk"},
    {"DeleteCollectionDialog"},
    {"DemoBookPickerDialog"},
    {"FindReplaceDialog", "Find"},
    {"FullBookPreviewScreen"},
    {"IdeaConnectionDialog", "Save|Create"},
    {"IdeaMapGroupStructureDialog", "Create"},
    {"IdeaMapImportDialog", "Import"},
    {"IdeaMapNameDialog", "Save"},
    {"IdeaMapReferenceDialog"},
    {"IdeaMapStructureBranchDialog"},
    {"IdeaMapStructureConversionDialog", "Create"},
    {"IdeaNoteDialog", "Save"},
    {"ImageDetailsDialog", "Save"},
    {"ImagePickerDialog"},
    {"ManuscriptCheckDialog"},
    {"ManuscriptExportTemplateDialog", "Export"},
    {"ManuscriptImportTargetDialog"},
    {"NewCollectionDialog", "newCollectionCreate"},
    {"NewPlotThreadDialog", "newPlotThreadCreate", nullptr, false, true},
    {"NewRelationshipDialog"},
    {"NodeDraftDialog", "Create", nullptr, false, true},
    {"NodeGoalDialog", "nodeGoalSave"},
    {"PlanningCellDialog", "planningCellSave"},
    {"PlanningDeleteDialog"},
    {"PlanningDraftDialog", "planningDraftSave", nullptr, false, true},
    {"PlanningGridDialog"},
    {"PlanningLinksPickerDialog"},
    {"ProjectBackupManagerDialog"},
    {"ProjectTrashDialog"},
    {"RecentProjectsDialog"},
    {"SceneBoardEditDialog", "sceneBoardEditSave"},
    {"SettingsChoiceDialog"},
    {"StructureImportPlacementDialog", "Import"},
    {"TextPromptDialog", "Save"},
    {"TextQuestionDialog", "Save"},
    {"VersionComparisonDialog"},
    {"WritingGoalDialog", "writingGoalSave"},
    {"WritingGoalsDashboard"},
    {"WritingMoodPickerDialog"},
    {"src/features/editor/visual/visual_editor_dialogs.cpp#1", nullptr, "color-dialog"},
    {"src/features/editor/visual/visual_editor_dialogs.cpp#2", "link-insert", "link-dialog"},
    {"src/features/editor/visual/visual_editor_dialogs.cpp#3", "table-save", "table-dialog"},
    {"src/features/editor/visual/visual_editor_dialogs.cpp#4", "important-confirm", "important-dialog"},
    {"src/features/idea_map/dialog_idea_map_prompts.cpp#1", nullptr, "ideaMapConfirmation"},
    {"src/features/media/media_prompts.cpp#1", nullptr, "mediaConfirmationDialog"},
    {"src/features/settings/dialog_settings_prompts.cpp#1", nullptr, "WhatsNewPage"},
    {"src/features/workspace/workspace_dialog_prompts.cpp#1", nullptr, "WorkspacePromptDialog"},
};
// clang-format on

// The dialogs of the source tree: classes derived from QDialog (directly or
// through another dialog class), and QDialogs built in place, counted per file.
QSet<QString> dialogsInSource()
{
    std::map<QString, QString> bases; // class → base, for every class of src
    QMap<QString, int> inPlace;
    static const QRegularExpression derived(
        QStringLiteral(R"(\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+([\w:]+))"));
    static const QRegularExpression built(
        QStringLiteral(R"(\bnew\s+QDialog\s*[({]|\bQDialog\s+\w+\s*[({]|make_unique<\s*QDialog\s*>)"));
    test::forEachSourceFile([&](const QString &path, const QString &text) {
        if (!path.startsWith(QStringLiteral("src/")))
            return;
        const QString code = test::codeOnly(text);
        for (const auto &match : derived.globalMatch(code))
            bases[match.captured(1)] = match.captured(2);
        for (const auto &match : built.globalMatch(code)) {
            Q_UNUSED(match);
            ++inPlace[path];
        }
    });
    QSet<QString> dialogs;
    for (const auto &[name, base] : bases) {
        QString ancestor = base;
        for (int depth = 0; depth < 8 && ancestor != QStringLiteral("QDialog"); ++depth) {
            const auto found = bases.find(ancestor);
            if (found == bases.end())
                break;
            ancestor = found->second;
        }
        if (ancestor == QStringLiteral("QDialog"))
            dialogs.insert(name);
    }
    for (auto it = inPlace.cbegin(); it != inPlace.cend(); ++it) {
        for (int i = 1; i <= it.value(); ++i)
            dialogs.insert(it.key() + u'#' + QString::number(i));
    }
    return dialogs;
}

bool takesFocus(const QWidget *widget, const QWidget *dialog)
{
    return widget->window() == dialog && widget->isVisible() && widget->isEnabled()
           && (widget->focusPolicy() & Qt::TabFocus);
}

// A place Enter may be pressed in: anything that takes the focus but a push
// or tool button (check boxes count: they leave Enter to the dialog), and
// not the inner parts of a compound field.
bool isField(QWidget *widget, const QDialog *dialog)
{
    if (!takesFocus(widget, dialog) || widget->focusProxy())
        return false;
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QToolButton *>(widget))
        return false;
    for (QWidget *up = widget->parentWidget(); up && up != dialog; up = up->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox *>(up) || qobject_cast<QComboBox *>(up))
            return false;
    }
    return true;
}

// A text field of one line the user may type in: Enter there ends the input.
bool isOneLineField(const QWidget *widget)
{
    const auto *line = qobject_cast<const QLineEdit *>(widget);
    return line && !line->isReadOnly();
}

constexpr int kFieldsPerDialog = 12;

QList<QWidget *> fieldsOf(QDialog *dialog)
{
    QList<QWidget *> fields;
    for (QWidget *widget : dialog->findChildren<QWidget *>()) {
        if (isField(widget, dialog) && fields.size() < kFieldsPerDialog)
            fields.append(widget);
    }
    return fields;
}

QString describe(const QWidget *widget)
{
    QString name = widget->objectName();
    if (const auto *localized = qobject_cast<const LocalizedButton *>(widget))
        name = localized->englishText() + (name.isEmpty() ? QString() : QStringLiteral(" (") + name + u')');
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && name.isEmpty())
        name = button->text().isEmpty() ? button->toolTip() : button->text();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                          : name + QStringLiteral(" [") + QString::fromLatin1(widget->metaObject()->className()) + u']';
}

bool isMainAction(const QAbstractButton *button, const char *mainAction)
{
    if (!mainAction)
        return false;
    const auto *localized = qobject_cast<const LocalizedButton *>(button);
    for (const QString &main : QString::fromUtf8(mainAction).split(u'|')) {
        if (button->objectName() == main || (localized && localized->englishText() == main))
            return true;
    }
    return false;
}

// What a key pressed where a dialog first puts the focus may never press:
// - a button that deletes or discards the user's work, known by its English
//   caption (Discard, Don't save, Delete..., Remove..., Move to trash,
//   Clear..., Restore: a backup put back over the book, dropping what was
//   written since; Open anyway: a book taken from a program that may still
//   be writing it; Quit without saving: typed words that reached no file;
//   any answer that quits, such as Keep in a recovery copy and quit: the
//   program ends under a user still typing)
//   or its object name (one holding discard, delete, remove
//   or trash, but not a Cancel such as "deleteCollectionCancel");
// - Cancel (its caption, or an object name ending in "cancel"), which drops
//   what the user filled in or started, unless the dialog's own main action
//   deletes or discards: there Cancel is the safe answer.
bool cancels(const QAbstractButton *button)
{
    const auto *localized = qobject_cast<const LocalizedButton *>(button);
    const QString text = localized ? localized->englishText() : button->text();
    return text.compare(QStringLiteral("Cancel"), Qt::CaseInsensitive) == 0
           || button->objectName().endsWith(QStringLiteral("cancel"), Qt::CaseInsensitive);
}

bool dropsWork(const QAbstractButton *button)
{
    static const QRegularExpression caption(
        QStringLiteral(R"(^(discard|don't save|delete|remove|move to trash|clear|restore|open anyway|quit without saving)\b|\bquit$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression name(QStringLiteral("discard|delete|remove|trash"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto *localized = qobject_cast<const LocalizedButton *>(button);
    const QString text = localized ? localized->englishText() : button->text();
    return !cancels(button) && (caption.match(text).hasMatch() || name.match(button->objectName()).hasMatch());
}

bool drops(const QAbstractButton *button, bool cancelKeeps)
{
    return dropsWork(button) || (!cancelKeeps && cancels(button));
}

// A dialog whose main action (its filled button) deletes or discards.
bool mainActionDrops(const QDialog *dialog)
{
    for (const LocalizedButton *button : dialog->findChildren<LocalizedButton *>()) {
        if (button->isVisible() && button->kind() == ButtonKind::filled && dropsWork(button))
            return true;
    }
    return false;
}

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

std::vector<BookNode> sampleNodes()
{
    BookNode part;
    part.id = 1;
    part.title = QStringLiteral("Part One");
    part.nodeType = BookNodeType::part;
    BookNode chapter = part;
    chapter.id = 2;
    chapter.parentId = 1;
    chapter.title = QStringLiteral("The storm");
    chapter.nodeType = BookNodeType::chapter;
    return {part, chapter};
}

class EnterInEveryDialog : public test::RealWindowTest
{
protected:
    void SetUp() override
    {
        launchWindow(booksToOpen());
        if (IsSkipped() || HasFatalFailure())
            return;
        // Whatever a main action opens (a question, a file panel, a menu) is
        // closed again at once: only the dialog under test stays.
        watchdog.setInterval(10);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (underTest && modal && modal != underTest && modal->isVisible())
                modal->done(QDialog::Rejected);
        });
        watchdog.start();
    }

    void TearDown() override
    {
        watchdog.stop();
        RealWindowTest::TearDown();
    }

    // The books the window opens on.
    virtual QStringList booksToOpen() { return {}; }

    // Runs `open` (which shows the dialog modally and returns once it has
    // closed) and, while the dialog shows, presses Enter in its fields from
    // the `from`th on, until Enter closes it or presses a button. Answers
    // the field to go on with in a new opening, or -1 when all were tried.
    int openAndPress(const std::function<void()> &open, const KnownDialog &known, int from, bool &opened)
    {
        int next = -1;
        // Drives the dialog once it shows, on a turn of the dialog's loop.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QPointer<QDialog> dialog = shownDialog();
            if (!dialog)
                return;
            driver.stop();
            underTest = dialog;
            opened = true;
            next = pressInFields(dialog, known, from);
            underTest = nullptr;
            if (dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
        driver.start();
        open();
        driver.stop();
        return next;
    }

    // The dialog that shows over the window: the modal one, or else any
    // dialog window that shows.
    static QDialog *shownDialog(const char *objectName = nullptr)
    {
        const auto wanted = [objectName](const QDialog *dialog) {
            return dialog && dialog->isVisible()
                   && (!objectName || dialog->objectName() == QString::fromLatin1(objectName));
        };
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()); wanted(modal))
            return modal;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(top); wanted(dialog))
                return dialog;
        }
        return nullptr;
    }

    void fault(const QString &text)
    {
        report(QStringLiteral("  FAULT ") + text);
        faults << text;
    }

    int pressInFields(QPointer<QDialog> dialog, const KnownDialog &known, int from)
    {
        dialog->activateWindow();
        test::waitUntil([&] { return !dialog || QApplication::activeWindow() == dialog; });
        const QList<QWidget *> fields = dialog ? fieldsOf(dialog) : QList<QWidget *>();
        if (from == 0) {
            fieldCount += int(fields.size());
            if (fields.isEmpty())
                fieldless << QString::fromLatin1(known.key);
        }
        for (int i = from; i < fields.size(); ++i) {
            if (!dialog || !dialog->isVisible())
                return i;
            QPointer<QWidget> field = fields[i];
            if (!field || !isField(field, dialog))
                continue;
            const QString where = QString::fromLatin1(known.key) + QStringLiteral(", field ") + describe(field);
            // First a button other than the main action holds the focus, as
            // after a click or a Tab through it.
            QList<QPushButton *> others;
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (takesFocus(button, dialog) && !isMainAction(button, known.mainAction))
                    others.append(button);
            }
            if (!others.isEmpty()) {
                QPushButton *button = others[i % others.size()];
                button->setFocus(Qt::TabFocusReason);
                test::waitUntil([&] { return QApplication::focusWidget() == button; });
            }
            field->setFocus(Qt::TabFocusReason);
            test::waitUntil([&] {
                QWidget *focus = QApplication::focusWidget();
                return !field || (focus && (focus == field || field->isAncestorOf(focus)));
            });
            // A field that does not take the focus (the window would not
            // give it) is no place Enter is pressed in.
            QWidget *focus = QApplication::focusWidget();
            if (!field || !focus || (focus != field && !field->isAncestorOf(focus)))
                continue;
            if (auto *view = qobject_cast<QAbstractItemView *>(field.data());
                view && view->model() && !view->currentIndex().isValid() && view->model()->rowCount() > 0)
                view->setCurrentIndex(view->model()->index(0, 0));

            struct Fired
            {
                QString name;
                bool main;
            };
            QList<Fired> fired;
            {
                QObject listening;
                for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
                    const Fired what{describe(button), isMainAction(button, known.mainAction)};
                    QObject::connect(button, &QAbstractButton::clicked, &listening,
                                     [&fired, what] { fired.append(what); });
                }
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                test::settle();
            }
            const bool closed = !dialog || !dialog->isVisible();
            ++presses;
            for (const Fired &button : fired) {
                if (!button.main)
                    fault(where + QStringLiteral(": Enter pressed ") + button.name);
            }
            if (closed && fired.isEmpty() && dialog && dialog->result() != QDialog::Accepted)
                fault(where + QStringLiteral(": Enter dismissed the dialog"));
            // In a one-line field of a dialog that makes an item, Enter makes it.
            const bool mainFired =
                std::any_of(fired.cbegin(), fired.cend(), [](const Fired &button) { return button.main; });
            if (known.enterMakes && isOneLineField(field) && !mainFired && !closed)
                fault(where + QStringLiteral(": Enter did nothing"));
            if (closed || !fired.isEmpty())
                return i + 1 < fields.size() ? i + 1 : -1;
        }
        return -1;
    }

    // Opens the dialog as often as needed to press Enter in each field.
    void tryDialog(const KnownDialog &known, const std::function<void()> &open)
    {
        if (tried.contains(QString::fromLatin1(known.key)))
            return;
        tried.insert(QString::fromLatin1(known.key));
        int from = 0;
        for (int openings = 0; from >= 0 && openings <= kFieldsPerDialog; ++openings) {
            bool opened = false;
            from = openAndPress(open, known, from, opened);
            if (!opened) {
                fault(QString::fromLatin1(known.key) + QStringLiteral(": never showed"));
                break;
            }
        }
    }

    // Shows a dialog that a screen or a test built as the App does: a
    // dialog of the window, gone once its exec() returns.
    std::function<void()> execBuilt(std::function<QDialog *()> build)
    {
        return [this, build = std::move(build)] {
            QPointer<QDialog> dialog = build();
            if (!dialog)
                return;
            dialog->setParent(window, dialog->windowFlags() | Qt::Dialog);
            dialog->exec();
            delete dialog.data();
        };
    }

    // Runs `open` (which shows the dialog and returns once it has closed)
    // and, once the dialog shows and has taken the focus, presses the key
    // where the focus is, without moving it. A button that drops the user's
    // work must neither hold that first focus nor be pressed. Answers
    // whether the dialog showed.
    bool openAndPressAtFirstFocus(const std::function<void()> &open, const KnownDialog &known, const QString &name,
                                  Qt::Key key)
    {
        bool opened = false;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QPointer<QDialog> dialog = shownDialog(known.objectName);
            if (!dialog)
                return;
            driver.stop();
            underTest = dialog;
            opened = true;
            pressAtFirstFocus(dialog, name, key);
            underTest = nullptr;
            if (dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
            ++closedOpenings;
        });
        driver.start();
        open();
        driver.stop();
        return opened;
    }

    void pressAtFirstFocus(QPointer<QDialog> dialog, const QString &where, Qt::Key key)
    {
        dialog->activateWindow();
        test::waitUntil([&] { return !dialog || QApplication::activeWindow() == dialog; });
        if (!dialog)
            return;
        test::waitUntil([&] {
            QWidget *focus = QApplication::focusWidget();
            return !dialog || (focus && focus->window() == dialog);
        });
        if (!dialog)
            return;
        const bool cancelKeeps = mainActionDrops(dialog);
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window() != dialog)
            focus = nullptr;
        const QString keyName = key == Qt::Key_Space ? QStringLiteral("Space") : QStringLiteral("Enter");
        if (key != Qt::Key_Space)
            firstFocus[where] = focus ? describe(focus) : QStringLiteral("none");
        if (auto *button = qobject_cast<QAbstractButton *>(focus); button && drops(button, cancelKeeps))
            fault(where + QStringLiteral(": opens with the focus on ") + describe(button));
        QStringList fired;
        {
            QObject listening;
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
                if (!drops(button, cancelKeeps))
                    continue;
                const QString name = describe(button);
                QObject::connect(button, &QAbstractButton::clicked, &listening, [&fired, name] { fired << name; });
            }
            QTest::keyClick(focus ? focus : dialog.data(), key);
            test::settle();
        }
        ++presses;
        for (const QString &button : fired)
            fault(where + u' ' + keyName + QStringLiteral(" at the first focus pressed ") + button);
    }

    // Opens the dialog twice as the user meets it: Enter, then Space where
    // it first puts the focus. `name` tells the dialog in the report.
    void tryFirstFocus(const KnownDialog &known, const QString &name, const std::function<void()> &open)
    {
        if (tried.contains(name))
            return;
        tried.insert(name);
        report(QStringLiteral("First focus of ") + name);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            if (!openAndPressAtFirstFocus(open, known, name, key)) {
                fault(name + QStringLiteral(": never showed"));
                return;
            }
        }
    }

    // Every question of the window is one dialog class: each is told by
    // where it was asked.
    static QString nameOf(const KnownDialog &known, const QString &where)
    {
        const bool question =
            known.objectName && QLatin1String(known.objectName) == QLatin1String("WorkspacePromptDialog");
        const QString key = QString::fromLatin1(known.key);
        return question && !where.isEmpty() ? key + QStringLiteral(" (") + where + u')' : key;
    }

    // The first focus found in each dialog, for the report.
    void reportFirstFocus()
    {
        for (const auto &[name, focus] : firstFocus)
            report(QStringLiteral("  ") + name + QStringLiteral(": ") + focus);
        report(QStringLiteral("%1 dialogs and questions opened twice, %2 keys pressed at the first focus")
                   .arg(firstFocus.size())
                   .arg(presses));
    }

    // The dialogs as the user meets them: those the screens build, then
    // those no screen shows.
    using Visit = std::function<void(const KnownDialog &, const QString &where, const std::function<void()> &open)>;
    void forEachDialog(const Visit &visit);

    QTimer watchdog;
    QPointer<QDialog> underTest;
    std::map<QString, QString> firstFocus;
    int closedOpenings = 0;
    QSet<QString> tried;
    QStringList faults;
    QStringList fieldless;
    int fieldCount = 0;
    int presses = 0;
};

} // namespace

void EnterInEveryDialog::forEachDialog(const Visit &visit)
{
    std::map<QString, const KnownDialog *> byKey;
    std::map<QString, const KnownDialog *> byObjectName;
    for (const KnownDialog &dialog : knownDialogs) {
        byKey[QString::fromLatin1(dialog.key)] = &dialog;
        if (dialog.objectName)
            byObjectName[QString::fromLatin1(dialog.objectName)] = &dialog;
    }
    // The dialogs the screens build.
    for (const screens::ScreenRecipe &screen : screens::registeredScreens()) {
        std::unique_ptr<QWidget> built;
        {
            QTemporaryDir work;
            const screens::ScreenContext context{work.path(), AppThemePalette::graphite, Brightness::light, false};
            built.reset(screen.build(context));
        }
        auto *dialog = qobject_cast<QDialog *>(built.get());
        if (!dialog)
            continue;
        const QString className =
            QString::fromLatin1(dialog->metaObject()->className()).remove(QStringLiteral("zembra::"));
        const QString objectName = dialog->objectName();
        built.reset();
        const bool inPlace = className == QStringLiteral("QDialog");
        const auto found = inPlace ? byObjectName.find(objectName) : byKey.find(className);
        if (found == (inPlace ? byObjectName.end() : byKey.end())) {
            ADD_FAILURE() << "screen " << qPrintable(screen.name) << " shows a dialog not in the table: "
                          << qPrintable(className) << " " << qPrintable(objectName);
            continue;
        }
        auto work = std::make_shared<QTemporaryDir>();
        const screens::ScreenRecipe *recipe = &screen;
        visit(*found->second, QStringLiteral("screen ") + screen.name, execBuilt([recipe, work] {
                      const screens::ScreenContext context{work->path(), AppThemePalette::graphite, Brightness::light,
                                                           false};
                      return qobject_cast<QDialog *>(recipe->build(context));
                  }));
    }

    // The dialogs no screen shows.
    const auto items = [] {
        PlanningItem first;
        first.id = 1;
        first.type = PlanningItemType::location;
        first.name = QStringLiteral("Lighthouse");
        PlanningItem second = first;
        second.id = 2;
        second.name = QStringLiteral("Harbour");
        return std::vector<PlanningItem>{first, second};
    };
    const std::pair<const char *, std::function<void()>> others[] = {
        {"TextQuestionDialog", execBuilt([] {
             return new TextQuestionDialog(QStringLiteral("Rename version"), QStringLiteral("Version label"),
                                           QStringLiteral("Draft 1"), QStringLiteral("Save"), QStringLiteral("check"));
         })},
        {"IdeaMapStructureBranchDialog", execBuilt([] { return new IdeaMapStructureBranchDialog(sampleNodes()); })},
        {"IdeaMapStructureConversionDialog",
         execBuilt([] { return new IdeaMapStructureConversionDialog(3, sampleNodes()); })},
        {"PlanningLinksPickerDialog", execBuilt([items] {
             return new PlanningLinksPickerDialog(items(), {}, PlanningItemType::location);
         })},
        {"src/features/media/media_prompts.cpp#1",
         [this] {
             DialogMediaPrompts prompts;
             prompts.confirm(window, MediaConfirmation{QStringLiteral("Delete image?"), QStringLiteral("It goes."),
                                                       QStringLiteral("Delete"), QStringLiteral("delete")});
         }},
        {"src/features/idea_map/dialog_idea_map_prompts.cpp#1",
         [this] {
             DialogIdeaMapPrompts prompts;
             prompts.setParent(window);
             prompts.confirm(QStringLiteral("Delete card?"), QStringLiteral("The card goes."), QStringLiteral("Delete"));
         }},
        {"src/features/settings/dialog_settings_prompts.cpp#1", [this] { showWhatsNewPage(window); }},
    };
    for (const auto &[key, open] : others) {
        const auto found = byKey.find(QString::fromLatin1(key));
        ASSERT_NE(found, byKey.end()) << key;
        visit(*found->second, QString(), open);
    }
}

TEST_F(EnterInEveryDialog, EnterInAFieldPressesOnlyTheMainActionOfEachDialog)
{
    // Every dialog of the source tree has its row, and every row a dialog.
    const QSet<QString> inSource = dialogsInSource();
    QSet<QString> known;
    for (const KnownDialog &dialog : knownDialogs)
        known.insert(QString::fromLatin1(dialog.key));
    for (const QString &name : inSource - known)
        ADD_FAILURE() << "a dialog Enter is not tried in: " << qPrintable(name);
    for (const QString &name : known - inSource)
        ADD_FAILURE() << "no such dialog in the source tree: " << qPrintable(name);
    ASSERT_GT(inSource.size(), 50);

    forEachDialog([this](const KnownDialog &dialog, const QString &where, const std::function<void()> &open) {
        if (tried.contains(QString::fromLatin1(dialog.key)))
            return;
        report(QStringLiteral("Enter in ") + QString::fromLatin1(dialog.key)
               + (where.isEmpty() ? QString() : QStringLiteral(" (") + where + u')'));
        tryDialog(dialog, open);
    });

    for (const KnownDialog &dialog : knownDialogs) {
        if (!dialog.baseOnly && !tried.contains(QString::fromLatin1(dialog.key)))
            ADD_FAILURE() << "never opened: " << dialog.key;
    }
    report(QStringLiteral("%1 dialogs opened, Enter pressed %2 times in %3 fields; without a field: %4")
               .arg(tried.size())
               .arg(presses)
               .arg(fieldCount)
               .arg(fieldless.join(QStringLiteral(", "))));
    for (const QString &fault : faults)
        ADD_FAILURE() << qPrintable(fault);
}

namespace {

// The same dialogs, opened again for their first focus (a test of its own
// beside the Enter test, each well within its time).
class FirstFocusInEveryDialog : public EnterInEveryDialog
{
};

} // namespace

// Each dialog opens with its focus on its first field, on its main action, or
// on Cancel where the main action deletes or discards: Enter or Space pressed
// there at once (a user still typing) keeps the user's work.
TEST_F(FirstFocusInEveryDialog, EnterOrSpaceWhereADialogFirstPutsTheFocusDropsNothing)
{
    forEachDialog([this](const KnownDialog &dialog, const QString &where, const std::function<void()> &open) {
        tryFirstFocus(dialog, nameOf(dialog, where), open);
    });
    for (const KnownDialog &dialog : knownDialogs) {
        const QString key = QString::fromLatin1(dialog.key);
        const bool opened = std::any_of(tried.cbegin(), tried.cend(), [&key](const QString &name) {
            return name == key || name.startsWith(key + QStringLiteral(" ("));
        });
        if (!dialog.baseOnly && !opened)
            ADD_FAILURE() << "never opened: " << dialog.key;
    }
    reportFirstFocus();
    for (const QString &fault : faults)
        ADD_FAILURE() << qPrintable(fault);
}

namespace {

// The window on a book of two chapters, the first with a comment, where the
// questions of the window are asked as the user meets them.
class FirstFocusInTheWindowsQuestions : public EnterInEveryDialog
{
protected:
    QStringList booksToOpen() override
    {
        book = dir.filePath(QStringLiteral("book.zembra"));
        ProjectDatabase db(book);
        db.initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
        first = db.createNode(QStringLiteral("The storm"), BookNodeType::chapter);
        const qint64 version =
            db.createVersion(QStringLiteral("Rain over the harbour."), QStringLiteral("Draft 1"), first);
        db.createVersionComment(version, QStringLiteral("Check the tide tables."));
        second = db.createNode(QStringLiteral("The calm"), BookNodeType::chapter);
        db.createVersion(QStringLiteral("Sun over the bay."), QStringLiteral("Draft 1"), second);
        const qint64 wreck = db.createNode(QStringLiteral("The wreck"), BookNodeType::chapter);
        db.createVersion(QStringLiteral("Timber on the rocks."), QStringLiteral("Draft 1"), wreck);
        db.trashNode(wreck);
        // A second book among the recent ones, in the library the window
        // is launched with.
        const QString other = dir.filePath(QStringLiteral("other.zembra"));
        {
            ProjectDatabase otherBook(other);
            test::writeOneChapterBook(otherBook, QStringLiteral("en"), QStringLiteral("A quiet shore."));
        }
        // A third book that another computer may still have open: a claim
        // beside it that no lock here can prove.
        claimed = dir.filePath(QStringLiteral("shared.zembra"));
        {
            ProjectDatabase claimedBook(claimed);
            test::writeOneChapterBook(claimedBook, QStringLiteral("en"), QStringLiteral("A shared shore."));
        }
        QFile claim(ProjectFileClaim::lockFilePath(claimed));
        EXPECT_TRUE(claim.open(QIODevice::WriteOnly));
        claim.write("Zembra book claim\nprogram=Zembra\npid=4242\nuid=1000\nuser=anna\nhost=writers-laptop.local\n"
                    "machine=0123456789abcdef0123456789abcdef\nsince=2026-03-01T09:30:00Z\n");
        claim.close();
        setDatabaseFolderOverride(dir.filePath(QStringLiteral("library")));
        LibraryDatabase library;
        library.registerProject(other, QStringLiteral("Other book"));
        library.close();
        return {book};
    }

    void SetUp() override
    {
        EnterInEveryDialog::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                home = window->findChild<ZembraHome *>();
                QWidget *shown = editor();
                return home && shown && shown->isVisible() && !editor()->isReadOnly()
                       && !editor()->plainText().isEmpty();
            },
            60000));
    }

    ManuscriptVisualEditor *editor() const
    {
        return window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
    }

    // Shows a question through `ask` and waits until the test has answered
    // it (the question may be asked on a later turn).
    std::function<void()> asking(std::function<void()> ask)
    {
        return [this, ask = std::move(ask)] {
            const int before = closedOpenings;
            ask();
            test::waitUntil([&] { return closedOpenings > before; });
            test::settle();
        };
    }

    // Runs the window's command, which opens the dialog of the given object
    // name and returns once it has closed; in that dialog, `act` asks the
    // question, after which the dialog is closed.
    std::function<void()> inDialog(const char *command, const char *dialogName,
                                   std::function<void(QDialog *)> act)
    {
        return inDialog(
            [this, command] {
                EXPECT_TRUE(home->state().commands().run(QString::fromLatin1(command))) << command;
            },
            dialogName, std::move(act));
    }

    // The same with the dialog opened by `open`.
    std::function<void()> inDialog(std::function<void()> open, const char *dialogName,
                                   std::function<void(QDialog *)> act)
    {
        return asking([this, open = std::move(open), dialogName, act = std::move(act)] {
            QTimer helper;
            helper.setInterval(10);
            QObject::connect(&helper, &QTimer::timeout, [&] {
                QPointer<QDialog> dialog = shownDialog(dialogName);
                if (!dialog)
                    return;
                helper.stop();
                dialog->activateWindow();
                test::waitUntil([&] { return !dialog || QApplication::activeWindow() == dialog; });
                const int before = closedOpenings;
                if (dialog)
                    act(dialog);
                test::waitUntil([&] { return closedOpenings > before; });
                if (dialog && dialog->isVisible())
                    dialog->reject();
            });
            helper.start();
            open();
            test::waitUntil([&] { return !helper.isActive() && !shownDialog(dialogName); });
        });
    }

    template<typename Widget = QAbstractButton>
    static Widget *childOf(QWidget *parent, const char *objectName)
    {
        Widget *found = nullptr;
        test::waitUntil([&] {
            found = parent->findChild<Widget *>(QString::fromLatin1(objectName));
            return found && found->isVisible() && found->isEnabled();
        });
        return found;
    }

    // How many chapters' current versions hold the text, read through a
    // connection of the test's own.
    int chaptersHolding(const QString &text) const
    {
        SQLite::Database db(book.toStdString(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(5000);
        SQLite::Statement query(
            db, "SELECT COUNT(*) FROM node_versions WHERE is_current = 1 AND instr(content, ?) > 0");
        query.bind(1, text.toStdString());
        return query.executeStep() ? query.getColumn(0).getInt() : 0;
    }

    void click(const char *objectName)
    {
        auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(objectName));
        ASSERT_TRUE(button) << objectName;
        button->click();
    }

    QString book;
    QString claimed;
    qint64 first = 0;
    qint64 second = 0;
    ZembraHome *home = nullptr;
};

} // namespace

TEST_F(FirstFocusInTheWindowsQuestions, EnterOrSpaceInAQuestionAsTheUserMeetsItKeepsTheWork)
{
    WorkspaceWindowState &state = home->state();
    EditorController &editing = state.services().editorController();
    ProjectSessionController &session = state.services().projectSession();

    // Words typed in a chapter and, before the autosave, another chapter
    // clicked in the tree.
    const KnownDialog unsaved{"Unsaved changes", "Save", "WorkspacePromptDialog"};
    // The user is quicker than the autosave's pause.
    editing.holdAutosave();
    tryFirstFocus(unsaved, QString::fromLatin1(unsaved.key), asking([&] {
        ManuscriptVisualEditor *field = editor();
        ASSERT_TRUE(field);
        // Back in the window after the question before, as the user clicks
        // into the chapter.
        window->activateWindow();
        test::waitUntil([&] { return QApplication::activeWindow() == window; });
        field->setFocus(Qt::MouseFocusReason);
        test::waitUntil([&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == field || field->isAncestorOf(focus));
        });
        test::typeText(field, QStringLiteral(" The wind rose"));
        ASSERT_FALSE(editing.isSaved());
        const qint64 other = session.selectedNodeId() == first ? second : first;
        auto *tree = window->findChild<StructureTreeView *>(QStringLiteral("StructureTree"));
        ASSERT_TRUE(tree);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->rowRect(other).center());
    }));
    editing.releaseAutosave();
    // Enter, then Space, saved the words typed in each chapter.
    EXPECT_TRUE(test::waitUntil([&] { return chaptersHolding(QStringLiteral("The wind rose")) == 2; }))
        << chaptersHolding(QStringLiteral("The wind rose"));

    // The comment's delete button in the editor's details.
    const KnownDialog deleteComment{"Delete comment", nullptr, "WorkspacePromptDialog"};
    tryFirstFocus(deleteComment, QString::fromLatin1(deleteComment.key), asking([&] {
        // The details panel's comments, the panel opened first.
        auto *comments = window->findChild<QAbstractButton *>(QStringLiteral("InspectorTabComments"));
        if (!comments || !comments->isVisible())
            click("EditorDetailsPanel");
        ASSERT_TRUE(childOf(window, "InspectorTabComments"));
        click("InspectorTabComments");
        ASSERT_TRUE(childOf(window, "DeleteComment"));
        click("DeleteComment");
    }));

    // The structure pane's delete button on the selected chapter.
    const KnownDialog trash{"Move to trash", nullptr, "WorkspacePromptDialog"};
    tryFirstFocus(trash, QString::fromLatin1(trash.key), asking([&] { click("structure-delete"); }));

    // A chapter of the trash deleted for good.
    const KnownDialog deleteForGood{"Delete permanently", nullptr, "WorkspacePromptDialog"};
    tryFirstFocus(deleteForGood, QString::fromLatin1(deleteForGood.key),
                  inDialog(command_ids::showTrash, "projectTrashDialog", [](QDialog *dialog) {
                      if (QAbstractButton *button = childOf(dialog, "trashDelete"))
                          button->click();
                  }));

    // The ticked matches of a search replaced.
    const KnownDialog replace{"Replace selected matches", "Replace", "WorkspacePromptDialog"};
    tryFirstFocus(replace, QString::fromLatin1(replace.key),
                  inDialog(command_ids::findReplace, "FindReplaceDialog", [](QDialog *dialog) {
                      auto *find = childOf<QLineEdit>(dialog, "FindField");
                      auto *with = childOf<QLineEdit>(dialog, "ReplaceField");
                      if (!find || !with)
                          return;
                      // Replaced, the word is still there to find the next time.
                      find->setText(QStringLiteral("over"));
                      with->setText(QStringLiteral("over and over"));
                      if (QAbstractButton *search = childOf(dialog, "FindButton"))
                          search->click();
                      if (QAbstractButton *button = childOf(dialog, "ReplaceSelectedButton"))
                          button->click();
                  }));

    // Another book taken off the recent ones, in the list the current book's
    // button opens.
    const KnownDialog forget{"Remove from recent", nullptr, "WorkspacePromptDialog"};
    tryFirstFocus(forget, QString::fromLatin1(forget.key),
                  inDialog([this] { click("CurrentBookButton"); }, "RecentProjectsDialog", [](QDialog *dialog) {
                      if (QAbstractButton *button = childOf(dialog, "RecentProjectRemove"))
                          button->click();
                  }));

    // The book another computer may have open, opened from the desktop while
    // the window runs: the question the window's navigation asks itself.
    const KnownDialog claim{"Open the book anyway?", nullptr, "WorkspacePromptDialog"};
    tryFirstFocus(claim, QString::fromLatin1(claim.key), asking([this] { delegate->openProject(claimed); }));
    // Enter and Space both kept the book open before.
    ASSERT_TRUE(session.projectPath());
    EXPECT_EQ(QFileInfo(*session.projectPath()).canonicalFilePath(), QFileInfo(book).canonicalFilePath());

    // A backup made and restored: last, as it puts the book back.
    const KnownDialog restore{"Restore backup", nullptr, "WorkspacePromptDialog"};
    tryFirstFocus(restore, QString::fromLatin1(restore.key),
                  inDialog(command_ids::showBackupManager, "projectBackupManagerDialog", [](QDialog *dialog) {
                      if (!dialog->findChild<QAbstractButton *>(QStringLiteral("backupRestore"))) {
                          if (QAbstractButton *create = childOf(dialog, "backupCreate"))
                              create->click();
                      }
                      if (QAbstractButton *button = childOf(dialog, "backupRestore"))
                          button->click();
                  }));

    reportFirstFocus();
    for (const QString &fault : faults)
        ADD_FAILURE() << qPrintable(fault);
}
