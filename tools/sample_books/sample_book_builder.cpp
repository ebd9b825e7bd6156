// Builds one built-in project file from its text sources: a folder holding
// "book.json" (the tree, versions, comments and planning material) and the
// Markdown files it names. Run by the build, so the built-in books are always
// written by the same data layer, at the same schema, as the program.
//
//   sample_book_builder <source folder> <output .zembra>
//
// Any problem in the sources (a missing file, an unknown key or value) stops
// the build with a message naming it.
#include "data/records/records.h"
#include "data/records/planning_records.h"
#include "data/store/project_database.h"
#include "data/util/enum_names.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using namespace zembra;

// Never returns, so a helper can end a branch with it and need no value there. The exception
// leaves through run(), which deletes the unfinished output, and reaches main(), which prints the
// message.
[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// A missing key gives the fallback, but a key that is present with another type, null included,
// stops the build. An empty string in the source counts as given and does not bring the fallback
// back.
QString text(const Json &object, const char *key, const QString &fallback = QString())
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_string())
        fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// Keeps "not given" apart from "given but empty": a missing key is nullopt, while "" comes back as
// a set, empty text.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    if (!object.contains(key))
        return std::nullopt;
    return text(object, key);
}

// Checks presence and, through text(), the type; an empty string passes. The message dumps the
// whole object, because the key alone would not tell which entry of the book lacks it.
QString requiredText(const Json &object, const char *key)
{
    if (!object.contains(key))
        fail(QStringLiteral("\"%1\" is missing in %2").arg(QLatin1String(key), QString::fromStdString(object.dump())));
    return text(object, key);
}

// Accepts whole and decimal numbers alike and hands both back as double; a caller that needs a
// whole number casts the result itself.
double number(const Json &object, const char *key, double fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    if (!it->is_number())
        fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    return it->get<double>();
}

// The enum type is deduced from the fallback, so callers do not spell it out. Only a missing key
// takes the fallback: a misspelt name stops the build instead of quietly becoming the default.
template<typename E>
E enumValue(const Json &object, const char *key, E fallback)
{
    const auto name = optionalText(object, key);
    if (!name)
        return fallback;
    const auto value = enumFromName<E>(*name);
    if (!value)
        fail(QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(EnumNames<E>::typeName), *name));
    return *value;
}

qint64 colorValue(const Json &object, const char *key, qint64 fallback)
{
    const auto name = optionalText(object, key);
    if (!name)
        return fallback;
    bool ok = false;
    // Parsed before the checks below, as the result is used only when they pass. "#FF336699" gives
    // 0xFF336699, or 4281558681, which is too large for a signed 32-bit number; "#336699" has 7
    // characters instead of 9 and is refused.
    const qint64 value = name->mid(1).toLongLong(&ok, 16); // "#AARRGGBB"
    if (!name->startsWith(QLatin1Char('#')) || name->size() != 9 || !ok)
        fail(QStringLiteral("colour \"%1\" is not #AARRGGBB").arg(*name));
    return value;
}

// Translates the text keys of book.json into database ids. Creating a node or a planning item
// records its key, and later entries look it up, so an entry can refer only to what has been
// created before it.
class BookBuilder
{
public:
    BookBuilder(QDir source, ProjectDatabase &database)
        : _source(std::move(source)), _db(database)
    {
    }

