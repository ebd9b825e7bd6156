// The commands that connect the idea map with the book and other programs,
// on a real project file: the clipboard (copy, paste, duplicate), references
// dropped or chosen, structure from the map, the picture and the exchange
// file with its import.
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_exchange_commands.h"
#include "features/idea_map/idea_map_painter.h"
#include "features/idea_map/idea_map_picture.h"
#include "features/idea_map/idea_map_structure_commands.h"
#include "features/idea_map/idea_map_toolbar.h"
#include "features/idea_map/idea_map_workspace.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "idea_map_canvas_harness.h"
#include "l10n/icon_button.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"
#include "support/event_wait.h"
#include "theme/app_theme.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTimer>
#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <cmath>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Answers the dialogs from queues that a test fills beforehand, so a command that asks the user
// something runs through without a window waiting for input. A test has to push its answer before
// it calls the command, because the command asks while it runs.
class ExchangePrompts : public ScriptedIdeaMapPrompts
{
public:
    std::deque<std::optional<IdeaMapImportMode>> modes;
    std::deque<std::optional<qint64>> roots;
    std::deque<std::optional<StructureConversionDraft>> conversions;
    std::deque<std::optional<GroupStructureDraft>> groupDrafts;
    std::deque<std::optional<IdeaMapReference>> references;
    // Filled when the import asks for its mode. Tests read the counts the user would be shown, and
    // also use a non-empty list as the sign that reading and analysing the file are over.
    std::vector<IdeaMapImportAnalysis> analyses;

    std::optional<IdeaMapImportMode> importMode(const IdeaMapImportAnalysis &analysis) override
    {
        // Recorded before the answer is taken, so the analysis is kept whatever the scripted
        // answer is.
        analyses.push_back(analysis);
        return next(modes);
    }
    std::optional<qint64> structureBranchRoot(const std::vector<BookNode> &) override { return next(roots); }
    std::optional<StructureConversionDraft> structureConversion(qsizetype, const std::vector<BookNode> &) override
    {
        return next(conversions);
    }
    std::optional<GroupStructureDraft> groupStructure(qsizetype, const QString &, const std::vector<BookNode> &) override
    {
        return next(groupDrafts);
    }
    std::optional<IdeaMapReference> chooseReference(const std::vector<BookNode> &, const std::vector<PlanningItem> &,
                                                    const IdeaMapOnMapSet &) override
    {
        return next(references);
    }
};

// Stands in for the system's file dialogs but really writes the file, so that a test can read an
// exported picture or import an exported board again.
class FakePanels : public FilePanels
{
public:
    // Both paths start as nullopt, which is what a cancelled dialog answers. Unlike the queues of
    // the prompts they are not used up: a path stays the answer until the test sets another.
    std::optional<QString> openPath;
    std::optional<QString> savePath;
    QString suggested;
    FileType savedType;
    int writes = 0;

    std::optional<QString> chooseFileToOpen(const QString &, const QList<FileType> &) override { return openPath; }
    std::optional<QString> chooseFileToSave(const QString &, const QString &suggestedName, const FileType &type) override
    {
        // Kept even when the answer is a cancel, so the proposed name and type can be checked
        // without a file being written.
        suggested = suggestedName;
        savedType = type;
        return savePath;
    }
    void writeFile(const QString &path, const QByteArray &bytes) override
    {
        // Counted before the real write, so an attempt that throws counts too. A count of 0
        // therefore means that no write was tried at all.
        ++writes;
        QtFilePanels().writeFile(path, bytes);
    }
};

// Keeps the plain text alone and drops any HTML it is given. Tests assign `text` directly to play
// the part of another program that filled the clipboard.
class FakeClipboard : public RichClipboard
{
public:
    QString text;
    QString plainText() const override { return text; }
    std::optional<QString> html() const override { return std::nullopt; }
    void setText(const QString &plainText, const std::optional<QString> &) override { text = plainText; }
};

// A project whose card creation fails at a chosen call.
class CardFailingDatabase : public FailingProjectDatabase
{
public:
    using FailingProjectDatabase::FailingProjectDatabase;
    // A countdown: with 3, the first two calls bring it to 2 and 1 and go through, the third
    // brings it to 0 and throws. It then stays at 0, which lets later calls pass, so a test has to
    // set it again for another failure.
    int failCardCreate = 0;
    // Counts down in the same way, for turning a card into a reference to a book item.
    int failConvert = 0;
    // Cards and images created through this connection.
    int createdCards = 0;
    // These two show which connection wrote: an import that writes through a connection of its own
    // leaves both where they were.
    int createdImages = 0;

    void convertIdeaMapCardToNode(qint64 cardId, qint64 nodeId) override
    {
        // The test for a value above 0 comes first so that an unarmed counter is not decremented
        // below zero. The throw comes before the real call, so the refused card is untouched while
        // the ones converted earlier in the same command are already written; the caller has to
        // take those back.
        if (failConvert > 0 && --failConvert == 0)
            throw std::runtime_error("disk full");
        FailingProjectDatabase::convertIdeaMapCardToNode(cardId, nodeId);
    }

    // The default arguments are repeated because C++ takes them from the static type of the call.
    // The fixture holds this class by its own type, so without them here its shorter calls would
    // not compile.
    qint64 createIdeaMapCard(qint64 boardId, IdeaMapCardKind kind, QAnyStringView title, QAnyStringView body, double x,
                             double y, double width, double height, std::optional<qint64> referenceId = std::nullopt,
                             std::optional<qint64> imageId = std::nullopt,
                             qint64 colorValue = kDefaultIdeaMapCardColor) override
    {
        if (failCardCreate > 0 && --failCardCreate == 0)
            throw std::runtime_error("disk full");
        // Comes after the injected failure, so a refused card is not counted.
        ++createdCards;
        return FailingProjectDatabase::createIdeaMapCard(boardId, kind, title, body, x, y, width, height, referenceId,
                                                         imageId, colorValue);
    }

    qint64 createImage(const QString &name, const QString &mimeType, const QByteArray &data,
                       const QByteArray &thumbnail, qint64 width, qint64 height,
                       const std::optional<QString> &altText, const std::optional<QString> &caption,
                       const std::optional<QString> &rights, bool isCover = false) override
    {
        // No failure is injected for images; this override exists for the count alone.
        ++createdImages;
        return FailingProjectDatabase::createImage(name, mimeType, data, thumbnail, width, height, altText, caption,
                                                   rights, isCover);
    }
};

// What a card shows, without the ids and times of its store.
struct CardShape
{
    // The ids of the book item and the image are compared although the card's own id is not: they
    // name things of the project, and a copy imported into the same project has to point at the
    // same ones.
    IdeaMapCardKind kind;
    std::optional<qint64> bookNodeId;
    std::optional<qint64> imageId;
    double x, y, width, height;
    QString title, body;
    qint64 colorValue;
    // Member by member, with the positions and sizes compared exactly and not within a tolerance.
    bool operator==(const CardShape &) const = default;
};

// Keeps the order of the cards, so comparing two results also compares the order in which the
// store lists them.
std::vector<CardShape> shapes(const std::vector<IdeaMapCard> &cards)
{
    std::vector<CardShape> all;
    // The values go in by position, in the order of the fields of CardShape. Four of them in a row
    // are doubles, so a swapped pair would compile and be noticed only by a comparison.
    for (const IdeaMapCard &c : cards)
        all.push_back({c.kind, c.bookNodeId, c.imageId, c.x, c.y, c.width, c.height, c.title, c.body, c.colorValue});
    return all;
}

