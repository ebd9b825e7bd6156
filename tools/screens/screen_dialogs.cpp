// The small dialogs and menus of the editor mode (questions, the new-item
// dialog, the comment and version dialogs, the visual editor's dialogs, the
// structure pane's menus) and the window in focus mode, without a book and
// at its narrowest.
#include "inert_actions.h"
#include "screen_registry.h"
#include "sample_media_project.h"

#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "features/editor/comment_body_dialog.h"
#include "features/editor/visual/visual_editor_dialogs.h"
#include "features/structure/book_structure_pane.h"
#include "features/structure/node_draft_dialog.h"
#include "features/structure/structure_tree_delegate.h"
#include "features/structure/structure_tree_view.h"
#include "features/workspace/book_claim_texts.h"
#include "features/workspace/workspace_dialog_prompts.h"
#include "features/workspace/zembra_home.h"
#include "features/workspace/zembra_home_state.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "session/project_session_controller.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
#include "jobs/background_jobs.h"
#include "session/command_registry.h"
#include "session/workspace_save_registry.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QThreadPool>

#include <memory>
#include <optional>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace zembra;
using namespace zembra::screens;

namespace {

QString pick(const ScreenContext &context, const char *english, const char *russian)
{
    return context.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

// A question as the window asks it; the answer goes nowhere.
QWidget *question(const UiText &title, const UiText &text, std::vector<PromptAction> actions)
{
    static std::optional<int> ignored;
    return WorkspaceDialogPrompts::createChoiceDialog(nullptr, title, text, actions, ignored);
}

QWidget *buildUnsavedChanges(const ScreenContext &)
{
    return question(QStringLiteral("Unsaved changes"), QStringLiteral("Save the current chapter before continuing?"),
                    {{QStringLiteral("Discard"), PromptActionKind::text, QString(), true},
                     {QStringLiteral("Cancel"), PromptActionKind::text, QString()},
                     {QStringLiteral("Save"), PromptActionKind::filled, QStringLiteral("save")}});
}

// The same question over a book that cannot take the words (here one the
// user may only read), before another book opens.
QWidget *buildUnsavedInReadOnlyBook(const ScreenContext &context)
{
    const UiText where = UiText::withValues(
        QStringLiteral("Then Zembra opens {path}."),
        {{QStringLiteral("path"), pick(context, "/home/anna/Books/Lighthouse.zembra", "/home/anna/Книги/Маяк.zembra")}});
    return question(QStringLiteral("Unsaved changes"),
                    WorkspaceNavigationController::unsaveableWordsText(
                        WorkspaceNavigationController::readOnlyWordsText(), where),
                    WorkspaceNavigationController::unsavedChangesActions(true));
}

// The question for a claim left on a shared folder by another computer.
QWidget *buildClaimQuestion(const ScreenContext &)
{
    ProjectClaimDetails claim;
    claim.refusal = ProjectClaimRefusal::unproven;
    claim.place = ProjectClaimPlace::otherComputer;
    claim.computer = QStringLiteral("writers-laptop.local");
    claim.user = QStringLiteral("anna");
    claim.since = QDateTime(QDate(2026, 3, 1), QTime(9, 30));
    claim.claimFileName = QStringLiteral(".Novel.zembra.lock");
    return question(bookClaimQuestionTitle(), bookClaimQuestionText(claim), bookClaimQuestionActions());
}

// What a quit asks while typed words cannot reach the book.
QWidget *buildUnsavedWords(const ScreenContext &)
{
    return question(unsavedWordsQuestionTitle(), unsavedWordsQuestionText(), unsavedWordsQuestionActions());
}

QWidget *buildMoveToTrash(const ScreenContext &context)
{
    const UiText text = UiText("Move \"") + pick(context, "Chapter 2. The letter", "Глава 2. Письмо")
                        + UiText("\" and its children to trash?");
    return question(QStringLiteral("Move to trash"), text,
                    {{QStringLiteral("Cancel")},
                     {QStringLiteral("Move to trash"), PromptActionKind::filled, QStringLiteral("delete"), true}});
}

QWidget *buildDeleteComment(const ScreenContext &)
{
    return question(QStringLiteral("Delete comment"), QStringLiteral("Delete this editorial comment?"),
                    {{QStringLiteral("Cancel"), PromptActionKind::text, QString()},
                     {QStringLiteral("Delete"), PromptActionKind::filled, QStringLiteral("delete"), true}});
}

QWidget *buildNodeDraft(const ScreenContext &context)
{
    return new NodeDraftDialog(pick(context, "Chapter 4", "Глава 4"), BookNodeType::chapter);
}

QWidget *buildRenameVersion(const ScreenContext &context)
{
    return new TextPromptDialog(QStringLiteral("Rename version"), QStringLiteral("Version label"),
                                pick(context, "Draft 2, after the editor's notes", "Черновик 2, после правки"));
}

QString quoted(const ScreenContext &context)
{
    return pick(context, "The keeper climbed the stairs again, counting each step as his father had taught him.",
                "Смотритель снова поднялся по лестнице, считая ступени, как учил его отец.");
}

QWidget *buildNewComment(const ScreenContext &context)
{
    return new CommentBodyDialog(quoted(context), QString());
}

QWidget *buildEditComment(const ScreenContext &context)
{
    return new CommentBodyDialog(quoted(context), pick(context, "Check how many steps the tower has: 112 in chapter 1.",
                                                       "Сколько ступеней в башне? В главе 1 их 112."));
}

QWidget *buildColor(bool highlight)
{
    static std::optional<QString> ignored;
    return QtVisualEditorDialogs::createColorDialog(nullptr, highlight, ignored);
}

QWidget *buildLink(const ScreenContext &context)
{
    static std::optional<VisualEditorLink> ignored;
    return QtVisualEditorDialogs::createLinkDialog(nullptr, pick(context, "lighthouse history", "история маяка"),
                                                   ignored);
}

QWidget *buildTable(const ScreenContext &context)
{
    static std::optional<ManuscriptTable> ignored;
    const auto cell = [](const QString &text) { return ManuscriptTableCell{{ManuscriptTextRun{text}}}; };
    ManuscriptTable table;
    table.rows = {{cell(pick(context, "Ship", "Судно")), cell(pick(context, "Arrived", "Прибыло")),
                   cell(pick(context, "Crew", "Экипаж"))},
                  {cell(QStringLiteral("Marianne")), cell(pick(context, "12 March", "12 марта")), cell(QStringLiteral("14"))},
                  {cell(QStringLiteral("North Star")), cell(pick(context, "2 April", "2 апреля")), cell(QStringLiteral("9"))}};
    table.columnAlignments = {std::nullopt, std::nullopt, ManuscriptTextAlignment::right};
    return QtVisualEditorDialogs::createTableDialog(nullptr, table, ignored);
}

QWidget *buildImportant(const ScreenContext &context)
{
    static std::optional<QString> ignored;
    return QtVisualEditorDialogs::createImportantDialog(
        nullptr, QStringLiteral("Insert"),
        pick(context, "The lamp must be lit before sunset, whatever the weather.",
             "Лампу зажигают до заката, в любую погоду."),
        ignored);
}

// A small book for the structure pane: a part with chapters, a folder and
// a note.
std::shared_ptr<ProjectDatabase> structureBook(const ScreenContext &context)
{
    auto db = std::make_shared<ProjectDatabase>(QDir(context.workDir).filePath(QStringLiteral("menus.zembra")));
    db->initializeProject(pick(context, "The Lighthouse Keeper", "Смотритель маяка"), context.russian ? "ru" : "en");
    const qint64 part = db->createNode(pick(context, "Part One", "Часть первая"), BookNodeType::part, {});
    const char *const english[] = {"Chapter 1. The storm", "Chapter 2. The letter", "Chapter 3. The island"};
    const char *const russian[] = {"Глава 1. Шторм", "Глава 2. Письмо", "Глава 3. Остров"};
    for (int i = 0; i < 3; ++i) {
        CreateNodeOptions options;
        options.parentId = part;
        db->createNode(pick(context, english[i], russian[i]), BookNodeType::chapter, options);
    }
    db->createNode(pick(context, "Research", "Материалы"), BookNodeType::folder, {});
    db->createNode(pick(context, "Ideas for the ending", "Идеи для финала"), BookNodeType::note, {});
    return db;
}

constexpr int kPaneWidth = 340;

// The structure pane with the second chapter selected, and one of its menus
// drawn open where it pops up; or (which 3) the third chapter, a short
// title, selected and dragged by its handle.
QWidget *structureWithMenu(const ScreenContext &context, int which)
{
    auto db = structureBook(context);
    BookStructurePaneInputs in;
    in.projectPath = db->path();
    in.nodes = db->listNodes();
    const QChar selected = which == 3 ? u'3' : u'2';
    for (BookNode &node : in.nodes) {
        if (node.nodeType == BookNodeType::chapter && node.title.contains(selected)) {
            if (which == 3)
                node.title = pick(context, "Buffet", "Буфет");
            in.selectedNodeId = node.id;
            in.selectedNode = node;
        }
    }
    in.actions = &screens::inertActions<screens::InertLibraryActions>();

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("MenuPage"));
    page->setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(page, ColorRole::surface);
    auto *pane = new BookStructurePane(in, page);
    pane->setGeometry(0, 0, kPaneWidth, 560);
    // Laid out once, so that the rows and buttons have their places.
    page->resize(kPaneWidth + 260, 560);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    QApplication::processEvents();

    QMenu *menu = nullptr;
    QPoint at;
    if (which == 0) {
        menu = pane->rootMenu();
        auto *button = pane->findChild<QWidget *>(QStringLiteral("root-creation-menu"));
        at = button ? button->mapTo(page, QPoint(0, button->height())) : QPoint(12, 48);
    } else if (which == 1) {
        menu = pane->exportMenu();
        auto *button = pane->findChild<QWidget *>(QStringLiteral("structure-export-menu"));
        at = button ? button->mapTo(page, QPoint(0, button->height())) : QPoint(120, 48);
    } else if (which == 2) {
        // A click on the selected row's status chip opens its menu.
        StructureTreeView *tree = pane->tree();
        const QRect row = tree->rowRect(*in.selectedNodeId);
        const QRect chip = StructureTreeDelegate::chipRect(row, *in.selectedNode);
        QMouseEvent press(QEvent::MouseButtonPress, chip.center(), tree->viewport()->mapToGlobal(chip.center()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &press);
        menu = tree->statusMenu();
        at = tree->viewport()->mapTo(page, chip.bottomLeft());
    } else {
        // The row's card as the pointer carries it (held at its left end),
        // moved down and to the left of the handle, which stays faded in
        // place.
        StructureTreeView *tree = pane->tree();
        tree->rowDelegate()->setDraggedNodeId(in.selectedNodeId);
        const QRect handle = StructureTreeDelegate::handleRect(tree->rowRect(*in.selectedNodeId));
        auto *card = new QLabel(page);
        card->setObjectName(QStringLiteral("structureDragCard"));
        // The card stands for the picture the platform carries under the
        // pointer; the tree draws it in the theme in force.
        followTheme(card, [card, tree, title = in.selectedNode->title]() {
            card->setPixmap(tree->dragCard(title).picture);
            card->adjustSize();
        });
        card->move(tree->viewport()->mapTo(page, handle.center() + QPoint(-150, 64)));
        card->show();
        card->raise();
    }
    if (menu) {
        menu->hide();
        menu->setParent(page, Qt::Widget);
        menu->setAttribute(Qt::WA_DontShowOnScreen, false);
        menu->adjustSize();
        menu->move(at);
        menu->show();
        menu->raise();
    }
    page->hide();
    keepAlive(page, db);
    return page;
}

// A short book with a folder, in the rendering's language.
QString writeBook(const ScreenContext &context)
{
    const QString path = QDir(context.workDir).filePath(QStringLiteral("window.zembra"));
    ProjectDatabase db(path);
    db.initializeProject(pick(context, "The Lighthouse Keeper", "Смотритель маяка"),
                         context.russian ? QStringLiteral("ru") : QStringLiteral("en"), WritingMood::novel);
    const qint64 part = db.createNode(pick(context, "Part One", "Часть первая"), BookNodeType::part, {});
    CreateNodeOptions options;
    options.parentId = part;
    const qint64 chapter = db.createNode(pick(context, "The Storm", "Шторм"), BookNodeType::chapter, options);
    db.createVersion(pick(context,
                          "The wind came in from the west before dawn, and by noon the sea had turned the grey of "
                          "old pewter.\n\nThe keeper climbed to the gallery and stood at the rail for a long time, "
                          "counting the waves.",
                          "Ветер пришёл с запада ещё до рассвета, и к полудню море стало серым, как старое олово.\n\n"
                          "Смотритель поднялся на галерею и долго стоял у перил, считая волны."),
                     QStringLiteral("Draft 1"), chapter);
    db.createNode(pick(context, "Research", "Материалы"), BookNodeType::folder, {});
    db.close();
    return path;
}

void settle()
{
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

// A recovery copy as the program names it, in a user's data folder.
const QString recoveryCopySample =
    QStringLiteral("/home/anna-maria/.local/share/Zembra/Recovered/Mayak (recovered 2026-03-01 09-30-00).zembra");

// Root may write any file whatever its permissions say, and the screens run
// as root in CI: a book made read-only would still open for writing there.
// While the read-only book's screen exists, the interface thread gives up
// that right (CAP_DAC_OVERRIDE, from its effective set only, so that it can
// take it back once the screen is gone and no other screen is built without
// it). Capabilities belong to a thread: the book is opened, claimed and saved
// on the interface thread; the background jobs only read it, which its owner
// may still do. A thread started meanwhile (Qt's painting helpers, the jobs'
// pool) starts without the right, as an ordinary user's would; the idle ones
// are ended when it is taken back, so that later screens get new threads
// that have it.
class WithoutPermissionOverride
{
public:
    WithoutPermissionOverride()
    {
        if (::geteuid() != 0)
            return; // an ordinary user may not write a read-only file anyway
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        __u32 &effective = data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective;
        if ((effective & CAP_TO_MASK(CAP_DAC_OVERRIDE)) == 0)
            return; // not held (a container may not grant it)
        effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        _dropped = ::syscall(SYS_capset, &header, data) == 0;
    }

    ~WithoutPermissionOverride()
    {
        if (!_dropped)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        // Still in the permitted set: the thread may raise it again.
        data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective |= CAP_TO_MASK(CAP_DAC_OVERRIDE);
        ::syscall(SYS_capset, &header, data);
        // Without waiting: a pool still at work keeps its threads.
        for (QThreadPool *pool : {QThreadPool::globalInstance(), detail::jobPool()})
            pool->waitForDone(0);
    }

    WithoutPermissionOverride(const WithoutPermissionOverride &) = delete;
    WithoutPermissionOverride &operator=(const WithoutPermissionOverride &) = delete;

private:
    bool _dropped = false;
};

enum class WindowState {
    focus,
    folder,
    noBook,
    chapter,
    claimedElsewhere,
    writtenBack,
    recoveryCopyNamed,
    readOnly,
    readerHolds,
    sideFileHeldBack,
    backupsFolderForeign,
};

// What the window says, until it is closed, of a book shared with other users
// and other programs; fixed places, so that every picture is the same.
std::optional<UiText> sharedBookMessage(WindowState state)
{
    switch (state) {
    case WindowState::readerHolds: return WorkspaceNavigationController::heldBackText();
    case WindowState::sideFileHeldBack:
        return UiText("Save failed: ")
               + UiText::withValues(QStringLiteral("The book was not read or saved because of {file}: a link, a folder, "
                                                   "a special file or another user's file beside it. Remove it or move "
                                                   "it away, then try again."),
                                    {{QStringLiteral("file"), QStringLiteral("/srv/shared/Mayak.zembra-journal")}});
    case WindowState::backupsFolderForeign:
        return UiText::withValues(QStringLiteral("The backups folder {folder} is a link, a file or another user's "
                                                 "folder: Zembra writes no backup there. Move it away, and Zembra makes "
                                                 "a folder of its own."),
                                  {{QStringLiteral("folder"), QStringLiteral("/srv/shared/backups")}});
    default: return std::nullopt;
    }
}

QWidget *buildWindow(const ScreenContext &context, WindowState state)
{
    ZembraHomeInputs inputs;
    if (state != WindowState::noBook)
        inputs.initialProjectPath = writeBook(context);
    int claimHolder = -1;
    if (state == WindowState::claimedElsewhere) {
        // A program on another computer holds the book through a network
        // folder that carries its lock: the opening is refused and the
        // message names that computer.
        const QString book = *inputs.initialProjectPath;
        claimHolder = ::open(QFile::encodeName(book).constData(), O_RDWR | O_CLOEXEC);
        struct flock lock
        {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = off_t(ProjectFileClaim::lockOffset);
        lock.l_len = 1;
        if (claimHolder >= 0)
            ::fcntl(claimHolder, F_OFD_SETLK, &lock);
        QFile claim(ProjectFileClaim::lockFilePath(book));
        if (claim.open(QIODevice::WriteOnly))
            claim.write("Zembra book claim\nprogram=Zembra\npid=4242\nuid=1000\nuser=anna\n"
                        "host=writers-laptop.local\nmachine=0123456789abcdef0123456789abcdef\n"
                        "since=2026-03-01T09:30:00Z\n");
    }
    // A book this user may only read: the window opens it read-only, says so
    // until it is closed and marks the app bar.
    std::shared_ptr<WithoutPermissionOverride> readOnly;
    if (state == WindowState::readOnly) {
        QFile::setPermissions(*inputs.initialProjectPath,
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        readOnly = std::make_shared<WithoutPermissionOverride>();
    }
    ZembraHomeEnvironment environment;
    environment.libraryFolder = QDir(context.workDir).filePath(QStringLiteral("library"));
    // A Russian user's system speaks Russian: the first run opens the Russian guide.
    const bool russian = context.russian;
    environment.systemLocale = [russian]() { return QLocale(russian ? QLocale::Russian : QLocale::English); };
    auto *home = new ZembraHome(std::move(inputs), std::move(environment));
    if (claimHolder >= 0)
        QObject::connect(home, &QObject::destroyed, [claimHolder]() { ::close(claimHolder); });
    // Given back only once the window and its book are gone: the window's
    // last save runs as it is destroyed.
    if (readOnly)
        QObject::connect(home, &QObject::destroyed, [readOnly]() mutable { readOnly.reset(); });
    settle();
    if (state == WindowState::noBook || state == WindowState::claimedElsewhere)
        return home;
    const BookNodeType wanted = state == WindowState::folder ? BookNodeType::folder : BookNodeType::chapter;
    for (const BookNode &node : home->state().services().projectSession().nodes()) {
        if (node.nodeType == wanted) {
            home->state().run(home->state().controllers().navigation().selectNode(node.id));
            break;
        }
    }
    settle();
    if (state == WindowState::writtenBack) {
        // The book's file was deleted while it was open and written back at
        // its place: the window says so until read. A fixed place, so that
        // every picture of the screen is the same.
        home->state().showLastingMessage(UiText::withValues(
            QStringLiteral("The book's file was deleted or moved to the Trash; Zembra wrote it back at {path}"),
            {{QStringLiteral("path"), QStringLiteral("/tmp/Mayak/Mayak.zembra")}}));
        // The lasting message covers the passing "opened" one, whose end is
        // held while the screen is pictured.
        settle();
    }
    if (state == WindowState::recoveryCopyNamed) {
        // A start after an end that kept unsaved words in a recovery copy:
        // the window names the copy, offers to open it, and the name can be
        // selected. A fixed path, so that every picture is the same.
        emit home->state().lastingMessageShown(
            UiText::withValues(QStringLiteral("Words that could not be saved when Zembra last ended are kept in a "
                                              "recovery copy: {path}"),
                               {{QStringLiteral("path"), recoveryCopySample}}),
            MessageAction{UiText("Open"), []() {}});
        settle();
    }
    if (const std::optional<UiText> said = sharedBookMessage(state)) {
        home->state().showLastingMessage(*said);
        settle();
    }
    if (state == WindowState::focus) {
        home->state().run(home->state().toggleFocusMode());
        settle();
    }
    return home;
}

const RegisterScreen unsavedScreen{{QStringLiteral("unsaved_changes_dialog"), {480, 0}, &buildUnsavedChanges}};
const RegisterScreen unsavedReadOnlyScreen{
    {QStringLiteral("unsaved_changes_read_only_book_dialog"), {480, 0}, &buildUnsavedInReadOnlyBook}};
const RegisterScreen claimQuestionScreen{{QStringLiteral("book_claim_question_dialog"), {520, 0}, &buildClaimQuestion}};
const RegisterScreen unsavedWordsScreen{{QStringLiteral("unsaved_words_quit_dialog"), {480, 0}, &buildUnsavedWords}};
const RegisterScreen trashScreen{{QStringLiteral("move_to_trash_dialog"), {480, 0}, &buildMoveToTrash}};
const RegisterScreen deleteCommentScreen{{QStringLiteral("delete_comment_dialog"), {480, 0}, &buildDeleteComment}};
const RegisterScreen nodeDraftScreen{{QStringLiteral("new_item_dialog"), {480, 0}, &buildNodeDraft}};
const RegisterScreen renameVersionScreen{{QStringLiteral("rename_version_dialog"), {420, 0}, &buildRenameVersion}};
const RegisterScreen newCommentScreen{{QStringLiteral("new_comment_dialog"), {460, 0}, &buildNewComment}};
const RegisterScreen editCommentScreen{{QStringLiteral("edit_comment_dialog"), {460, 0}, &buildEditComment}};
const RegisterScreen colorScreen{{QStringLiteral("text_color_dialog"), {300, 0}, [](const ScreenContext &) {
                                      return buildColor(false);
                                  }}};
const RegisterScreen highlightScreen{{QStringLiteral("highlight_color_dialog"), {300, 0}, [](const ScreenContext &) {
                                          return buildColor(true);
                                      }}};
const RegisterScreen linkScreen{{QStringLiteral("link_dialog"), {480, 0}, &buildLink}};
const RegisterScreen tableScreen{{QStringLiteral("table_dialog"), {640, 420}, &buildTable}};
const RegisterScreen importantScreen{{QStringLiteral("important_block_dialog"), {520, 0}, &buildImportant}};
const RegisterScreen rootMenuScreen{{QStringLiteral("structure_root_menu"), {kPaneWidth + 260, 560},
                                     [](const ScreenContext &c) { return structureWithMenu(c, 0); }}};
const RegisterScreen exportMenuScreen{{QStringLiteral("structure_export_menu"), {kPaneWidth + 260, 560},
                                       [](const ScreenContext &c) { return structureWithMenu(c, 1); }}};
const RegisterScreen statusMenuScreen{{QStringLiteral("structure_status_menu"), {kPaneWidth + 260, 560},
                                       [](const ScreenContext &c) { return structureWithMenu(c, 2); }}};
const RegisterScreen dragScreen{{QStringLiteral("structure_drag"), {kPaneWidth + 260, 560},
                                 [](const ScreenContext &c) { return structureWithMenu(c, 3); }}};
const RegisterScreen focusScreen{{QStringLiteral("workspace_focus_1400x900"), {1400, 900},
                                  [](const ScreenContext &c) { return buildWindow(c, WindowState::focus); }}};
const RegisterScreen folderScreen{{QStringLiteral("workspace_folder_1200x800"), {1200, 800},
                                   [](const ScreenContext &c) { return buildWindow(c, WindowState::folder); }}};
const RegisterScreen noBookScreen{{QStringLiteral("workspace_no_book_1200x800"), {1200, 800},
                                   [](const ScreenContext &c) { return buildWindow(c, WindowState::noBook); }}};
const RegisterScreen claimedScreen{{QStringLiteral("workspace_book_open_elsewhere_1200x800"), {1200, 800},
                                    [](const ScreenContext &c) { return buildWindow(c, WindowState::claimedElsewhere); }}};
const RegisterScreen writtenBackScreen{{QStringLiteral("workspace_book_written_back_1200x800"), {1200, 800},
                                        [](const ScreenContext &c) { return buildWindow(c, WindowState::writtenBack); }}};
const RegisterScreen recoveryCopyScreen{{QStringLiteral("workspace_recovery_copy_named_1200x800"), {1200, 800},
                                         [](const ScreenContext &c) {
                                             return buildWindow(c, WindowState::recoveryCopyNamed);
                                         }}};
const RegisterScreen readOnlyScreen{{QStringLiteral("workspace_book_read_only_1200x800"), {1200, 800},
                                     [](const ScreenContext &c) { return buildWindow(c, WindowState::readOnly); }}};
const RegisterScreen readerScreen{{QStringLiteral("workspace_book_read_by_another_program_1200x800"), {1200, 800},
                                   [](const ScreenContext &c) { return buildWindow(c, WindowState::readerHolds); }}};
const RegisterScreen sideFileScreen{{QStringLiteral("workspace_book_side_file_of_another_user_1200x800"), {1200, 800},
                                     [](const ScreenContext &c) {
                                         return buildWindow(c, WindowState::sideFileHeldBack);
                                     }}};
const RegisterScreen backupsFolderScreen{{QStringLiteral("workspace_backups_folder_of_another_user_1200x800"),
                                          {1200, 800},
                                          [](const ScreenContext &c) {
                                              return buildWindow(c, WindowState::backupsFolderForeign);
                                          }}};
const RegisterScreen narrowScreen{{QStringLiteral("workspace_800x600"), {800, 600},
                                   [](const ScreenContext &c) { return buildWindow(c, WindowState::chapter); }}};

} // namespace