    // The order of the sections matters. Nodes come first because planning items link to them;
    // planning items come before the relationships, arc points, plot grid and idea map that name
    // them; collections need the nodes. The goal, the publishing data and the cover use no keys.
    // An absent section is skipped or read as an empty list.
    void build(const Json &book)
    {
        _db.initializeProject(requiredText(book, "title"), requiredText(book, "language"),
                              enumValue(book, "mood", WritingMood::neutral));
        for (const Json &node : book.value("nodes", Json::array()))
            addNode(node, std::nullopt);
        for (const Json &item : book.value("planning", Json::array()))
            addPlanningItem(item);
        for (const Json &relation : book.value("relationships", Json::array()))
            _db.createCharacterRelationship(item(relation, "from"), item(relation, "to"),
                                            requiredText(relation, "label"), optionalText(relation, "details"));
        for (const Json &point : book.value("arc", Json::array()))
            _db.setCharacterArcPoint(item(point, "character"), node(point, "node"), requiredText(point, "note"));
        for (const Json &cell : book.value("plotGrid", Json::array()))
            _db.setPlotGridCell(node(cell, "node"), item(cell, "item"), requiredText(cell, "note"));
        if (book.contains("ideaMap"))
            addIdeaMap(book.at("ideaMap"));
        for (const Json &collection : book.value("collections", Json::array()))
            addCollection(collection);
        if (book.contains("goal")) {
            const Json &goal = book.at("goal");
            // The casts drop any fraction, so 500.7 words become 500; a target that is not given
            // is 0.
            _db.updateWritingGoal(qint64(number(goal, "targetWords", 0)), qint64(number(goal, "dailyWords", 0)),
                                  std::nullopt);
        }
        if (book.contains("publishing"))
            addPublishing(book.at("publishing"));
        if (book.contains("cover"))
            addCover(book.at("cover"));
    }

private:
    // Reads a text by its path relative to the source folder. The result is also what comment
    // anchors are searched in, so their offsets count in the trimmed text and not in the file.
    QString markdown(const QString &file) const
    {
        QFile source(_source.filePath(file));
        if (!source.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(source.fileName()));
        // The stored text keeps no trailing line break of the file.
        QString content = QString::fromUtf8(source.readAll());
        // A loop, since a file may end in several line feeds: "End.\n\n" is stored as "End.", and
        // a file of nothing but line feeds becomes an empty text.
        while (content.endsWith(QLatin1Char('\n')))
            content.chop(1);
        return content;
    }

    // Uses find() because operator[] would insert a misspelt key with the id 0 and let the build
    // go on. The last parameter only words the error message.
    qint64 lookUp(const std::map<QString, qint64> &keys, const QString &key, const char *what) const
    {
        const auto it = keys.find(key);
        if (it == keys.end())
            fail(QStringLiteral("unknown %1 key \"%2\"").arg(QLatin1String(what), key));
        return it->second;
    }
    // Resolves the key held in a field of the object. In build() the loop variables called node
    // and item hide this method and the next one, so inside those two loops neither can be called
    // by its bare name.
    qint64 node(const Json &object, const char *field) const
    {
        return lookUp(_nodes, requiredText(object, field), "node");
    }
    qint64 item(const Json &object, const char *field) const
    {
        return lookUp(_items, requiredText(object, field), "planning item");
    }

    // Creates the node, then its versions, then its children by recursion. The parent has to exist
    // first because its id is handed to each child; siblings are created in the order of the
    // source.
    void addNode(const Json &entry, std::optional<qint64> parentId)
    {
        const auto type = enumValue(entry, "type", BookNodeType::chapter);
        CreateNodeOptions options;
        options.parentId = parentId;
        options.status = enumValue(entry, "status", BookNodeStatus::drafting);
        // Summary and page break are set only when the entry has them, so that otherwise the
        // defaults of CreateNodeOptions stand. A "newPage" that is not a boolean makes the JSON
        // library throw, which stops the build like fail().
        if (entry.contains("summary"))
            options.summary = text(entry, "summary");
        if (entry.contains("newPage"))
            options.startOnNewPage = entry.at("newPage").get<bool>();
        const qint64 id = _db.createNode(requiredText(entry, "title"), type, options);
        // The key is optional: a node needs one only if another entry refers to it. Should a key
        // come twice, the later node takes it over.
        if (entry.contains("key"))
            _nodes[requiredText(entry, "key")] = id;

        // A folder gets no version at all: drafts, file, label and comments in its entry are not
        // read. Its children are still added below.
        if (type != BookNodeType::folder) {
            // Earlier drafts first, the text of the file last: it is current.
            qint64 count = 0;
            for (const Json &draft : entry.value("drafts", Json::array())) {
                CreateVersionOptions version;
                version.changeNote = optionalText(draft, "note");
                version.makeCurrent = false;
                // A draft must name both its file and its label, whereas the current text can do
                // without either. The lock is a separate call once the version exists.
                const qint64 versionId = _db.createVersion(markdown(requiredText(draft, "file")),
                                                           requiredText(draft, "label"), id, version);
                if (draft.value("locked", false))
                    _db.setVersionLocked(true, versionId);
                ++count;
            }
            CreateVersionOptions current;
            current.changeNote = optionalText(entry, "note");
            // Without a file the node still gets a version, with empty text, so there is always
            // one for the label, the lock and the comments to belong to.
            const QString content = entry.contains("file") ? markdown(text(entry, "file")) : QString();
            // The default label continues the count of the drafts: after two of them the current
            // text is "Draft 3", without any it is "Draft 1".
            const qint64 versionId = _db.createVersion(
                content, text(entry, "label", QStringLiteral("Draft %1").arg(count + 1)), id, current);
            if (entry.value("locked", false))
                _db.setVersionLocked(true, versionId);
            for (const Json &comment : entry.value("comments", Json::array()))
                addComment(versionId, content, comment);
        }
        for (const Json &child : entry.value("children", Json::array()))
            addNode(child, id);
    }