// Gives each test a project file of its own in a temporary directory, with one empty board and no
// window yet. A test usually writes its cards through `db` and then calls open(), which loads
// them. What is written straight to `db` after that is in the file but not on the shown board
// until the board is read again.
class IdeaMapExchangeCommandsTest : public ::testing::Test
{
protected:
    // Set explicitly so that the visible part of the board does not depend on the size the
    // platform would give a new window.
    static constexpr QSize kSize{1400, 800};

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so nothing runs on a
        // project that has no directory.
        ASSERT_TRUE(dir.isValid());
        db = std::make_shared<CardFailingDatabase>(dir.filePath(QStringLiteral("book.zembra")));
        // The lambda below takes its own copy of this value and, being mutable, moves that copy on
        // by 1000 at each call: the first time handed out is 1700000001000, the next
        // 1700000002000. Two stamps are thus never equal, and they do not depend on the machine's
        // clock.
        qint64 clock = 1700000000000;
        db->setClock([clock]() mutable { return clock += 1000; });
        db->initializeProject(QStringLiteral("Book"), QStringLiteral("en"));
        boardId = db->getOrCreateIdeaMapBoard().id;
    }

    // The workspace has to go before the members it reaches through pointers and callbacks.
    // Members are destroyed in reverse order of declaration, so without this line `messages` would
    // be gone before the workspace whose callback appends to it.
    void TearDown() override { workspace.reset(); }

    // Builds and shows the window on what the project holds at this moment. The list of nodes is a
    // copy taken here, so items of the book that a test wants the window to know from the start
    // have to exist before the call.
    void open()
    {
        IdeaMapWorkspaceInputs in;
        // One object serves as database, planning, structure and versions, so an armed failure or
        // a counter takes effect whichever of these roles a command writes through.
        in.database = db;
        in.planning = db;
        in.structure = db;
        in.versions = db;
        in.nodes = db->listNodes();
        // Plain pointers to members of the fixture, with no change of ownership: prompts, panels
        // and clipboard have to outlive the workspace.
        in.prompts = &prompts;
        in.filePanels = &panels;
        in.clipboard = &clipboard;
        in.projectPath = db->path();
        // Plays the part of the surrounding window, which hands the workspace a fresh list of
        // nodes after the book has changed. The count lets tests check that a command asks for
        // this once, or not at all after a failure.
        in.refreshNodes = [this] {
            ++nodeRefreshes;
            // A copy of the present inputs in which the nodes alone are replaced, so the prompts,
            // the panels and these callbacks stay connected after a refresh.
            IdeaMapWorkspaceInputs again = workspace->inputs();
            again.nodes = db->listNodes();
            workspace->setInputs(std::move(again));
        };
        // Kept in English, so the expected messages do not depend on the language of the
        // interface.
        in.showMessage = [this](const UiText &text) { messages.push_back(text.english()); };
        workspace = std::make_unique<IdeaMapWorkspace>(std::move(in));
        workspace->resize(kSize);
        workspace->show();
        // Lets the events posted by showing the window run, after which the board has to be
        // loaded: the state is checked at once, without waiting.
        QApplication::processEvents();
        ASSERT_EQ(controller().state(), IdeaMapWorkspaceController::State::ready);
    }

    // This and the three accessors after it follow pointers owned by the workspace, so they may be
    // called only between open() and TearDown.
    IdeaMapWorkspaceController &controller() { return *workspace->controller(); }
    IdeaMapBoardController &board() { return controller().board(); }
    IdeaMapExchangeCommands &exchange() { return *workspace->exchangeCommands(); }
    IdeaMapStructureCommands &structure() { return *workspace->structureCommands(); }

    // Writes a card straight to the store, past the board and its undo steps. The body is made
    // from the title, \"B\" giving \"B body\", and the size and colour are fixed; tests further
    // down rely on all three, down to the colour of single pixels in an exported picture.
    qint64 note(const QString &title, double x, double y, std::optional<qint64> imageId = std::nullopt)
    {
        return db->createIdeaMapCard(boardId, IdeaMapCardKind::note, title, title + QStringLiteral(" body"), x, y, 232,
                                     132, std::nullopt, imageId, 0xFFDCEEF4);
    }
    // Reads the file afresh at each call, so it shows what was really stored and not what the
    // board holds in memory.
    StoredBoard stored(qint64 id) { return {db->listIdeaMapCards(id), db->listIdeaMapConnections(id), db->listIdeaMapGroups(id)}; }

    // Declared first and therefore destroyed last: the database has been let go by the time the
    // directory and the file in it are deleted.
    QTemporaryDir dir;
    std::shared_ptr<CardFailingDatabase> db;
    ExchangePrompts prompts;
    FakePanels panels;
    FakeClipboard clipboard;
    std::unique_ptr<IdeaMapWorkspace> workspace;
    std::vector<QString> messages;
    int nodeRefreshes = 0;
    qint64 boardId = 0;
};

} // namespace

// ---------------------------------------------------------------- clipboard

TEST_F(IdeaMapExchangeCommandsTest, PastedCardsLand32DownAndRightWithTheirConnectionAndAreSelected)
{
    const qint64 a = note(QStringLiteral("Harbour"), 300, 200);
    const qint64 b = note(QStringLiteral("Storm"), 700, 260);
    // Connected to `b` but left out of the selection, so that its connection has just one copied
    // end.
    const qint64 lone = note(QStringLiteral("Letter"), 900, 500);
    db->createIdeaMapConnection(boardId, a, b, QStringLiteral("leads to"), false);
    db->createIdeaMapConnection(boardId, b, lone, QStringLiteral("unselected end"), true);
    const qint64 other = db->createIdeaMapBoard(QStringLiteral("Second")).id;
    open();
    board().gestures().selectCard(a, false);
    board().gestures().selectCard(b, true);
    exchange().copySelection();
    // The text is a marker line, one line feed and compact JSON that starts with its format. The
    // same layout is what the paste looks for, so a change on one side has to be made on the
    // other.
    ASSERT_TRUE(clipboard.text.startsWith(QStringLiteral("ZEMBRA_IDEA_MAP\n{\"format\":\"zembra-idea-map-v1\",\"cards\":[")))
        << clipboard.text.toStdString();

    auto switching = controller().switchBoard(other);
    // Checked without running the event loop first: the switch has to be complete when the call
    // returns, or the paste below would land on the first board.
    ASSERT_EQ(board().document().boardId(), other);
    exchange().pasteCards();
    const StoredBoard pasted = stored(other);
    ASSERT_EQ(pasted.cards.size(), 2u);
    EXPECT_EQ(pasted.cards[0].kind, IdeaMapCardKind::note);
    // Each coordinate moves by 32 from the original: (300, 200) becomes (332, 232) and (700, 260)
    // becomes (732, 292). The distance between the two cards is therefore kept, also on another
    // board.
    EXPECT_EQ(QPointF(pasted.cards[0].x, pasted.cards[0].y), QPointF(332, 232));
    EXPECT_EQ(QPointF(pasted.cards[1].x, pasted.cards[1].y), QPointF(732, 292));
    EXPECT_EQ(pasted.cards[1].title, QStringLiteral("Storm"));
    // Only the connection whose ends were both copied comes along.
    ASSERT_EQ(pasted.connections.size(), 1u);
    // The ends have to be the new cards' ids. The ids in the copied text belong to cards of the
    // first board and must not be taken over.
    EXPECT_EQ(pasted.connections[0].fromCardId, pasted.cards[0].id);
    EXPECT_EQ(pasted.connections[0].toCardId, pasted.cards[1].id);
    EXPECT_EQ(pasted.connections[0].label, QStringLiteral("leads to"));
    EXPECT_FALSE(pasted.connections[0].directed);
    // Compared as a vector, so the pasted cards have to be selected in the order in which they
    // were created.
    EXPECT_EQ(board().selection().selectedCardIds, (std::vector<qint64>{pasted.cards[0].id, pasted.cards[1].id}));

    // One Undo takes the whole paste back.
    board().undo();
    EXPECT_TRUE(stored(other).cards.empty());
}

TEST_F(IdeaMapExchangeCommandsTest, APasteThatFailsOnItsThirdCardLeavesTheBoardAsItWas)
{
    const qint64 a = note(QStringLiteral("One"), 100, 100);
    const qint64 b = note(QStringLiteral("Two"), 400, 100);
    const qint64 c = note(QStringLiteral("Three"), 700, 100);
    db->createIdeaMapConnection(boardId, a, b, QString(), true);
    open();
    // Passing true adds to the selection, so after the loop the three cards are selected together.
    for (qint64 id : {a, b, c})
        board().gestures().selectCard(id, true);
    exchange().copySelection();
    const StoredBoard before = stored(boardId);
    // Two cards are created before the third is refused. A paste that wrote card by card, without
    // one transaction around them, would leave those two behind.
    db->failCardCreate = 3;
    exchange().pasteCards();
    EXPECT_EQ(stored(boardId), before);
    // The store was compared above; this looks at the board in memory, which must not go on
    // showing cards whose creation was taken back.
    EXPECT_EQ(board().document().cards().size(), 3u);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), QStringLiteral("Idea map could not be saved: disk full"));

    // Duplicate writes in one transaction too.
    db->failCardCreate = 2;
    // The failed paste ran the counter down to 0, so it was armed again: the first copy is
    // written, the second is refused, and the first has to disappear with it.
    exchange().duplicateSelection();
    EXPECT_EQ(stored(boardId), before);
}

