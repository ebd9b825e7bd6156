/*
 * Builds a document by appending operations, brings it to a canonical form, and converts it to and
 * from JSON. The insert methods store what they are given, so a text may hold several newlines and
 * neighbours may be mergeable until normalized() splits and joins them into a new document.
 * Equality goes through that form, while plainText(), length(), toJson() and debugString() read
 * the operations as stored. fromJson() rebuilds a document through the same insert methods.
 */
#include "features/editor/rich/rich_document.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace zembra {

void RichDocument::insertText(const QString &text, const RichAttributes &attributes)
{
    if (text.isEmpty())
        return;
    _operations.append({text, std::nullopt, attributes});
}

void RichDocument::insertLineEnd(const RichAttributes &lineAttributes)
{
    _operations.append({QStringLiteral("\n"), std::nullopt, lineAttributes});
}

void RichDocument::insertEmbed(const RichEmbed &embed)
{
    // The object character stands in as the text, so plainText() and length() count the embed as
    // one without a special case.
    _operations.append({QString(kObjectCharacter), embed, {}});
}

RichDocument RichDocument::normalized() const
{
    RichDocument out;
    auto appendPiece = [&](const QString &piece, const RichAttributes &attributes) {
        if (piece.isEmpty())
            return;
        if (!out._operations.isEmpty()) {
            RichOperation &last = out._operations.last();
            // Text never merges into an embed or a newline: a newline must stay an operation of
            // its own, since its attributes belong to the line.
            if (!last.isEmbed() && last.text != u"\n" && last.attributes == attributes) {
                last.text += piece;
                return;
            }
        }
        out._operations.append({piece, std::nullopt, attributes});
    };
    for (const RichOperation &op : _operations) {
        if (op.isEmbed()) {
            out._operations.append(op);
            continue;
        }
        qsizetype from = 0;
        // With "ab\ncd" this gives "ab", "\n", "cd". When the text ends in a newline, from equals
        // the size, the search finds nothing and the empty rest is dropped by appendPiece.
        while (from <= op.text.size()) {
            const qsizetype newline = op.text.indexOf(u'\n', from);
            if (newline < 0) {
                appendPiece(op.text.mid(from), op.attributes);
                break;
            }
            appendPiece(op.text.mid(from, newline - from), op.attributes);
            // Only an operation that is the newline alone carries line attributes.
            out._operations.append({QStringLiteral("\n"), std::nullopt,
                                    op.text.size() == 1 ? op.attributes : RichAttributes()});
            from = newline + 1;
        }
    }
    // An empty document becomes a single "\n", and a closing embed gets a line end too.
    if (out._operations.isEmpty() || out._operations.last().isEmbed() || out._operations.last().text != u"\n")
        out._operations.append({QStringLiteral("\n"), std::nullopt, {}});
    return out;
}

QString RichDocument::plainText() const
{
    QString out;
    for (const RichOperation &op : _operations)
        out += op.text;
    return out;
}

// Counts UTF-16 units, the same as plainText().size(); a final "\n" that was not inserted is not
// counted.
int RichDocument::length() const
{
    qsizetype total = 0;
    for (const RichOperation &op : _operations)
        total += op.text.size();
    return int(total);
}

bool RichDocument::operator==(const RichDocument &other) const
{
    // Documents built in different steps can be equal: "a" then "b" with the same attributes
    // matches "ab", with or without the final "\n".
    return normalized()._operations == other.normalized()._operations;
}

QString RichDocument::debugString() const
{
    QStringList lines;
    for (const RichOperation &op : _operations) {
        QStringList attributes;
        for (auto it = op.attributes.cbegin(); it != op.attributes.cend(); ++it)
            attributes.append(it.key() + u'=' + it.value().toString());
        QString text = op.isEmbed() ? QStringLiteral("[%1 %2]").arg(op.embed->type, op.embed->data) : op.text;
        // Newlines are escaped so that each operation stays on one line of the dump.
        text.replace(u'\n', QStringLiteral("\\n"));
        lines.append(QStringLiteral("\"%1\" {%2}").arg(text, attributes.join(u',')));
    }
    return lines.join(u'\n');
}

namespace {

using Json = nlohmann::ordered_json;

Json attributesToJson(const RichAttributes &attributes)
{
    Json object = Json::object();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        const std::string key = it.key().toStdString();
        switch (it.value().typeId()) {
        case QMetaType::Bool: object[key] = it.value().toBool(); break;
        case QMetaType::Int:
        case QMetaType::LongLong: object[key] = it.value().toLongLong(); break;
        // Any other type is written as its string form, so a double 1.5 becomes "1.5" and is read
        // back as a string.
        default: object[key] = it.value().toString().toStdString(); break;
        }
    }
    return object;
}

RichAttributes attributesFromJson(const Json &object)
{
    RichAttributes attributes;
    if (!object.is_object())
        return attributes;
    // Values that are not booleans, integers or strings, such as null or a nested object, are
    // skipped without rejecting the document.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (it->is_boolean())
            attributes.insert(key, it->get<bool>());
        else if (it->is_number_integer())
            attributes.insert(key, int(it->get<std::int64_t>()));
        else if (it->is_string())
            attributes.insert(key, QString::fromStdString(it->get<std::string>()));
    }
    return attributes;
}

} // namespace

QByteArray RichDocument::toJson() const
{
    Json operations = Json::array();
    for (const RichOperation &op : _operations) {
        Json item = Json::object();
        // An embed's text and attributes are not written; insertEmbed() supplies the object
        // character again on reading.
        if (op.isEmbed()) {
            item["embed"] = op.embed->type.toStdString();
            item["data"] = op.embed->data.toStdString();
        } else {
            item["insert"] = op.text.toStdString();
            if (!op.attributes.isEmpty())
                item["attributes"] = attributesToJson(op.attributes);
        }
        operations.push_back(std::move(item));
    }
    return QByteArray::fromStdString(operations.dump());
}

std::optional<RichDocument> RichDocument::fromJson(const QByteArray &json)
{
    // The last argument turns exceptions off: malformed input gives a discarded value, tested
    // below.
    const Json operations = Json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (operations.is_discarded() || !operations.is_array())
        return std::nullopt;
    RichDocument document;
    for (const Json &item : operations) {
        if (!item.is_object())
            return std::nullopt;
        // The contains() test must come first, because operator[] on a const object needs the key
        // to exist. An item with both keys is read as an embed.
        if (item.contains("embed") && item["embed"].is_string()) {
            // Missing data, or data that is not a string, becomes an empty text.
            const Json data = item.value("data", Json(""));
            document.insertEmbed({QString::fromStdString(item["embed"].get<std::string>()),
                                  data.is_string() ? QString::fromStdString(data.get<std::string>()) : QString()});
        } else if (item.contains("insert") && item["insert"].is_string()) {
            const QString text = QString::fromStdString(item["insert"].get<std::string>());
            const RichAttributes attributes = attributesFromJson(item.value("attributes", Json::object()));
            if (text == u"\n")
                document.insertLineEnd(attributes);
            else
                document.insertText(text, attributes);
        } else {
            // One unknown item rejects the whole document rather than returning part of it; an
            // empty array, however, gives a document without operations.
            return std::nullopt;
        }
    }
    return document;
}

} // namespace zembra
