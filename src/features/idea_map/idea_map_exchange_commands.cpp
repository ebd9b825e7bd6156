/*
 * Moves idea map content in and out of the board shown: export as a picture or JSON, import from
 * JSON, and copy, paste and duplicate of cards. Import is a coroutine that reads the file in a
 * job, asks how to import it, then writes either on the window's own connection or in a second job
 * while the workspace is held. Paste and duplicate create their cards and connections inside one
 * document write, then reload the document and select what was created. Dialogs and suspensions
 * let other events run, so an alive guard is tested after them before members are used again.
 */
#include "features/idea_map/idea_map_exchange_commands.h"

#include "jobs/modal_dialogs.h"

#include "data/exchange/manuscript_export_service.h"
#include "data/store/repositories/project_idea_map_repository.h"
#include "data/store/repositories/project_structure_repository.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/error_text.h"
#include "data/util/errors.h"
#include "data/util/file_bytes.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_painter.h"
#include "features/idea_map/idea_map_picture.h"
#include "features/idea_map/idea_map_prompts.h"
#include "features/idea_map/idea_map_workspace_controller.h"
#include "jobs/await_guard.h"
#include "jobs/background_jobs.h"
#include "l10n/app_localizations.h"
#include "l10n/error_words.h"
#include "l10n/plural.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"
#include "theme/app_theme.h"

#include <QFile>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