TEST_F(IdeaMapExchangeCommandsTest, DuplicatesAreNotesBesideTheOriginalsAndAnyOtherTextIsANote)
{
    const qint64 chapter = db->createNode(QStringLiteral("Chapter One"), BookNodeType::chapter);
    // Placed at x 3000, away from the centre of the view, so that neither this card nor its copy
    // takes the place where the first plain text is pasted later in the test.
    const qint64 reference = db->createIdeaMapCard(boardId, IdeaMapCardKind::bookNode, QStringLiteral("Chapter One"),
                                                   QStringLiteral("Summary"), 3000, 0, 232, 132, chapter);
    open();
    board().gestures().selectCard(reference, false);
    exchange().duplicateSelection();
    std::vector<IdeaMapCard> cards = db->listIdeaMapCards(boardId);
    ASSERT_EQ(cards.size(), 2u);
    // A reference's copy is a note with the card's own texts.
    EXPECT_EQ(cards[1].kind, IdeaMapCardKind::note);
    EXPECT_EQ(cards[1].bookNodeId, std::nullopt);
    EXPECT_EQ(cards[1].title, QStringLiteral("Chapter One"));
    EXPECT_EQ(cards[1].body, QStringLiteral("Summary"));
    // The same step of 32 as for a paste: (3000, 0) becomes (3032, 32).
    EXPECT_EQ(QPointF(cards[1].x, cards[1].y), QPointF(3032, 32));
    EXPECT_EQ(board().selection().selectedCardIds, std::vector<qint64>{cards[1].id});

    // Each case gives the clipboard's text and the note expected from it, title first; nullopt
    // means that nothing may be added. In the first case the line end after \"Plot ideas\" is a
    // carriage return with a line feed, and neither may show up in the title or at the start of
    // the body.
    const struct
    {
        QString text;
        std::optional<std::pair<QString, QString>> note;
    } cases[] = {
        {QStringLiteral("Plot ideas\r\nFirst idea\nSecond"), std::pair{QStringLiteral("Plot ideas"), QStringLiteral("First idea\nSecond")}},
        {QStringLiteral("  \n \r\n "), std::nullopt},
        // The marker must be followed by a line feed alone.
        {QStringLiteral("ZEMBRA_IDEA_MAP\r\n{}"), std::pair{QStringLiteral("ZEMBRA_IDEA_MAP"), QStringLiteral("{}")}},
        // Another format, or a malformed card, pastes nothing.
        {QStringLiteral("ZEMBRA_IDEA_MAP\n{\"format\":\"zembra-idea-map-v3\",\"cards\":[{\"id\":1}]}"), std::nullopt},
        {QStringLiteral("ZEMBRA_IDEA_MAP\n{\"format\":\"zembra-idea-map-v1\",\"cards\":[{\"id\":1,\"x\":0,\"y\":0,"
                        "\"width\":200,\"height\":100,\"title\":\"A\",\"body\":\"\",\"colorValue\":1},{\"id\":\"2\"}]}"),
         std::nullopt},
    };
    // The cases share one board, so their order matters. It starts with two cards; the first text
    // makes three and the third text makes four, while the others leave the number as it was.
    for (const auto &test : cases) {
        const size_t before = db->listIdeaMapCards(boardId).size();
        clipboard.text = test.text;
        exchange().pasteCards();
        cards = db->listIdeaMapCards(boardId);
        if (!test.note) {
            EXPECT_EQ(cards.size(), before) << test.text.toStdString();
            continue;
        }
        // Fatal, because the checks below read the last card as the pasted one.
        ASSERT_EQ(cards.size(), before + 1) << test.text.toStdString();
        EXPECT_EQ(cards.back().title, test.note->first);
        EXPECT_EQ(cards.back().body, test.note->second);
        // At the centre of the view, or beside the notes pasted there
        // before it, covering none.
        const IdeaMapCard &pastedCard = cards.back();
        const QRectF room = QRectF(pastedCard.x, pastedCard.y, pastedCard.width, pastedCard.height);
        // True for the first pasted text alone, when the centre is still free. A later note finds
        // the earlier one there and has to move beside it, so its exact place is not checked, just
        // that it covers nothing.
        if (cards.size() == 3) {
            EXPECT_EQ(room.topLeft(), board().visibleCenter());
        }
        // The bound leaves out the last card, which is the pasted one and would intersect itself.
        for (size_t i = 0; i + 1 < cards.size(); ++i)
            EXPECT_FALSE(room.intersects(QRectF(cards[i].x, cards[i].y, cards[i].width, cards[i].height))) << i;
        EXPECT_EQ(board().selection().selectedCardIds, std::vector<qint64>{cards.back().id});
    }
}

TEST_F(IdeaMapExchangeCommandsTest, APastedImageCardKeepsItsImageOnlyInTheProjectItWasCopiedFrom)
{
    const qint64 image = db->createImage(QStringLiteral("ferry.png"), QStringLiteral("image/png"),
                                         pngBytes(4, 4, Qt::red), pngBytes(4, 4, Qt::red), 4, 4, std::nullopt,
                                         std::nullopt, std::nullopt);
    const qint64 card = note(QStringLiteral("Ferry"), 100, 100, image);
    open();
    board().gestures().selectCard(card, false);
    exchange().copySelection();
    // Saved because the clipboard is given another text below, and the second paste needs the
    // first one's ids unchanged.
    const QString copied = clipboard.text;
    exchange().pasteCards();
    EXPECT_EQ(db->listIdeaMapCards(boardId).back().imageId, image);

    // The same ids from another project's board mean nothing here.
    const QString uuid = db->getMetadata()->projectUuid;
    // Only the project's id is changed. The image's id still exists in this project, so a paste
    // that merely looked it up would attach the picture; it is the project's id that has to
    // decide. The replacement works on a copy, since QString::replace changes the string it is
    // called on.
    clipboard.text = QString(copied).replace(uuid, QStringLiteral("00000000-0000-4000-8000-000000000000"));
    exchange().pasteCards();
    const IdeaMapCard foreign = db->listIdeaMapCards(boardId).back();
    EXPECT_EQ(foreign.imageId, std::nullopt);
    // Losing the picture does not lose the card: its texts are still pasted.
    EXPECT_EQ(foreign.title, QStringLiteral("Ferry"));
}

// ---------------------------------------------------------------- references

TEST_F(IdeaMapExchangeCommandsTest, ADroppedItemLandsUnderThePointerOnceAndOnlyOnce)
{
    const qint64 chapter = db->createNode(QStringLiteral("Arrival"), BookNodeType::chapter);
    open();
    const IdeaMapReference reference = ideaMapReferenceForNode(*db->getNode(chapter));
    board().dropReference(reference, QPointF(500, 400));
    std::vector<IdeaMapCard> cards = db->listIdeaMapCards(boardId);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].kind, IdeaMapCardKind::bookNode);
    EXPECT_EQ(cards[0].bookNodeId, chapter);
    // The pointer ends up at the middle of the card's width and 28 below its top edge: 500 - 232 /
    // 2 = 384 and 400 - 28 = 372.
    EXPECT_EQ(QRectF(cards[0].x, cards[0].y, cards[0].width, cards[0].height), QRectF(384, 372, 232, 132));
    EXPECT_EQ(cards[0].colorValue, 0xFFDCEEF4);
    EXPECT_EQ(board().selection().selectedCardIds, std::vector<qint64>{cards[0].id});

    // Again: the card there is focused, and the user is told.
    board().gestures().tapBackground();
    // The point differs from the first drop on purpose. It has to be ignored, because the card
    // already on the map is selected and not moved or copied. The tap on the background cleared
    // the selection before, so the selection checked below can come from this drop alone.
    board().dropReference(reference, QPointF(40, 10));
    EXPECT_EQ(db->listIdeaMapCards(boardId).size(), 1u);
    EXPECT_EQ(board().selection().selectedCardIds, std::vector<qint64>{cards[0].id});
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), QStringLiteral("Item is already on this map"));

    // Left of and above the canvas: clamped onto it.
    const qint64 scene = db->createNode(QStringLiteral("Dock"), BookNodeType::scene);
    board().dropReference(ideaMapReferenceForNode(*db->getNode(scene)), QPointF(40, 10));
    cards = db->listIdeaMapCards(boardId);
    ASSERT_EQ(cards.size(), 2u);
    // Unclamped, the corner would be 40 - 116 = -76 and 10 - 28 = -18; both are raised to 0.
    EXPECT_EQ(QPointF(cards[1].x, cards[1].y), QPointF(0, 0));
    // A scene gets another colour than the chapter above, so the colour follows the type of the
    // item and not just the kind of the card.
    EXPECT_EQ(cards[1].colorValue, 0xFFFFE8CC);
}