    // Attaches a comment to the version, at a quoted passage if "anchor" is given; otherwise
    // anchor, start and end all stay unset.
    void addComment(qint64 versionId, const QString &content, const Json &comment)
    {
        const auto anchor = optionalText(comment, "anchor");
        std::optional<qint64> start;
        std::optional<qint64> end;
        if (anchor) {
            // The first occurrence wins, so a passage that is repeated needs a longer quotation to
            // reach a later one. Offsets count QString's UTF-16 units and the end is exclusive:
            // "fog" in "The fog came in" gives 4 and 7.
            const qsizetype at = content.indexOf(*anchor);
            if (at < 0)
                fail(QStringLiteral("comment anchor \"%1\" is not in the text").arg(*anchor));
            start = at;
            end = at + anchor->size();
        }
        const qint64 id = _db.createVersionComment(versionId, requiredText(comment, "body"), anchor, start, end);
        // A comment is created without a resolved state, so marking it takes this second call; the
        // nullopt leaves the other field out of the change.
        if (comment.value("resolved", false))
            _db.updateVersionComment(id, CommentChanges{std::nullopt, true});
    }

    void addPlanningItem(const Json &entry)
    {
        StringMap attributes;
        // Kept in a named variable because value() returns a copy and items() only refers to it:
        // looping over the temporary directly would read an object already destroyed. The JSON
        // type is an ordered one, so attributes keep the order of the source.
        const Json attributeValues = entry.value("attributes", Json::object());
        for (const auto &[name, value] : attributeValues.items())
            attributes.emplace_back(QString::fromStdString(name), QString::fromStdString(value.get<std::string>()));
        const qint64 id = _db.createPlanningItem(enumValue(entry, "type", PlanningItemType::note),
                                                 requiredText(entry, "name"), optionalText(entry, "summary"),
                                                 optionalText(entry, "details"), attributes);
        // Unlike a node, a planning item must have a key. Items and nodes use separate maps, so
        // one key may name both a node and an item.
        _items[requiredText(entry, "key")] = id;
        for (const Json &nodeKey : entry.value("nodes", Json::array()))
            _db.setPlanningItemLinked(lookUp(_nodes, QString::fromStdString(nodeKey.get<std::string>()), "node"),
                                      id, true);
    }

