// Enter in every field of every dialog of the program, in the real window with
// the host running, on a real X server: Enter does the dialog's main action
// or nothing. A button other than the main action that had the focus before
// (a segment, a chip, Cancel) must not catch it, and Enter must not dismiss
// the dialog. The dialogs are found in the source tree, so that a dialog
// added without a row in the table below fails here.
#include "real_window_test.h"
#include "screen_registry.h"
#include "source_tree.h"

#include "app/app_entry.h"
#include "data/library/database_location.h"
#include "data/records/records.h"
#include "data/records/planning_records.h"
#include "features/editor/planning_links_picker_dialog.h"
#include "features/idea_map/dialog_idea_map_prompts.h"
#include "features/idea_map/idea_map_structure_dialogs.h"
#include "features/media/media_prompts.h"
#include "features/settings/dialog_settings_prompts.h"
#include "features/workspace/text_question_dialog.h"
#include "l10n/localized_button.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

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
    {"CopyBranchDialog", "Create copy"},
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
    {"NewPlotThreadDialog"},
    {"NewRelationshipDialog"},
    {"NodeDraftDialog", "Create"},
    {"NodeGoalDialog", "nodeGoalSave"},
    {"PlanningCellDialog", "planningCellSave"},
    {"PlanningDeleteDialog"},
    {"PlanningDraftDialog"},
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
        launchWindow();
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
    static QDialog *shownDialog()
    {
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()); modal && modal->isVisible())
            return modal;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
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
        test::waitUntil([&] { return !dialog || QApplication::activeWindow() == dialog; }, 5000);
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
                test::waitUntil([&] { return QApplication::focusWidget() == button; }, 2000);
            }
            field->setFocus(Qt::TabFocusReason);
            test::waitUntil([&] {
                QWidget *focus = QApplication::focusWidget();
                return !field || (focus && (focus == field || field->isAncestorOf(focus)));
            }, 2000);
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

    QTimer watchdog;
    QPointer<QDialog> underTest;
    QSet<QString> tried;
    QStringList faults;
    QStringList fieldless;
    int fieldCount = 0;
    int presses = 0;
};

} // namespace

TEST_F(EnterInEveryDialog, EnterInAFieldPressesOnlyTheMainActionOfEachDialog)
{
    // Every dialog of the source tree has its row, and every row a dialog.
    const QSet<QString> inSource = dialogsInSource();
    QSet<QString> known;
    std::map<QString, const KnownDialog *> byKey;
    std::map<QString, const KnownDialog *> byObjectName;
    for (const KnownDialog &dialog : knownDialogs) {
        known.insert(QString::fromLatin1(dialog.key));
        byKey[QString::fromLatin1(dialog.key)] = &dialog;
        if (dialog.objectName)
            byObjectName[QString::fromLatin1(dialog.objectName)] = &dialog;
    }
    for (const QString &name : inSource - known)
        ADD_FAILURE() << "a dialog Enter is not tried in: " << qPrintable(name);
    for (const QString &name : known - inSource)
        ADD_FAILURE() << "no such dialog in the source tree: " << qPrintable(name);
    ASSERT_GT(inSource.size(), 50);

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
        if (tried.contains(QString::fromLatin1(found->second->key)))
            continue;
        report(QStringLiteral("Enter in ") + QString::fromLatin1(found->second->key) + QStringLiteral(" (screen ")
               + screen.name + u')');
        auto work = std::make_shared<QTemporaryDir>();
        const screens::ScreenRecipe *recipe = &screen;
        tryDialog(*found->second, execBuilt([recipe, work] {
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
        report(QStringLiteral("Enter in ") + QString::fromLatin1(key));
        tryDialog(*found->second, open);
    }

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