TEST_F(IdeaMapExchangeCommandsTest, AnItemChosenInTheDialogStepsAsideByTheNumberOfCards)
{
    // The number matters, not the places: the new card's offset depends on how many cards the
    // board holds, and the offset expected below goes with seven.
    for (int i = 0; i < 7; ++i)
        note(QStringLiteral("Note %1").arg(i), 2000 + i * 10, 1500);
    const qint64 thread =
        db->createPlanningItem(PlanningItemType::plotThread, QStringLiteral("The debt"), QStringLiteral("Owed"));
    open();
    // Read before the card is added, so the expected place does not shift if the view moves to
    // show the new card.
    const QPointF centre = board().visibleCenter();
    prompts.references.push_back(ideaMapReferenceForPlanningItem(db->listPlanningItems().front()));
    structure().chooseReference();
    const IdeaMapCard added = db->listIdeaMapCards(boardId).back();
    EXPECT_EQ(added.planningItemId, thread);
    EXPECT_EQ(QPointF(added.x, added.y), centre + QPointF(36, 54));
    EXPECT_EQ(added.colorValue, 0xFFFFE1D8);
    // The set is keyed by kind and id together, since a book item and a planning item may have the
    // same number. The dialog for choosing a reference is handed such a set.
    EXPECT_EQ(structure().onMapSet().count({IdeaMapCardKind::planningItem, thread}), 1u);
}

// ---------------------------------------------------------------- structure

TEST_F(IdeaMapExchangeCommandsTest, ABranchBecomesCardsLinkedByContainsAndTwiceAddsNothing)
{
    const qint64 chapter = db->createNode(QStringLiteral("Chapter"), BookNodeType::chapter);
    CreateNodeOptions under;
    // Makes both scenes children of the chapter, which gives the branch two levels.
    under.parentId = chapter;
    const qint64 first = db->createNode(QStringLiteral("First scene"), BookNodeType::scene, under);
    const qint64 second = db->createNode(QStringLiteral("Second scene"), BookNodeType::scene, under);
    open();
    const QPointF c = board().visibleCenter();
    prompts.roots.push_back(chapter);
    structure().addStructureBranch();
    const StoredBoard added = stored(boardId);
    ASSERT_EQ(added.cards.size(), 3u);
    // One level deeper is 290 to the right, and each further item of the branch is 158 lower,
    // counted over the whole branch: the chapter is item 0 at the centre, the scenes are items 1
    // and 2 at 158 and 316.
    const std::vector<std::pair<qint64, QPointF>> expected{
        {chapter, c}, {first, c + QPointF(290, 158)}, {second, c + QPointF(290, 316)}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(added.cards[i].kind, IdeaMapCardKind::bookNode);
        EXPECT_EQ(added.cards[i].bookNodeId, expected[i].first);
        EXPECT_EQ(QPointF(added.cards[i].x, added.cards[i].y), expected[i].second);
    }
    ASSERT_EQ(added.connections.size(), 2u);
    // Both connections start at the chapter's card, which was created first; the scene with index
    // i has the card with index i + 1.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(added.connections[i].fromCardId, added.cards[0].id);
        EXPECT_EQ(added.connections[i].toCardId, added.cards[i + 1].id);
        EXPECT_EQ(added.connections[i].label, QStringLiteral("contains"));
        EXPECT_TRUE(added.connections[i].directed);
    }
    EXPECT_EQ(messages.back(), QStringLiteral("Structure branch added: 3 items"));

    prompts.roots.push_back(chapter);
    structure().addStructureBranch();
    // Compared with the ids included, so cards that were deleted and created again would fail here
    // as well as duplicates would.
    EXPECT_EQ(stored(boardId), added);
    // The number in the message is the size of the branch and not the number of new cards, so it
    // is 3 again although nothing was added.
    EXPECT_EQ(messages.back(), QStringLiteral("Structure branch added: 3 items"));
}

TEST_F(IdeaMapExchangeCommandsTest, AGroupBecomesOrderedItemsEachWithItsFirstVersion)
{
    // The cards are created in the order low, right, left, the reverse of the order expected in
    // the book. A conversion that went by id or by time of creation would be caught.
    const qint64 low = note(QStringLiteral("Low"), 100, 300);
    const qint64 right = note(QStringLiteral("Right"), 400, 100);
    // A title of nothing but spaces counts as missing, and the item made from the card is called
    // \"Untitled\".
    const qint64 left = db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("  "),
                                              QStringLiteral("Untitled text"), 100, 100, 232, 132);
    // Outside the frame, and a reference inside it: neither is converted.
    note(QStringLiteral("Outside"), 1500, 1500);
    const qint64 group = db->createIdeaMapGroup(boardId, QStringLiteral("Act One"), 0, 0, 900, 600);
    open();
    prompts.groupDrafts.push_back(
        GroupStructureDraft{QStringLiteral("Act One"), BookNodeType::part, BookNodeType::scene, std::nullopt});
    structure().createStructureFromGroup(*board().document().group(group));

    const std::vector<BookNode> nodes = db->listNodes();
    // Looked up by title, as the command returns no id; the name is unique in this project.
    const auto container = std::find_if(nodes.begin(), nodes.end(), [](const BookNode &n) {
        return n.title == QStringLiteral("Act One");
    });
    ASSERT_NE(container, nodes.end());
    EXPECT_EQ(container->nodeType, BookNodeType::part);
    EXPECT_EQ(container->status, BookNodeStatus::drafting);
    std::vector<BookNode> items;
    for (const BookNode &n : nodes) {
        if (n.parentId == container->id)
            items.push_back(n);
    }
    // The order under the container is given by `position`. Sorting by it keeps the test from
    // relying on the order in which the store lists nodes.
    std::sort(items.begin(), items.end(), [](const BookNode &a, const BookNode &b) { return a.position < b.position; });
    ASSERT_EQ(items.size(), 3u);
    // From top to bottom, and within one height from left to right: left at (100, 100), right at
    // (400, 100), then low at (100, 300).
    const std::vector<std::pair<qint64, QString>> order{
        {left, QStringLiteral("Untitled")}, {right, QStringLiteral("Right")}, {low, QStringLiteral("Low")}};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(items[i].title, order[i].second);
        EXPECT_EQ(items[i].nodeType, BookNodeType::scene);
        const std::vector<NodeVersion> versions = db->listVersions(items[i].id);
        ASSERT_EQ(versions.size(), 1u);
        EXPECT_EQ(versions[0].label, QStringLiteral("Draft 1"));
        // The text of the card becomes the content of the item's first version, so that what was
        // written on the map is there to go on with in the book.
        EXPECT_EQ(versions[0].content, find(db->listIdeaMapCards(boardId), order[i].first).body);
        const IdeaMapCard converted = find(db->listIdeaMapCards(boardId), order[i].first);
        EXPECT_EQ(converted.kind, IdeaMapCardKind::bookNode);
        EXPECT_EQ(converted.bookNodeId, items[i].id);
    }
    ASSERT_EQ(db->listVersions(container->id).size(), 1u);
    // The container has no card behind it, yet it too gets a version, with empty content.
    EXPECT_EQ(db->listVersions(container->id)[0].content, QString());
    // Four nodes were created but the list is refreshed once, after the whole command.
    EXPECT_EQ(nodeRefreshes, 1);
    EXPECT_EQ(messages.back(), QStringLiteral("Created ordered structure from 3 cards"));

    // Undo turns the cards back into notes; the items stay in the book.
    board().undo();
    EXPECT_EQ(find(db->listIdeaMapCards(boardId), low).kind, IdeaMapCardKind::note);
    // `nodes` was read after the conversion, so an equal size means that undo removed none of the
    // new items. Undo covers the map alone.
    EXPECT_EQ(db->listNodes().size(), nodes.size());
}