    // Fills the project's board: groups, then cards, then the connections, which need the ids of
    // the cards they join. Groups take no key, as no other entry refers to them.
    void addIdeaMap(const Json &map)
    {
        IdeaMapBoard board = _db.getOrCreateIdeaMapBoard();
        if (map.contains("title"))
            _db.updateIdeaMapBoard(board.id, text(map, "title"));
        for (const Json &group : map.value("groups", Json::array()))
            _db.createIdeaMapGroup(board.id, requiredText(group, "title"), number(group, "x", 0),
                                   number(group, "y", 0), number(group, "width", kDefaultIdeaMapGroupWidth),
                                   number(group, "height", kDefaultIdeaMapGroupHeight),
                                   colorValue(group, "color", kDefaultIdeaMapGroupColor));
        // Card keys are local to the map and may repeat those of nodes or planning items.
        std::map<QString, qint64> cards;
        for (const Json &card : map.value("cards", Json::array())) {
            // A card with "node" stands for that node, one with "item" for that planning item, and
            // "node" wins if both are there. With neither it is a plain note without a reference.
            // The title is required in each case.
            std::optional<qint64> reference;
            auto kind = IdeaMapCardKind::note;
            if (card.contains("node")) {
                kind = IdeaMapCardKind::bookNode;
                reference = node(card, "node");
            } else if (card.contains("item")) {
                kind = IdeaMapCardKind::planningItem;
                reference = item(card, "item");
            }
            cards[requiredText(card, "key")] = _db.createIdeaMapCard(
                board.id, kind, requiredText(card, "title"), text(card, "body"), number(card, "x", 0),
                number(card, "y", 0), number(card, "width", 220), number(card, "height", 140), reference,
                std::nullopt, colorValue(card, "color", kDefaultIdeaMapCardColor));
        }
        for (const Json &connection : map.value("connections", Json::array()))
            _db.createIdeaMapConnection(board.id, lookUp(cards, requiredText(connection, "from"), "card"),
                                        lookUp(cards, requiredText(connection, "to"), "card"),
                                        text(connection, "label"), connection.value("directed", true));
    }

    void addCollection(const Json &entry)
    {
        const auto kind = enumValue(entry, "kind", ProjectCollectionKind::manual);
        const qint64 id = _db.createCollection(requiredText(entry, "title"), kind, text(entry, "query"));
        std::vector<qint64> members;
        for (const Json &nodeKey : entry.value("nodes", Json::array()))
            members.push_back(lookUp(_nodes, QString::fromStdString(nodeKey.get<std::string>()), "node"));
        // Without listed nodes the collection is left as it was created. Otherwise the members are
        // handed over together, in the order of the source.
        if (!members.empty())
            _db.replaceCollectionNodes(id, members);
    }

    void addPublishing(const Json &entry)
    {
        // Starts from the stored package, so a text the source leaves out keeps its present value.
        // The three flags further down differ: left out, they are set to false.
        PublishingPackage package = _db.getPublishingPackage();
        package.submissionKind = enumValue(entry, "submissionKind", package.submissionKind);
        // Pairs each JSON key with the member it fills, so the loop below can treat them alike; a
        // further text field needs just one more row.
        const std::pair<const char *, QString PublishingPackage::*> fields[] = {
            {"genre", &PublishingPackage::genre},
            {"targetAudience", &PublishingPackage::targetAudience},
            {"ageRating", &PublishingPackage::ageRating},
            {"logline", &PublishingPackage::logline},
            {"pitch", &PublishingPackage::pitch},
            {"annotation", &PublishingPackage::annotation},
            {"synopsis", &PublishingPackage::synopsis},
            {"comparableTitles", &PublishingPackage::comparableTitles},
            {"authorName", &PublishingPackage::authorName},
            {"authorBio", &PublishingPackage::authorBio},
            {"rightsNotes", &PublishingPackage::rightsNotes},
            {"aiUsage", &PublishingPackage::aiUsage},
        };
        for (const auto &[key, field] : fields)
            package.*field = text(entry, key, package.*field);
        package.manuscriptComplete = entry.value("manuscriptComplete", false);
        package.synopsisComplete = entry.value("synopsisComplete", false);
        package.rightsConfirmed = entry.value("rightsConfirmed", false);
        _db.updatePublishingPackage(package);
    }