namespace zembra {

namespace {

using Json = nlohmann::ordered_json;

// The clipboard names the project it was copied from, so that image ids are
// kept only where they mean the same image.
constexpr const char *kProjectKey = "project";

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Throws if the value is not a string, so callers test is_string() first.
QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// One card of the clipboard text, checked before anything is written.
struct ClipboardCard
{
    // The id the card had where it was copied. It only ties the connections of the same text to
    // their cards; pasting gives each card a new id.
    qint64 id = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QString title;
    QString body;
    qint64 colorValue = 0;
    // Set when the text names an image. Whether the pasted card keeps it is decided in
    // pasteMarkedText.
    std::optional<qint64> imageId;
};

// One connection of the clipboard text. Both ends are ids as copied, so they must be mapped to the
// new cards before anything is stored.
struct ClipboardConnection
{
    qint64 from = 0;
    qint64 to = 0;
    bool directed = true;
    QString label;
};

// Goes by the JSON type and not by the value: 3 passes, 3.0 is a float and does not.
bool isInteger(const Json &value)
{
    return value.is_number_integer();
}

// Accepts whole and fractional numbers alike. A missing key, another type or a value that is not
// finite gives nullopt, so positions and sizes are usable once this succeeds.
std::optional<double> number(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Rejects the card as a whole if a required key is missing or has the wrong type. Only imageId may
// be absent or null, which both mean a card without an image; any other value that is not an
// integer rejects the card too.
std::optional<ClipboardCard> clipboardCard(const Json &element)
{
    if (!element.is_object())
        return std::nullopt;
    const auto id = element.find("id");
    const auto title = element.find("title");
    const auto body = element.find("body");
    const auto color = element.find("colorValue");
    const auto x = number(element, "x");
    const auto y = number(element, "y");
    const auto width = number(element, "width");
    const auto height = number(element, "height");
    if (id == element.end() || !isInteger(*id) || title == element.end() || !title->is_string()
        || body == element.end() || !body->is_string() || color == element.end() || !isInteger(*color) || !x || !y
        || !width || !height)
        return std::nullopt;
    // The values are matched to the fields by position. Four doubles stand in a row, so reordering
    // the struct would swap coordinates and sizes without a compile error.
    ClipboardCard card{id->get<qint64>(), *x, *y, *width, *height, text(*title), text(*body), color->get<qint64>(), {}};
    if (const auto image = element.find("imageId"); image != element.end() && !image->is_null()) {
        if (!isInteger(*image))
            return std::nullopt;
        card.imageId = image->get<qint64>();
    }
    return card;
}

// Needs all four keys in their right types. It does not check that the ends exist among the copied
// cards; pasteMarkedText skips a connection with an unknown end.
std::optional<ClipboardConnection> clipboardConnection(const Json &element)
{
    if (!element.is_object())
        return std::nullopt;
    const auto from = element.find("from");
    const auto to = element.find("to");
    const auto directed = element.find("directed");
    const auto label = element.find("label");
    if (from == element.end() || !isInteger(*from) || to == element.end() || !isInteger(*to)
        || directed == element.end() || !directed->is_boolean() || label == element.end() || !label->is_string())
        return std::nullopt;
    return ClipboardConnection{from->get<qint64>(), to->get<qint64>(), directed->get<bool>(), text(*label)};
}

// x + offset kept on the canvas; a card wider than the canvas goes to its edge.
double shifted(double value, double offset, double size, double canvas)
{
    // With offset 20 and canvas 1000, a card 200 wide at 100 goes to 120, and one at 790 stops at
    // 800. A card 1200 wide would give an upper bound of -200; the inner max raises it to 0,
    // because std::clamp needs a lower bound no greater than the upper one.
    return std::clamp(value + offset, 0.0, std::max(0.0, canvas - size));
}

} // namespace

// The panels, jobs, clipboard, structure and message callback of the context may be empty and are
// tested where they are used. The workspace, database and prompts are used without a test.
IdeaMapExchangeCommands::IdeaMapExchangeCommands(IdeaMapCommandContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{
}

// Asked of the workspace at each call and not kept, so code that resumes after a suspension gets
// the current board.
IdeaMapBoardController &IdeaMapExchangeCommands::board() const
{
    return m_context.workspace.board();
}

void IdeaMapExchangeCommands::show(const UiText &message) const
{
    if (m_context.showMessage)
        m_context.showMessage(message);
}

QString IdeaMapExchangeCommands::suggestedFileName(const QString &boardTitle, const QString &extension)
{
    // A safe name of "Draft" with "png" gives "Draft_idea_map.png". A title that leaves no usable
    // name gives "untitled_book_idea_map.png".
    QString name = ManuscriptExportService::safeFileName(boardTitle);
    if (name.isEmpty())
        name = QStringLiteral("untitled_book");
    return name + QStringLiteral("_idea_map.") + extension;
}

// ---------------------------------------------------------------- export

void IdeaMapExchangeCommands::exportMap(IdeaMapExportAction action)
{
    // Without a board, file panels or a ready workspace the command does nothing and shows no
    // message.
    const IdeaMapBoard *current = m_context.workspace.currentBoard();
    if (!current || !m_context.panels || m_context.workspace.state() != IdeaMapWorkspaceController::State::ready)
        return;
    const IdeaMapBoard shown = *current;
    const AwaitGuard alive(this);
    try {
        QByteArray bytes;
        QString extension;
        if (action == IdeaMapExportAction::png) {
            // The size is tested before rendering, so a map that is too large gets a message of
            // its own. An empty result from the rendering below ends the export silently.
            if (!idea_map_picture::pictureSize(board().document().canvasSize())) {
                show(UiText(uiKey("Export failed")) + QStringLiteral(": ")
                     + UiText(uiKey("The map is too large for a picture.")));
                return;
            }
            bytes = idea_map_picture::renderPng(board(), IdeaMapColors::from(ThemeScope::instance().theme()));
            if (bytes.isEmpty())
                return;
            extension = QStringLiteral("png");
        } else {
            std::map<qint64, BookImageAsset> images;
            // Only images that cards refer to are exported. The set holds an id once even if
            // several cards share the picture, and the image list is not read at all when no card
            // has one.
            std::set<qint64> used;
            for (const IdeaMapCard &card : board().document().cards()) {
                if (card.imageId)
                    used.insert(*card.imageId);
            }
            if (!used.empty()) {
                for (BookImageAsset &image : m_context.database.listImages()) {
                    if (used.count(image.id))
                        images.emplace(image.id, std::move(image));
                }
            }
            const IdeaMapBoardDocument &document = board().document();
            bytes = m_exchange.exportJson(shown, document.cards(), document.connections(), document.groups(), images,
                                          m_context.workspace.nodes(), m_context.workspace.planningItems());
            extension = QStringLiteral("json");
        }
        // The bytes are complete before the panel opens, so the file holds the map as it was when
        // the command was given, even if something changes while the user picks a name.
        const std::optional<QString> path = m_context.panels->chooseFileToSave(
            uiText(QStringLiteral("Export idea map")), suggestedFileName(shown.title, extension),
            FileType{extension.toUpper(), {extension}});
        if (!alive || !path)
            return;
        // Through a temporary file renamed into place: a failure never
        // leaves half a picture where a file was.
        m_context.panels->writeFile(*path, bytes);
        show(UiText(uiKey("Idea map exported")));
    } catch (...) {
        const QString error = currentErrorText();
        if (alive)
            show(UiText(uiKey("Export failed")) + QStringLiteral(": ") + error);
    }
}

// ---------------------------------------------------------------- import

namespace {

// What the reading job returns: the parsed file, which the later write consumes, and the analysis
// the question about the import mode is asked with.
struct ReadImportFile
{
    IdeaMapPreparedFile file;
    IdeaMapImportAnalysis analysis;
};

// What the import job wrote and read back for the window.
struct WrittenImport
{
    IdeaMapImportResult result;
    std::vector<IdeaMapBoard> boards;
    std::map<qint64, QByteArray> thumbnails;
    // A new board as the window will show it.
    std::optional<IdeaMapBoardContent> content;
};

} // namespace

// Goes through choosing, reading, asking, writing and showing. At each co_await the event loop
// runs on, so this object may be destroyed or another board opened before the next line; new steps
// need the same tests after them.
QCoro::Task<> IdeaMapExchangeCommands::importMap()
{
    if (!m_context.panels || !m_context.jobs)
        co_return;
    const AwaitGuard alive(this);
    const std::optional<QString> path = m_context.panels->chooseFileToOpen(
        uiText(QStringLiteral("Import idea map")), {FileType{QStringLiteral("Zembra idea map"), {QStringLiteral("json")}}});
    // Remembers the board the import was started on. It is compared again once the mode is chosen,
    // so a merge or replace cannot land on a board the user switched to in between. The alive test
    // comes first because board() uses members.
    const std::optional<qint64> boardId = alive ? board().document().boardId() : std::nullopt;
    if (!alive || !path || !boardId)
        co_return;
    // The same two lists serve the analysis and the later write, so the import works from the
    // nodes and items the question was based on.
    const std::vector<BookNode> nodes = m_context.workspace.nodes();
    const std::vector<PlanningItem> items = m_context.workspace.planningItems();

    // Reading a large file and decoding its pictures takes seconds: a job
    // does it on values of its own, and stops once the map is closed.
    auto work = [path = *path, nodes, items, exchange = m_exchange](const WorkProgress &progress) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw StateError(QStringLiteral("The file could not be read."));
        QByteArray bytes = readFileBytes(file, exchange.maxFileBytes());
        file.close();
        // Handed over: the file's bytes go once they are parsed.
        IdeaMapPreparedFile prepared = exchange.prepare(std::move(bytes), progress);
        // The analysis reads the prepared file and therefore has to come before that file is moved
        // into the result.
        IdeaMapImportAnalysis analysis = exchange.analyze(prepared, nodes, items);
        return ReadImportFile{std::move(prepared), std::move(analysis)};
    };
    // A QPointer becomes null when the object is destroyed, so the job's predicate can be called
    // at that point without touching a dangling this.
    QPointer<IdeaMapExchangeCommands> self(this);
    QCoro::Task<BackgroundJobResult<ReadImportFile>> job =
        m_context.jobs->compute(std::move(work), [self] { return !self.isNull(); });
    BackgroundJobResult<ReadImportFile> read = co_await std::move(job);
    // A dropped job ends the import quietly; only a failed one has an error to show.
    if (!alive || read.status == BackgroundJobStatus::dropped)
        co_return;
    if (read.status == BackgroundJobStatus::failed) {
        show(UiText(uiKey("Import failed")) + QStringLiteral(": ") + read.error);
        co_return;
    }
    ReadImportFile prepared = std::move(*read.value);
    // The read ends whenever it ends: its question waits until no dialog the
    // user opened meanwhile runs.
    const bool waited = co_await noModalLoop(this);
    if (!waited || !alive)
        co_return;

    // Stays empty if the question gives no answer, which ends the import below before anything is
    // written.
    std::optional<IdeaMapImportMode> mode;
    try {
        mode = m_context.prompts.importMode(prepared.analysis);
    } catch (...) {
        const QString error = currentErrorText();
        if (alive)
            show(UiText(uiKey("Import failed")) + QStringLiteral(": ") + error);
        co_return;
    }
    if (!alive || !mode || board().document().boardId() != boardId)
        co_return;
    // A merge or a replace changes the board shown, as one undo step. A
    // change another program reading the book held back is written first:
    // tried again after the import, it would put back the board the import
    // changed. While it cannot be written, nothing is imported.
    if (*mode != IdeaMapImportMode::newBoard) {
        try {
            board().document().flushHeldBack();
        } catch (...) {
            // A busy database gets the wording for a change held back; any other error is shown in
            // its own words.
            const UiText why = isCurrentErrorDatabaseBusy() ? IdeaMapBoardDocument::heldBackText() : currentErrorWords();
            show(UiText(uiKey("Import failed")) + QStringLiteral(": ") + why);
            co_return;
        }
        // Comes after the flush has succeeded and before either way of writing below. An import
        // into a new board leaves the shown one alone, so it skips both steps.
        board().document().beginWriteElsewhere();
    }

    // The writing job opens the project by its path. With no path there is nothing for it to open,
    // so the import runs here on the window's connection and blocks until it is done.
    if (m_context.projectPath.isEmpty()) {
        std::optional<IdeaMapImportResult> result;
        try {
            result = m_exchange.importPrepared(prepared.file, *mode, nodes, items, m_context.database, *boardId);
            m_context.workspace.reloadBoards();
        } catch (...) {
            const QString error = currentErrorText();
            // Brings the shown board back in line with the database after the failure. The error
            // text is taken first, while the exception is being handled.
            board().document().reload();
            show(UiText(uiKey("Import failed")) + QStringLiteral(": ") + error);
            co_return;
        }
        // Another id means the import made a new board, which has to be switched to. The same id
        // means the shown board was changed underneath its document, so that is reloaded before
        // the view is fitted to its cards.
        if (result->boardId != board().document().boardId()) {
            co_await m_context.workspace.switchBoard(result->boardId);
            if (!alive)
                co_return;
        } else {
            board().document().reload();
            board().fitCards();
        }
        showImported(*result);
        co_return;
    }

    // Tens of megabytes of pictures take the interface thread's connection
    // far longer than the window may wait: a connection of the job's own
    // writes them in one transaction and reads back what the window shows.
    // Meanwhile the board is held, so nothing writes through the window's
    // connection, which would have to wait for the job's lock.
    m_context.workspace.holdForWrite();
    // The file as read goes to the job and is let go once written: a file of
    // tens of megabytes is not held while the board is read back.
    auto write = [file = std::make_shared<IdeaMapPreparedFile>(std::move(prepared.file)), mode = *mode, nodes, items, boardId = *boardId,
                  exchange = m_exchange](ProjectIdeaMapRepository &database) {
        WrittenImport written;
        // The exchange leaves an empty file behind, so the pictures can be freed when the import
        // call ends. The shared pointer allows this from a lambda that is not mutable. The work
        // can be done only once: a second run would find an empty file.
        written.result = exchange.importPrepared(std::exchange(*file, {}), mode, nodes, items, database, boardId);
        written.boards = database.listIdeaMapBoards();
        written.thumbnails = database.listImageThumbnails();
        // Only a new board needs its content read back here. After a merge or replace the content
        // stays unset, and showHeldBoard() brings the shown board back.
        if (written.result.boardId != boardId) {
            const qint64 shown = written.result.boardId;
            written.content = IdeaMapBoardContent{{database.listIdeaMapCards(shown), database.listIdeaMapConnections(shown),
                                                   database.listIdeaMapGroups(shown)},
                                                  std::nullopt};
        }
        return written;
    };
    QCoro::Task<BackgroundJobResult<WrittenImport>> writing =
        m_context.jobs->write<ProjectIdeaMapRepository>(m_context.projectPath, std::move(write),
                                                        [self] { return !self.isNull(); });
    BackgroundJobResult<WrittenImport> written = co_await std::move(writing);
    if (!alive)
        co_return;
    // Dropped or failed, the hold has to end so that the board is usable again; only a failure
    // adds a message.
    if (written.status != BackgroundJobStatus::finished) {
        m_context.workspace.showHeldBoard();
        if (written.status == BackgroundJobStatus::failed)
            show(UiText(uiKey("Import failed")) + QStringLiteral(": ") + written.error);
        co_return;
    }
    const IdeaMapImportResult result = written.value->result;
    // The workspace gets the new lists before the switch, so that it knows the new board by then.
    m_context.workspace.setWritten(std::move(written.value->boards), written.value->thumbnails);
    std::optional<IdeaMapBoardContent> content = std::move(written.value->content);
    // Locals of a coroutine live on while it is suspended. Clearing the result here keeps the
    // thumbnails from staying in memory during the switch; the import result was copied out above
    // for this reason.
    written.value.reset();
    if (result.boardId != board().document().boardId()) {
        QCoro::Task<> switching = m_context.workspace.switchBoard(result.boardId, std::move(content));
        co_await std::move(switching);
        if (!alive)
            co_return;
        // A board the writer did not read back cannot be switched to: the
        // one held is shown again rather than the loading state for good.
        if (m_context.workspace.state() == IdeaMapWorkspaceController::State::loading)
            m_context.workspace.showHeldBoard();
    } else {
        m_context.workspace.showHeldBoard();
        board().fitCards();
    }
    showImported(result);
}

// One card and three groups read "Imported 1 card, 3 groups" in English. Each count picks its own
// singular or plural, and the joined sentence is passed on verbatim.
void IdeaMapExchangeCommands::showImported(const IdeaMapImportResult &result)
{
    show(UiText::verbatim(
        countedText(result.importedCards, QStringLiteral("Imported {count} card"), QStringLiteral("Imported {count} cards"))
        + countedText(result.importedGroups, QStringLiteral(", {count} group"), QStringLiteral(", {count} groups"))));
}

// ---------------------------------------------------------------- clipboard

std::optional<QString> IdeaMapExchangeCommands::projectUuid() const
{
    // No repository, no metadata and a failed read all end in nullopt. A copy then leaves out the
    // project key, and a paste drops the image ids, but the cards themselves still go through.
    if (!m_context.structure)
        return std::nullopt;
    try {
        if (const std::optional<ProjectMetadata> metadata = m_context.structure->getMetadata())
            return metadata->projectUuid;
    } catch (...) {
        qWarning("The project's metadata could not be read: %s", qPrintable(currentErrorText()));
    }
    return std::nullopt;
}

// Works in two passes, because a connection can be judged only once all selected cards are known.
// With no card selected it returns an empty string.
QString IdeaMapExchangeCommands::clipboardText() const
{
    const IdeaMapBoardController &shown = board();
    std::set<qint64> copied;
    Json cards = Json::array();
    for (const IdeaMapCard &card : shown.document().cards()) {
        if (!shown.selection().isSelected(card.id))
            continue;
        copied.insert(card.id);
        Json object;
        object["id"] = card.id;
        object["x"] = double(card.x);
        object["y"] = double(card.y);
        object["width"] = double(card.width);
        object["height"] = double(card.height);
        object["title"] = utf8(card.title);
        object["body"] = utf8(card.body);
        object["colorValue"] = card.colorValue;
        // Written as an explicit null when the card has no image; clipboardCard reads that the
        // same as a missing key.
        object["imageId"] = card.imageId ? Json(*card.imageId) : Json(nullptr);
        cards.push_back(std::move(object));
    }
    if (copied.empty())
        return {};
    Json connections = Json::array();
    for (const IdeaMapConnection &connection : shown.document().connections()) {
        // Both ends must be copied. With cards 1 and 2 selected and 3 not, the connection 1 to 2
        // is kept and 2 to 3 is left out.
        if (!copied.count(connection.fromCardId) || !copied.count(connection.toCardId))
            continue;
        Json object;
        object["from"] = connection.fromCardId;
        object["to"] = connection.toCardId;
        object["directed"] = connection.directed;
        object["label"] = utf8(connection.label);
        connections.push_back(std::move(object));
    }
    Json root;
    root["format"] = kClipboardFormat;
    root["cards"] = std::move(cards);
    root["connections"] = std::move(connections);
    if (const std::optional<QString> uuid = projectUuid())
        root[kProjectKey] = utf8(*uuid);
    // The marker on a line of its own is what pasteCards looks for, so both places have to build
    // it the same way.
    return QString::fromLatin1(kClipboardMarker) + u'\n' + QString::fromStdString(root.dump());
}

void IdeaMapExchangeCommands::copySelection()
{
    if (!m_context.clipboard)
        return;
    // If nothing is selected, the clipboard keeps what it had.
    const QString copied = clipboardText();
    if (!copied.isEmpty())
        m_context.clipboard->setText(copied);
}

// Chooses between the two kinds of paste. The test for a board id matters to both helpers, which
// dereference it without asking again.
void IdeaMapExchangeCommands::pasteCards()
{
    if (!m_context.clipboard || !board().document().boardId())
        return;
    const QString pasted = m_context.clipboard->plainText();
    if (ecma::trim(pasted).isEmpty())
        return;
    // The text has to begin with the marker and a bare line feed. With a leading blank or a
    // carriage return in between, it is pasted as an ordinary note.
    const QString marker = QString::fromLatin1(kClipboardMarker) + u'\n';
    if (pasted.startsWith(marker))
        pasteMarkedText(pasted.mid(marker.size()));
    else
        pasteNote(pasted);
}

void IdeaMapExchangeCommands::pasteMarkedText(const QString &jsonText)
{
    const std::string utf8Text = jsonText.toStdString();
    // The last argument turns exceptions off: malformed text yields a discarded value, which is
    // not an object and so ends the paste below.
    const Json root = Json::parse(utf8Text, nullptr, false);
    if (!root.is_object())
        return;
    const auto format = root.find("format");
    const auto cardList = root.find("cards");
    if (format == root.end() || !format->is_string() || format->get<std::string>() != kClipboardFormat
        || cardList == root.end() || !cardList->is_array() || cardList->empty())
        return;
    // Everything is read before anything is written: a malformed element
    // pastes nothing rather than part of the cards.
    std::vector<ClipboardCard> cards;
    for (const Json &element : *cardList) {
        std::optional<ClipboardCard> card = clipboardCard(element);
        if (!card)
            return;
        cards.push_back(std::move(*card));
    }
    std::vector<ClipboardConnection> connections;
    // Connections are optional: a missing or null list means none. A value of another type, or one
    // bad element, cancels the whole paste.
    if (const auto list = root.find("connections"); list != root.end() && !list->is_null()) {
        if (!list->is_array())
            return;
        for (const Json &element : *list) {
            std::optional<ClipboardConnection> connection = clipboardConnection(element);
            if (!connection)
                return;
            connections.push_back(std::move(*connection));
        }
    }
    // Image ids mean something only in the project they were copied from,
    // and there only while the image exists.
    std::set<qint64> images;
    const auto source = root.find(kProjectKey);
    // Both sides need a project id, and the two must be equal. If either is missing, the project
    // counts as a different one.
    const std::optional<QString> here = projectUuid();
    const bool sameProject = source != root.end() && source->is_string() && here && text(*source) == *here;
    if (sameProject && std::any_of(cards.begin(), cards.end(), [](const ClipboardCard &c) { return bool(c.imageId); })) {
        // Read only if a card names an image. If reading fails, the set stays empty and the cards
        // are pasted without pictures.
        try {
            for (const BookImageAsset &image : m_context.database.listImages())
                images.insert(image.id);
        } catch (...) {
            qWarning("The project's images could not be read: %s", qPrintable(currentErrorText()));
        }
    }

    IdeaMapBoardController &target = board();
    const qint64 boardId = *target.document().boardId();
    const QSizeF canvas = target.document().canvasSize();
    std::vector<qint64> created;
    const bool stored = target.document().write([&] {
        // The list is rebuilt inside the write, so that ids from an earlier run of this lambda
        // could not mix with the new ones.
        created.clear();
        std::map<qint64, qint64> newIds;
        for (const ClipboardCard &card : cards) {
            const std::optional<qint64> image =
                card.imageId && images.count(*card.imageId) ? card.imageId : std::nullopt;
            // Pasted cards are stored as notes, since the clipboard text carries no kind.
            const qint64 id = m_context.database.createIdeaMapCard(
                boardId, IdeaMapCardKind::note, card.title, card.body,
                shifted(card.x, kPasteOffset, card.width, canvas.width()),
                shifted(card.y, kPasteOffset, card.height, canvas.height()), card.width, card.height, std::nullopt,
                image, card.colorValue);
            // If the text holds two cards with the same id, the later one replaces the earlier
            // here, and connections go to the later card.
            newIds[card.id] = id;
            created.push_back(id);
        }
        // Has to follow the cards, as it needs their new ids. If card 5 was stored as 41 and 6 as
        // 42, the connection 5 to 6 becomes 41 to 42; one with an unknown end is skipped.
        for (const ClipboardConnection &connection : connections) {
            const auto from = newIds.find(connection.from);
            const auto to = newIds.find(connection.to);
            if (from == newIds.end() || to == newIds.end())
                continue;
            m_context.database.createIdeaMapConnection(boardId, from->second, to->second, connection.label,
                                                       connection.directed);
        }
    });
    if (!stored)
        return;
    // The reload brings the new cards into the document, so it comes before selecting them.
    target.document().reload();
    target.selectCards(created);
}

// Makes one note from plain text: the first line is the title, the rest the body.
// "Plot\r\nTwist\r\nEnd" gives the title "Plot" and the body "Twist\nEnd". Trimming first keeps
// leading blank lines from becoming an empty title.
void IdeaMapExchangeCommands::pasteNote(const QString &pasted)
{
    IdeaMapBoardController &target = board();
    const qint64 boardId = *target.document().boardId();
    QStringList lines = ecma::trim(pasted).split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    const QString title = lines.takeFirst();
    const QString body = lines.join(u'\n');
    // The search for a place starts from the middle of what is visible and is given the note's
    // size, the same one the card is stored with.
    const QPointF at = target.document().freePlace(
        target.visibleCenter(), {idea_map_board::kNoteWidth, idea_map_board::kNoteHeight});
    qint64 id = 0;
    if (!target.document().write([&] {
            id = m_context.database.createIdeaMapCard(boardId, IdeaMapCardKind::note, title, body, at.x(), at.y(),
                                                      idea_map_board::kNoteWidth,
                                                      idea_map_board::kNoteHeight, std::nullopt,
                                                      std::nullopt, idea_map_board::kNoteColor);
        }))
        return;
    target.document().reload();
    target.selectCards({id});
}

// Copies straight from the document and leaves the clipboard untouched. Image ids are kept as they
// are, because the copies stay in the same project.
void IdeaMapExchangeCommands::duplicateSelection()
{
    IdeaMapBoardController &target = board();
    if (!target.document().boardId())
        return;
    const qint64 boardId = *target.document().boardId();
    // Held by value, so the loop in the write does not depend on the document's own list staying
    // unchanged.
    std::vector<IdeaMapCard> originals;
    for (const IdeaMapCard &card : target.document().cards()) {
        if (target.selection().isSelected(card.id))
            originals.push_back(card);
    }
    if (originals.empty())
        return;
    const std::vector<IdeaMapConnection> connections = target.document().connections();
    const QSizeF canvas = target.document().canvasSize();
    std::vector<qint64> created;
    const bool stored = target.document().write([&] {
        created.clear();
        std::map<qint64, qint64> copies;
        for (const IdeaMapCard &card : originals) {
            // The copy is stored as a note whatever kind the original was, shifted by the same
            // offset as a paste and kept on the canvas.
            const qint64 id = m_context.database.createIdeaMapCard(
                boardId, IdeaMapCardKind::note, card.title, card.body,
                shifted(card.x, kPasteOffset, card.width, canvas.width()),
                shifted(card.y, kPasteOffset, card.height, canvas.height()), card.width, card.height, std::nullopt,
                card.imageId, card.colorValue);
            copies[card.id] = id;
            created.push_back(id);
        }
        // Only connections between two duplicated cards are repeated. One that leads to an
        // unselected card stays with the original alone.
        for (const IdeaMapConnection &connection : connections) {
            const auto from = copies.find(connection.fromCardId);
            const auto to = copies.find(connection.toCardId);
            if (from != copies.end() && to != copies.end())
                m_context.database.createIdeaMapConnection(boardId, from->second, to->second, connection.label,
                                                           connection.directed);
        }
    });
    if (!stored)
        return;
    target.document().reload();
    target.selectCards(created);
}

} // namespace zembra