TEST_F(IdeaMapExchangeCommandsTest, AConversionThatFailsPartWayLeavesBoardAndBookAsTheyWere)
{
    const qint64 a = note(QStringLiteral("A"), 100, 100);
    const qint64 b = note(QStringLiteral("B"), 400, 100);
    const qint64 reference = db->createIdeaMapCard(boardId, IdeaMapCardKind::bookNode, QStringLiteral("Chapter"),
                                                   QString(), 700, 100, 232, 132,
                                                   db->createNode(QStringLiteral("Chapter"), BookNodeType::chapter));
    open();
    for (qint64 id : {a, b, reference})
        board().gestures().selectCard(id, true);
    const StoredBoard before = stored(boardId);
    const size_t nodesBefore = db->listNodes().size();
    // The selection holds two notes that can be converted. The first goes through completely and
    // the second is refused, so book and map both have something to take back.
    db->failConvert = 2;
    prompts.conversions.push_back(StructureConversionDraft{BookNodeType::chapter, std::nullopt});
    structure().convertSelectionToStructure();
    EXPECT_EQ(db->listNodes().size(), nodesBefore);
    EXPECT_EQ(stored(boardId), before);
    // A refresh after a failure would be needless, as the book is what it was.
    EXPECT_EQ(nodeRefreshes, 0);
    EXPECT_EQ(messages.back(), QStringLiteral("Idea map could not be saved: disk full"));

    // Of a note and a reference card only the note becomes an item.
    prompts.conversions.push_back(StructureConversionDraft{BookNodeType::scene, std::nullopt});
    // Passing false replaces the selection of three, which drops `b`; the next call adds the
    // reference card again. The failure counter stands at 0 by now, so this conversion goes
    // through.
    board().gestures().selectCard(a, false);
    board().gestures().selectCard(reference, true);
    structure().convertSelectionToStructure();
    EXPECT_EQ(db->listNodes().size(), nodesBefore + 1);
    const IdeaMapCard converted = find(db->listIdeaMapCards(boardId), a);
    EXPECT_EQ(converted.kind, IdeaMapCardKind::bookNode);
    EXPECT_EQ(db->getNode(*converted.bookNodeId)->nodeType, BookNodeType::scene);
    EXPECT_EQ(messages.back(), QStringLiteral("Created structure items: 1"));

    // One card as a chapter at the top level.
    structure().createChapterFromCard(*board().document().card(b));
    // `b` can still be converted here because the failed attempt above left it a note.
    const IdeaMapCard chapter = find(db->listIdeaMapCards(boardId), b);
    ASSERT_EQ(chapter.kind, IdeaMapCardKind::bookNode);
    const std::optional<BookNode> node = db->getNode(*chapter.bookNodeId);
    EXPECT_EQ(node->nodeType, BookNodeType::chapter);
    // No parent is asked for or chosen: a card turned into a chapter goes to the top level of the
    // book.
    EXPECT_EQ(node->parentId, std::nullopt);
    EXPECT_EQ(db->getCurrentVersion(node->id)->content, QStringLiteral("B body"));
    EXPECT_EQ(messages.back(), QStringLiteral("Chapter created from card"));
}

// ---------------------------------------------------------------- picture and file

TEST(IdeaMapPicture, TheRatioKeepsThePictureWithinSixteenMillionPixels)
{
    // A canvas within the limit is drawn at its own size. Otherwise both sides are scaled by the
    // square root of the limit over the area and rounded down: 8000 x 4000 is 32 million, so the
    // ratio is the root of 16 / 32, about 0.7071, giving 5656 x 2828. In the last case the ratio
    // is about 0.000085, and 2200 times that is less than one pixel.
    const struct
    {
        QSizeF canvas;
        std::optional<QSize> picture;
    } cases[] = {
        {{3200, 2200}, QSize(3200, 2200)},
        {{8000, 4000}, QSize(5656, 2828)},
        {{12000, 5200}, QSize(6076, 2633)},
        // So long and thin that a side would have no pixel.
        {{1e12, 2200}, std::nullopt},
    };
    for (const auto &test : cases) {
        EXPECT_EQ(idea_map_picture::pictureSize(test.canvas), test.picture) << test.canvas.width();
        if (test.picture) {
            // Multiplied as doubles, so that a size that is far too large cannot overflow an int
            // and slip under the limit.
            EXPECT_LE(double(test.picture->width()) * test.picture->height(), idea_map_picture::kMaxPixels);
        }
    }
    EXPECT_NEAR(idea_map_picture::pixelRatio({8000, 4000}), 0.7071, 1e-4);
    // The colon and the space after it become one underscore, not two. A title that leaves no
    // usable character falls back to \"untitled_book\", as the next case shows, so the name never
    // starts with the bare suffix.
    EXPECT_EQ(IdeaMapExchangeCommands::suggestedFileName(QStringLiteral("Plot: Act 1"), QStringLiteral("json")),
              QStringLiteral("Plot_Act_1_idea_map.json"));
    EXPECT_EQ(IdeaMapExchangeCommands::suggestedFileName(QStringLiteral("???"), QStringLiteral("png")),
              QStringLiteral("untitled_book_idea_map.png"));
}

TEST_F(IdeaMapExchangeCommandsTest, ThePictureIsTheWholeCanvasAndCancellingWritesNothing)
{
    note(QStringLiteral("Harbour"), 100, 100);
    // Drawn in two bands of rows: the card crosses the first band's end.
    note(QStringLiteral("Pier"), 600, idea_map_picture::kBandRows - 60);
    open();
    // No save path is set yet, so the panel answers as if the user had cancelled. That is not an
    // error: nothing is written and no message appears, although the name and the type were
    // already proposed.
    exchange().exportMap(IdeaMapExportAction::png);
    EXPECT_EQ(panels.writes, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(panels.suggested, QStringLiteral("Idea_map_idea_map.png"));
    EXPECT_EQ(panels.savedType.label, QStringLiteral("PNG"));

    panels.savePath = dir.filePath(QStringLiteral("map.png"));
    exchange().exportMap(IdeaMapExportAction::png);
    // The format and the size are read from the file's header, before read() decodes the pixels.
    QImageReader reader(*panels.savePath);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    // The canvas of 3200 x 2200 has about 7 million pixels and stays under the limit, so one unit
    // of the board is one pixel. The coordinates checked below rely on that.
    EXPECT_EQ(reader.size(), QSize(3200, 2200));
    // The card's own colour, channel for channel, inside its lower part.
    const QImage picture = reader.read();
    // The card covers x 100 to 332 and y 100 to 232, so this point is 17 rows above its lower
    // edge.
    EXPECT_EQ(picture.pixelColor(200, 215).rgb(), QColor(0xDC, 0xEE, 0xF4).rgb());
    // The second card begins 60 rows before the end of the first band and reaches 72 rows into the
    // next. Two rows on either side of the seam have to show its colour; a row left out, drawn
    // twice or shifted there would break it.
    for (const int y : {idea_map_picture::kBandRows - 2, idea_map_picture::kBandRows - 1, idea_map_picture::kBandRows,
                        idea_map_picture::kBandRows + 1})
        EXPECT_EQ(picture.pixelColor(700, y).rgb(), QColor(0xDC, 0xEE, 0xF4).rgb()) << y;
    EXPECT_FALSE(picture.hasAlphaChannel());
    EXPECT_EQ(messages.back(), QStringLiteral("Idea map exported"));
}

TEST_F(IdeaMapExchangeCommandsTest, ThePictureIsTheSameWhetherOneThreadOrSeveralDrawItsBands)
{
    // Cards with texts, pictures and labelled connections in every band and
    // across the bands' edges, under a group: each band thread draws them
    // with caches of its own.
    const qint64 image = db->createImage(QStringLiteral("ferry.png"), QStringLiteral("image/png"),
                                         pngBytes(40, 30, Qt::blue), pngBytes(40, 30, Qt::blue), 40, 30, std::nullopt,
                                         std::nullopt, std::nullopt);
    std::vector<qint64> cards;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 6; ++column) {
            // Even columns start 10 rows below the start of a band (-50 + 60) and odd ones 100
            // rows below it (40 + 60). The added 60 keeps the first row of cards on the canvas,
            // where -50 alone would be above it.
            const double y = row * idea_map_picture::kBandRows + (column % 2 == 0 ? -50.0 : 40.0) + 60;
            cards.push_back(note(QStringLiteral("Card %1 with a longer title").arg(row * 6 + column), 60 + column * 520,
                                 y, column == 2 ? std::optional<qint64>(image) : std::nullopt));
        }
    }
    // Joins the cards into one chain in the order of creation. Every third connection has a label
    // and every second one is directed, so both ways of drawing occur all over the picture.
    for (size_t i = 0; i + 1 < cards.size(); ++i)
        db->createIdeaMapConnection(boardId, cards[i], cards[i + 1], i % 3 == 0 ? QStringLiteral("leads to") : QString(),
                                    i % 2 == 0);
    db->createIdeaMapGroup(boardId, QStringLiteral("Harbour"), 20, 300, 1200, 900);
    open();
    const IdeaMapColors colors = IdeaMapColors::from(ThemeScope::instance().theme());
    // Guards the test itself: with few bands the threads would have little to share, and the
    // comparison below would prove little.
    ASSERT_GT(board().document().canvasSize().height() / idea_map_picture::kBandRows, 6);
    // The picture drawn by one thread is the measure for the others. Both are decoded before they
    // are compared, so it is the pixels that have to agree and not the bytes of the PNG files.
    const QImage alone = QImage::fromData(idea_map_picture::renderPng(board(), colors, 1), "PNG");
    ASSERT_FALSE(alone.isNull());
    for (const int threads : {2, 3, 4}) {
        const QImage together = QImage::fromData(idea_map_picture::renderPng(board(), colors, threads), "PNG");
        ASSERT_EQ(together.size(), alone.size()) << threads;
        EXPECT_TRUE(together == alone) << threads;
    }
    // The cards' pictures are in it, not an empty canvas.
    EXPECT_NE(alone.pixelColor(150, 120).rgb(), alone.pixelColor(3250, 10).rgb());
}