    // A plain painted cover: a vertical gradient between two colours with a
    // band of lighter stripes. No text, so no font is needed at build time.
    void addCover(const Json &entry)
    {
        const QColor top(requiredText(entry, "top"));
        const QColor bottom(requiredText(entry, "bottom"));
        const QColor accent(requiredText(entry, "accent"));
        QImage image(1600, 2400, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 0, image.height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 5; ++i) {
            QColor stripe = accent;
            // The stripes grow more opaque downwards, with alpha 60, 90, 120, 150 and 180. They
            // start at 1500, 1570 and so on to 1780, each 24 high, so the band ends at 1804 of the
            // 2400 rows.
            stripe.setAlpha(60 + 30 * i);
            painter.setBrush(stripe);
            painter.drawRect(0, 1500 + i * 70, image.width(), 24);
        }
        painter.setBrush(accent);
        painter.drawEllipse(QPoint(800, 800), 260, 260);
        // Ends the painting before the image is scaled and encoded, so no painter is still active
        // on it.
        painter.end();

        const auto png = [](const QImage &picture) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            return bytes;
        };
        // Keeps the proportions: 1600 by 2400 becomes 256 by 384.
        const QImage thumbnail = image.scaledToWidth(256, Qt::SmoothTransformation);
        _db.createImage(requiredText(entry, "name"), QStringLiteral("image/png"), png(image), png(thumbnail),
                        image.width(), image.height(), optionalText(entry, "alt"), optionalText(entry, "caption"),
                        optionalText(entry, "rights"), true);
    }

    QDir _source;
    // Not owned: the database must outlive the builder. In run() the builder is a temporary, gone
    // before the database is closed.
    ProjectDatabase &_db;
    std::map<QString, qint64> _nodes;
    std::map<QString, qint64> _items;
};

// Writes to "<output>.partial" and renames it at the end. Until the new book is complete and
// checked, a former output stays untouched, and a build that fails on the way does not replace it.
int run(const QString &sourceFolder, const QString &output)
{
    const QDir source(sourceFolder);
    QFile bookFile(source.filePath(QStringLiteral("book.json")));
    if (!bookFile.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(bookFile.fileName()));
    const QByteArray bookBytes = bookFile.readAll();
    // Malformed JSON throws here, before any file is removed or created.
    const Json book = Json::parse(bookBytes.cbegin(), bookBytes.cend());

    const QString partial = output + QStringLiteral(".partial");
    // Removes what an interrupted run may have left, so the database does not start on an old
    // file.
    QFile::remove(partial);
    QDir().mkpath(QFileInfo(output).absolutePath());
    try {
        ProjectDatabase database(partial);
        // A fixed clock and seed: the same sources give the same book.
        auto time = std::make_shared<qint64>(
            QDateTime(QDate(2025, 1, 6), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());
        // Each reading adds a minute before it returns, so the first is 09:01 UTC and no two are
        // equal. Adding or reordering calls that read the clock therefore shifts the times stored
        // after them.
        database.setClock([time] { return *time += 60 * 1000; });
        auto random = std::make_shared<QRandomGenerator>(20250106u);
        // The generator is shared through a pointer, so copies of the callback continue one
        // sequence instead of each repeating it from the seed.
        database.setRandomBytes([random](std::array<quint8, 16> &bytes) {
            for (quint8 &byte : bytes)
                byte = quint8(random->bounded(256));
        });
        BookBuilder(source, database).build(book);
        if (!database.checkIntegrity())
            fail(QStringLiteral("the written project fails its integrity check"));
        database.close();
    } catch (...) {
        // The database object was destroyed when the exception left the try block, so the file is
        // removed after that. The rethrow passes the original message on to main().
        QFile::remove(partial);
        throw;
    }
    // QFile::rename() does not overwrite an existing file, so the former output has to go first.
    QFile::remove(output);
    if (!QFile::rename(partial, output))
        fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}

} // namespace

// Exit codes: 0 for a written book, 1 for a failed build, 2 for a wrong call. The count of 3
// includes the program's own name.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: sample_book_builder <source folder> <output .zembra>\n");
        return 2;
    }
    // Catches what fail() throws and the JSON library's own errors alike, since both derive from
    // std::exception. The source folder is printed in front to show which book failed.
    try {
        return run(arguments.at(1), arguments.at(2));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "sample_book_builder: %s: %s\n", qPrintable(arguments.at(1)), error.what());
        return 1;
    }
}