TEST_F(IdeaMapExchangeCommandsTest, AnExportedFileImportsAsANewBoardWithTheSameContentAndItsImagesReused)
{
    const qint64 image = db->createImage(QStringLiteral("ferry.png"), QStringLiteral("image/png"),
                                         pngBytes(4, 4, Qt::blue), pngBytes(4, 4, Qt::blue), 4, 4, std::nullopt,
                                         std::nullopt, std::nullopt);
    const qint64 chapter = db->createNode(QStringLiteral("Arrival"), BookNodeType::chapter);
    const qint64 a = note(QStringLiteral("Harbour"), 120, 140, image);
    const qint64 b = db->createIdeaMapCard(boardId, IdeaMapCardKind::bookNode, QStringLiteral("Arrival"),
                                           QStringLiteral("Summary"), 500, 140, 232, 132, chapter);
    db->createIdeaMapConnection(boardId, a, b, QStringLiteral("leads to"), true);
    const qint64 group = db->createIdeaMapGroup(boardId, QStringLiteral("Act"), 80, 100, 900, 400);
    // Collapsed so that the import has to carry the flag over; a new group that simply started
    // open would fail the check below.
    db->updateIdeaMapGroup(group, {.collapsed = true});
    open();
    panels.savePath = dir.filePath(QStringLiteral("map.json"));
    exchange().exportMap(IdeaMapExportAction::json);
    ASSERT_TRUE(QFile::exists(*panels.savePath));
    EXPECT_EQ(panels.suggested, QStringLiteral("Idea_map_idea_map.json"));

    const size_t imagesBefore = db->listImages().size();
    // The file just written is read back into the same project, which is why its chapter and its
    // image can be found again.
    panels.openPath = panels.savePath;
    prompts.modes.push_back(IdeaMapImportMode::newBoard);
    // Goes through the toolbar's button, as a user would, so the connection from the button to the
    // import is tested with it.
    workspace->toolbar()->button(QStringLiteral("ideaMapImport"))->click();
    // The file is read in the background; the import ends with its message.
    ASSERT_TRUE(test::waitUntil([&] { return !messages.empty() && messages.back().startsWith(QStringLiteral("Import")); },
                                30000));
    ASSERT_EQ(prompts.analyses.size(), 1u);
    EXPECT_EQ(prompts.analyses[0].cards, 2);
    // Of the two cards the one that refers to the chapter counts as resolved, since the chapter
    // exists here. The plain note is in neither count.
    EXPECT_EQ(prompts.analyses[0].resolved, 1);
    EXPECT_EQ(prompts.analyses[0].unresolved, 0);
    const std::vector<IdeaMapBoard> boards = db->listIdeaMapBoards();
    ASSERT_EQ(boards.size(), 2u);
    // Takes whichever board is not the original, without relying on the order of the list.
    const qint64 imported = boards[0].id == boardId ? boards[1].id : boards[0].id;
    EXPECT_EQ(board().document().boardId(), imported);
    const StoredBoard original = stored(boardId);
    const StoredBoard copy = stored(imported);
    // Equal shapes include the ids of the chapter and the image, so the copy refers to the
    // existing ones and not to new copies of them.
    EXPECT_EQ(shapes(copy.cards), shapes(original.cards));
    ASSERT_EQ(copy.groups.size(), 1u);
    EXPECT_EQ(copy.groups[0].title, QStringLiteral("Act"));
    EXPECT_TRUE(copy.groups[0].collapsed);
    EXPECT_EQ(QRectF(copy.groups[0].x, copy.groups[0].y, copy.groups[0].width, copy.groups[0].height),
              QRectF(80, 100, 900, 400));
    ASSERT_EQ(copy.connections.size(), 1u);
    // The connection joins the copied cards, as their ids in the new board differ from those in
    // the file.
    EXPECT_EQ(copy.connections[0].fromCardId, copy.cards[0].id);
    EXPECT_EQ(copy.connections[0].toCardId, copy.cards[1].id);
    EXPECT_EQ(copy.connections[0].label, QStringLiteral("leads to"));
    EXPECT_EQ(db->listImages().size(), imagesBefore);
    EXPECT_EQ(messages.back(), QStringLiteral("Imported 2 cards, 1 group"));

    // A file that does not parse changes nothing and says why.
    QFile broken(dir.filePath(QStringLiteral("broken.json")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Well-formed JSON, but without a \"format\" entry, and that is what the message below
    // complains about.
    broken.write("{\"board\":{}}");
    broken.close();
    panels.openPath = broken.fileName();
    // The number of messages is awaited here and not a message that begins with \"Import\": the
    // one left by the first import begins that way too and would end the wait at once.
    const size_t shown = messages.size();
    workspace->toolbar()->button(QStringLiteral("ideaMapImport"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return messages.size() > shown; }));
    EXPECT_EQ(messages.back(), QStringLiteral("Import failed: Unsupported idea map format."));
    EXPECT_EQ(db->listIdeaMapBoards().size(), 2u);
}

namespace {

// An exchange file of two pictures shown by two cards, with a group of the
// given title (a blank one is refused by the store).
QByteArray picturesFile(const QString &groupTitle)
{
    // The pictures are embedded as base64 text. The title of the group is put between quotes as it
    // is, without escaping, so callers must pass one without quotation marks or backslashes.
    const QByteArray red = pngBytes(48, 32, Qt::red).toBase64();
    const QByteArray green = pngBytes(48, 32, Qt::green).toBase64();
    // The raw strings are cut right after an opening quote of the JSON and go on with its closing
    // one, so the inserted value lands inside the quotes. The ids 1, 2, 10 and 11 hold within the
    // file and merely tie its cards to its images. The format named here is the one of files; the
    // clipboard has its own, and a paste refuses this one.
    return QByteArrayLiteral(R"({"format": "zembra-idea-map-v3", "board": {"title": "Photos"},
        "groups": [{"id": 1, "title": ")") + groupTitle.toUtf8() + QByteArrayLiteral(R"(", "x": 0.0, "y": 0.0, "width": 700.0, "height": 400.0}],
        "cards": [
          {"id": 1, "kind": "note", "imageId": 10, "x": 40.0, "y": 60.0, "width": 260.0, "height": 220.0, "title": "Red"},
          {"id": 2, "kind": "note", "imageId": 11, "x": 340.0, "y": 60.0, "width": 260.0, "height": 220.0, "title": "Green"}],
        "connections": [],
        "images": [
          {"id": 10, "name": "red.png", "mimeType": "image/png", "data": ")") + red + QByteArrayLiteral(R"(", "width": 48, "height": 32},
          {"id": 11, "name": "green.png", "mimeType": "image/png", "data": ")") + green + QByteArrayLiteral(R"(", "width": 48, "height": 32}]})");
}

// Writes such a file at the path; false when it cannot be written.
bool writePicturesFile(const QString &path, const QString &groupTitle)
{
    // Closed when the function returns, which also writes out what is still buffered, so the file
    // is complete before an import reads it.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(picturesFile(groupTitle)) > 0;
}

} // namespace

TEST_F(IdeaMapExchangeCommandsTest, TheImportWritesThroughItsOwnConnectionWhileTheWindowKeepsAnsweringWithTheBoardHeld)
{
    note(QStringLiteral("Harbour"), 120, 140);
    open();
    const QString file = dir.filePath(QStringLiteral("photos.json"));
    ASSERT_TRUE(writePicturesFile(file, QStringLiteral("Act")));
    panels.openPath = file;
    prompts.modes.push_back(IdeaMapImportMode::newBoard);
    // The card written above was created through this connection and has been counted, so the
    // count starts again at 0 for the import.
    db->createdCards = 0;
    // The interface thread's timer keeps firing while the pictures are
    // written, and the board is held meanwhile.
    int ticksWhileHeld = 0;
    // Timers fire only while the interface thread runs its event loop. If the import wrote its
    // pictures on that thread, there would be no ticks to count.
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Both conditions are needed. The analysis is recorded when the user is asked for the
        // mode, so this leaves out the time spent reading the file and counts just the ticks after
        // it, while the board is held.
        if (!prompts.analyses.empty() && controller().state() == IdeaMapWorkspaceController::State::loading)
            ++ticksWhileHeld;
    });
    ticker.start();
    workspace->toolbar()->button(QStringLiteral("ideaMapImport"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !messages.empty() && messages.back().startsWith(QStringLiteral("Import")); },
                                30000));
    ticker.stop();
    EXPECT_EQ(messages.back(), QStringLiteral("Imported 2 cards, 1 group"));
    // Neither counter moved, although two cards and two images are in the file afterwards: they
    // came in through another connection.
    EXPECT_EQ(db->createdCards, 0);
    EXPECT_EQ(db->createdImages, 0);
    EXPECT_GT(ticksWhileHeld, 0);

    // The window's connection reads what the job wrote, and the new board
    // shows with the pictures' thumbnails.
    ASSERT_EQ(controller().state(), IdeaMapWorkspaceController::State::ready);
    const std::vector<IdeaMapBoard> boards = db->listIdeaMapBoards();
    ASSERT_EQ(boards.size(), 2u);
    ASSERT_EQ(controller().boards().size(), 2u);
    const qint64 imported = boards[0].id == boardId ? boards[1].id : boards[0].id;
    EXPECT_EQ(board().document().boardId(), imported);
    const std::vector<BookImageAsset> images = db->listImages();
    ASSERT_EQ(images.size(), 2u);
    ASSERT_EQ(board().document().cards().size(), 2u);
    for (const IdeaMapCard &card : board().document().cards()) {
        ASSERT_TRUE(card.imageId);
        // A null pointer means the board has no thumbnail for the image, so it is checked before
        // the bytes are decoded.
        const QByteArray *thumbnail = board().document().thumbnail(*card.imageId);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_FALSE(QImage::fromData(*thumbnail).isNull());
    }
    // The import made a board of its own and left the first one with its single card.
    EXPECT_EQ(stored(boardId).cards.size(), 1u);
}

TEST_F(IdeaMapExchangeCommandsTest, AnImportWhoseWriteFailsStoresNothingAndShowsTheBoardAgainWithItsUndoStep)
{
    note(QStringLiteral("Harbour"), 120, 140);
    open();
    const StoredBoard before = stored(boardId);
    const QString file = dir.filePath(QStringLiteral("refused-group.json"));
    ASSERT_TRUE(writePicturesFile(file, QStringLiteral("Harbour group")));
    // The file refuses new groups, so the import's write fails after its
    // pictures and cards were written in the same transaction.
    db->database().exec("CREATE TRIGGER refuse_groups BEFORE INSERT ON idea_map_groups "
                        "BEGIN SELECT RAISE(ABORT, 'Groups are refused'); END");
    // The trigger was created through the window's connection but is stored in the project file
    // itself, so it also stops the import, which writes through another connection.
    panels.openPath = file;
    prompts.modes.push_back(IdeaMapImportMode::merge);
    workspace->toolbar()->button(QStringLiteral("ideaMapImport"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !messages.empty() && messages.back().startsWith(QStringLiteral("Import")); },
                                30000));
    EXPECT_EQ(messages.back(), QStringLiteral("Import failed: Groups are refused"));
    EXPECT_EQ(stored(boardId), before);
    // The two pictures were written before the group was refused, so an empty list shows that the
    // transaction covers the images as well as the board.
    EXPECT_TRUE(db->listImages().empty());
    EXPECT_EQ(db->listIdeaMapBoards().size(), 1u);
    ASSERT_EQ(controller().state(), IdeaMapWorkspaceController::State::ready);
    ASSERT_EQ(board().document().cards().size(), 1u);
    EXPECT_TRUE(board().document().canUndo());

    // The window's connection writes again once the import is over.
    const qint64 after = note(QStringLiteral("Quay"), 500, 140);
    EXPECT_GT(after, 0);
}

// A change another program reading the book held back is written before an
// import merges into or replaces the board: tried again after it, it would
// put back the board the import replaced. While the reader keeps it from the
// file, nothing is imported and the window says why.
TEST_F(IdeaMapExchangeCommandsTest, AnImportIntoTheBoardWritesAHeldBackChangeFirstOrWaitsForIt)
{
    // A write that meets a lock gives up after a millisecond, so the test reaches the held-back
    // state without a long wait.
    db->setWriteBusyWait(std::chrono::milliseconds(1));
    note(QStringLiteral("Harbour"), 120, 140);
    open();
    const QString file = dir.filePath(QStringLiteral("photos.json"));
    ASSERT_TRUE(writePicturesFile(file, QStringLiteral("Act")));
    panels.openPath = file;
    IdeaMapBoardDocument &document = board().document();
    // A second connection to the same file, read-only, playing the other program.
    auto reader = std::make_unique<SQLite::Database>(db->path().toStdString(), SQLite::OPEN_READONLY);
    reader->exec("BEGIN");
    // In SQLite a plain BEGIN takes no lock yet; the first read does, and it is kept until the
    // transaction ends. Without this query the reader would not hold back anything.
    reader->execAndGet("SELECT count(*) FROM sqlite_master");
    // The call succeeds although the file could not be changed: the change is kept by the
    // document, to be written later.
    ASSERT_TRUE(document.write([&] { note(QStringLiteral("Held"), 500, 140); }));
    ASSERT_TRUE(document.hasHeldBackChange());
    // Reads the titles from the store, so a held-back card does not appear among them.
    const auto titles = [this] {
        QStringList all;
        for (const IdeaMapCard &card : stored(boardId).cards)
            all << card.title;
        return all;
    };

    prompts.modes.push_back(IdeaMapImportMode::replace);
    workspace->toolbar()->button(QStringLiteral("ideaMapImport"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !messages.empty() && messages.back().startsWith(QStringLiteral("Import")); },
                                30000));
    EXPECT_EQ(messages.back(), QStringLiteral("Import failed: ") + IdeaMapBoardDocument::heldBackText().english());
    EXPECT_TRUE(document.hasHeldBackChange());
    // Neither the held-back card nor anything of the import has reached the file, although the
    // import was meant to replace the whole board.
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Harbour")});

    // The reader lets go before the change is tried again: the import writes
    // it first, and a later try leaves the imported board as it is.
    reader->exec("COMMIT");
    reader.reset();
    // Otherwise the message of the failed import, which begins with \"Import\" too, would end the
    // next wait at once.
    messages.clear();
    prompts.modes.push_back(IdeaMapImportMode::replace);
    workspace->toolbar()->button(QStringLiteral("ideaMapImport"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !messages.empty() && messages.back().startsWith(QStringLiteral("Import")); },
                                30000));
    EXPECT_TRUE(messages.back().startsWith(QStringLiteral("Imported"))) << messages.back().toStdString();
    // Nothing is left to try again, as the import wrote the change before it replaced the board.
    // If the change were still kept, this call would put it over the imported cards.
    document.retryHeldBack();
    EXPECT_FALSE(document.hasHeldBackChange());
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Red"), QStringLiteral("Green")}));
    // Reads the board from the file again, to show that the imported cards are also what a later
    // load brings up.
    document.reload();
    ASSERT_EQ(document.cards().size(), 2u);
    EXPECT_EQ(document.cards()[0].title, QStringLiteral("Red"));
}

// ---------------------------------------------------------------- undo of every write

namespace {

// A board without the times the store stamps: an in-place change keeps the
// times it had, the store sets new ones.
StoredBoard timeless(StoredBoard board)
{
    // Works on the function's own copy, as the board is passed by value; the caller's board keeps
    // its times.
    for (IdeaMapCard &card : board.cards)
        card.createdAt = card.updatedAt = 0;
    for (IdeaMapConnection &connection : board.connections)
        connection.createdAt = 0;
    for (IdeaMapGroup &group : board.groups)
        group.createdAt = group.updatedAt = 0;
    return board;
}

// One way of changing the board. The function has to change something, in a single undo step and
// without a refusal by the store, since the test that runs it checks for all of these.
struct WriteCase
{
    const char *name;
    // Scripts the dialogs and the selection, then writes.
    std::function<void()> write;
};

} // namespace

// Starts from a board with something of each sort on it, so that every write below finds what it
// needs. The window is not open yet; the tests open it themselves.
class IdeaMapBoardUndoTest : public IdeaMapExchangeCommandsTest
{
protected:
    void SetUp() override
    {
        // Has to come first, as it creates the project and the board that the lines below write
        // to.
        IdeaMapExchangeCommandsTest::SetUp();
        a = note(QStringLiteral("Harbour"), 100, 100);
        b = note(QStringLiteral("Storm"), 500, 100);
        c = note(QStringLiteral("Letter"), 100, 500);
        connection = db->createIdeaMapConnection(boardId, a, b, QStringLiteral("leads to"), true);
        // The frame covers x 60 to 780 and y 60 to 320. `a` and `b` lie inside it and `c`, at y
        // 500, lies outside, so what is done to the group concerns two of the three cards.
        group = db->createIdeaMapGroup(boardId, QStringLiteral("Act one"), 60, 60, 720, 260);
        chapter = db->createNode(QStringLiteral("Chapter One"), BookNodeType::chapter);
        exchangeFile = dir.filePath(QStringLiteral("photos.json"));
        QFile file(exchangeFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(picturesFile(QStringLiteral("Photos")));
    }

    // The board as shown and as stored, which must agree.
    StoredBoard shown()
    {
        // Compares the board in memory with the file at every call, so a step that changed one of
        // them alone is caught even where the test just asks for the content. EXPECT is used
        // because the ASSERT macros cannot stand in a function that returns a value.
        const IdeaMapSnapshot &content = board().document().content();
        const StoredBoard inMemory{content.cards, content.connections, content.groups};
        EXPECT_EQ(timeless(inMemory), timeless(stored(boardId)));
        return timeless(inMemory);
    }

    void selectAB()
    {
        // Passing false drops what was selected before, so the result does not depend on the case
        // that ran earlier.
        board().gestures().selectCard(a, false);
        board().gestures().selectCard(b, true);
    }

    qint64 a = 0, b = 0, c = 0, connection = 0, group = 0, chapter = 0;
    QString exchangeFile;
};

TEST_F(IdeaMapBoardUndoTest, EveryWriteIsOneStepThatUndoRestoresAndRedoRepeats)
{
    // The functions run later, one by one, after open(). Those that lead to a dialog queue its
    // answer first, immediately before the command that asks for it.
    const std::vector<WriteCase> cases{
        {"add note", [this] {
             prompts.notes.push_back(IdeaNoteDraft{QStringLiteral("Quay"), QStringLiteral("Wet")});
             board().createNote(QPointF(900, 600));
         }},
        {"edit note", [this] {
             prompts.notes.push_back(IdeaNoteDraft{QStringLiteral("Harbour at night"), QString()});
             board().editNote(a);
         }},
        {"add reference card", [this] {
             board().addReferenceCard({IdeaMapCardKind::bookNode, chapter, QStringLiteral("Chapter One"),
                                         QString(), 0xFFDCEEF4},
                                        QPointF(900, 300));
         }},
        {"add group", [this] {
             prompts.names.push_back(QStringLiteral("Act two"));
             board().createGroup();
         }},
        {"move several cards", [this] {
             // Two movements between start and end of the drag still have to make one step: a
             // single undo has to bring both cards back to where the drag began.
             selectAB();
             IdeaMapBoardGestures &gestures = board().gestures();
             gestures.startCardDrag(a);
             gestures.dragCard(QPointF(40, 30));
             gestures.dragCard(QPointF(25, 10));
             gestures.endCardDrag();
         }},
        {"resize card", [this] {
             IdeaMapBoardGestures &gestures = board().gestures();
             gestures.startCardResize(c);
             gestures.resizeCard(QPointF(60, 40));
             gestures.endCardResize();
         }},
        {"move group", [this] {
             IdeaMapBoardGestures &gestures = board().gestures();
             gestures.startGroupDrag(group);
             gestures.dragGroup(QPointF(30, 50));
             gestures.endGroupDrag();
         }},
        {"resize group", [this] {
             IdeaMapBoardGestures &gestures = board().gestures();
             gestures.startGroupResize(group);
             // The width shrinks while the height grows, so both directions are tried in one go.
             gestures.resizeGroup(QPointF(-80, 90));
             gestures.endGroupResize();
         }},
        {"connect", [this] {
             prompts.connections.push_back(IdeaConnectionDraft{QStringLiteral("answers"), false});
             board().connectCards(b, c);
         }},
        {"edit connection", [this] {
             prompts.connections.push_back(IdeaConnectionDraft{QStringLiteral("follows"), false});
             board().editConnection(connection);
         }},
        {"delete connection", [this] {
             // The third value asks for deletion, which the connection dialog offers beside its
             // other fields. That is why a delete goes through editConnection.
             prompts.connections.push_back(IdeaConnectionDraft{QString(), true, true});
             board().editConnection(connection);
         }},
        {"collapse group", [this] { board().toggleGroup(group); }},
        {"rename group", [this] {
             prompts.names.push_back(QStringLiteral("Arrival"));
             board().editGroup(group);
         }},
        {"group size and colour", [this] {
             // The fields not named here stay unset, so this asks for a new width and colour and
             // nothing else.
             board().updateGroupPresentation(group, {.width = 900.0, .colorValue = 0xFFE4E0F5});
         }},
        {"delete group", [this] { board().deleteGroup(group); }},
        {"card size and colour", [this] {
             board().updateCardPresentation(a, 300.0, std::nullopt, 0xFFFFE1D8);
         }},
        {"delete card", [this] { board().deleteCard(a); }},
        {"delete selected cards", [this] {
             selectAB();
             board().deleteSelectedCards();
         }},
        {"duplicate", [this] {
             selectAB();
             exchange().duplicateSelection();
         }},
        {"paste", [this] {
             // Copying changes just the clipboard; the paste is the write that makes the step.
             selectAB();
             exchange().copySelection();
             exchange().pasteCards();
         }},
        {"arrange", [this] {
             selectAB();
             board().gestures().selectCard(c, true);
             board().arrangeSelection(IdeaMapLayoutAction::stackVertical);
         }},
        {"auto layout", [this] { board().autoLayout(); }},
        {"selection to structure", [this] {
             // Undo turns the cards back into notes but leaves the new scenes in the book. The
             // cases after this one therefore run with more nodes, which the comparison of boards
             // does not include.
             selectAB();
             prompts.conversions.push_back(StructureConversionDraft{BookNodeType::scene, std::nullopt});
             structure().convertSelectionToStructure();
         }},
        {"import into the board", [this] {
             panels.openPath = exchangeFile;
             prompts.modes.push_back(IdeaMapImportMode::merge);
             workspace->toolbar()->button(QStringLiteral("ideaMapImport"))->click();
             // The import finishes in the background, so the case has to wait for its message
             // before the board is compared.
             ASSERT_TRUE(test::waitUntil(
        [&] { return !messages.empty() && messages.back().startsWith(QStringLiteral("Import")); },
                                         30000));
         }},
    };
    open();
    for (const WriteCase &write : cases) {
        SCOPED_TRACE(write.name);
        // Also checks that the cases before this one left the board in memory and the file in
        // agreement.
        const StoredBoard before = shown();
        ASSERT_FALSE(board().document().canRedo());
        write.write();
        const StoredBoard after = shown();
        // A write that did nothing would make the undo and redo checks below pass without proving
        // anything.
        ASSERT_NE(after, before);
        ASSERT_TRUE(board().document().canUndo());

        board().undo();
        EXPECT_EQ(shown(), before);
        board().redo();
        // Redo has to bring back the same content with the same ids, as the ids are part of the
        // comparison while the times are not.
        EXPECT_EQ(shown(), after);
        // The next case starts from the board as it was.
        board().undo();
        EXPECT_EQ(shown(), before);
        // The store's refusals are reported as messages that begin this way. One of them here
        // would mean that a step above was not really written.
        ASSERT_TRUE(messages.empty() || !messages.back().startsWith(QStringLiteral("Idea map could not")))
            << messages.back().toStdString();
        // The next case starts without the redo step.
        board().load(boardId);
    }
}

TEST_F(IdeaMapBoardUndoTest, AnUndoOrRedoTheStoreRefusesSaysSoAndShowsTheStoredBoard)
{
    open();
    prompts.notes.push_back(IdeaNoteDraft{QStringLiteral("Quay"), QString()});
    board().createNote(QPointF(900, 600));
    // Three cards from SetUp and the new note, whose creation is the step to be undone.
    ASSERT_EQ(board().document().cards().size(), 4u);
    // Restoring a board writes its groups again: the file refuses them now,
    // and a card came in that the board does not show yet.
    db->database().exec("CREATE TRIGGER refuse_groups BEFORE INSERT ON idea_map_groups "
                        "BEGIN SELECT RAISE(ABORT, 'The file is read-only'); END");
    note(QStringLiteral("Written elsewhere"), 900, 900);
    // The card was written past the board, so the board does not know of it yet.
    ASSERT_EQ(board().document().cards().size(), 4u);

    board().undo();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), QStringLiteral("Idea map could not be saved: The file is read-only"));
    // The note \"Quay\" is still there, because the refused undo was taken back, and the card
    // written elsewhere has appeared: 4 + 1. After a refusal the board is read from the file again
    // and not left at what the undo wanted to show.
    EXPECT_EQ(board().document().cards().size(), 5u);
    // Called for the comparison of memory and file inside it; the result is not needed.
    shown();
    // The step moved all the same; its redo is refused the same way.
    ASSERT_TRUE(board().document().canRedo());
    messages.clear();
    board().redo();
    // One refusal gives one message, so the failure is not reported a second time when the board
    // is read again.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(), QStringLiteral("Idea map could not be saved: The file is read-only"));
    shown();
}
