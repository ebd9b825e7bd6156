/*
 * Generates a new article tree and translates an existing branch through the AI service. Each job
 * checks its input, builds a JSON request, bounds the output tokens, sends it with a short-lived
 * client and turns the JSON answer into a StructureBranch. The answer parsers are separate
 * functions that need no client, and they reject an answer of the wrong shape with a FormatError
 * instead of repairing it. An article takes its structure from the answer, whereas a translation
 * takes it from the source branch and accepts new texts alone.
 */
#include "data/ai/ai_structure_service.h"

#include "data/ai/open_ai_service.h"
#include "data/util/ecma_whitespace.h"
#include "data/util/errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <vector>

namespace zembra {

namespace {

using Json = nlohmann::ordered_json;

// The field names asked for here are the ones articleFromAnswer reads, and its checks enforce the
// single chapter root and the allowed types. Change the prompt and the parser together.
const QString articleInstructions = QStringLiteral(
    "You are an expert long-form article writer. Create a complete, publication-ready article and divide it "
    "into a useful hierarchy. Return only valid JSON with a nodes array. Each node must contain key, parent_key, "
    "type, title, summary, and content. Use exactly one root node with parent_key null and type chapter. Use "
    "subchapter or section for its sections and scene only for a third level. Put the introduction in the root "
    "content and complete prose in every section; do not return outlines, TODOs, or writing prompts. Keep parent "
    "nodes before children, use unique short keys, and create no more than 20 nodes. Do not invent citations, "
    "sources, quotations, statistics, or facts not supplied in the brief.");

// translationFromAnswer matches items by the keys requested here and refuses an answer with a
// different number of items.
const QString translationInstructions = QStringLiteral(
    "You are a professional literary translator. Translate every title, summary, and content field into the "
    "requested target language. Preserve meaning, names, Markdown formatting, blank paragraphs, and the exact "
    "node keys and order. Return only valid JSON with this shape: "
    "{\"nodes\":[{\"key\":\"node-1\",\"title\":\"...\",\"summary\":null,\"content\":\"...\"}]}. "
    "Do not add, remove, merge, or split nodes.");

[[noreturn]] void fail(const char16_t *message)
{
    throw FormatError(QString::fromUtf16(message));
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A member that must be text or null; a missing member reads as null.
std::optional<QString> textOrNull(const Json &object, const char *key)
{
    // The caller must pass a JSON object; decodeNodes has already refused items of another kind.
    const auto value = object.find(key);
    if (value == object.end() || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        fail(u"AI returned a structure item with a field of the wrong type.");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

std::vector<Json> decodeNodes(const QString &answer)
{
    Json decoded;
    try {
        // The whole answer has to be JSON: a sentence or a code fence around it makes parse throw.
        decoded = Json::parse(utf8(answer));
    } catch (const Json::parse_error &) {
        fail(u"AI returned invalid structure JSON.");
    }
    if (!decoded.is_object())
        fail(u"AI response does not contain structure items.");
    const auto nodes = decoded.find("nodes");
    if (nodes == decoded.end() || !nodes->is_array())
        fail(u"AI response does not contain structure items.");
    std::vector<Json> result;
    result.reserve(nodes->size());
    for (Json &node : *nodes) {
        if (!node.is_object())
            fail(u"AI returned an invalid structure item.");
        result.push_back(std::move(node));
    }
    return result;
}

// One fresh client per call, closed whatever the outcome.
QCoro::Task<QString> generate(AiSettings settings, QString input, QString instructions, int maxTokens,
                              AiCancellation cancellation)
{
    OpenAiService service(std::move(cancellation));
    // Closes the client on return and on an exception alike. Declared after service, closer is
    // destroyed first, so close() runs on a live object.
    struct Closer
    {
        OpenAiService &service;
        ~Closer() { service.close(); }
    } closer{service};
    co_return co_await service.generateText(std::move(settings), std::move(input), std::move(instructions),
                                            maxTokens);
}

bool isArticleType(BookNodeType type)
{
    return type == BookNodeType::chapter || type == BookNodeType::subchapter || type == BookNodeType::section
           || type == BookNodeType::scene;
}

} // namespace

QCoro::Task<StructureBranch> AiStructureService::generateArticle(AiSettings settings, QString brief,
                                                                 QString language, int targetWords,
                                                                 QString topic, AiCancellation cancellation) const
{
    const QString trimmedTopic = ecma::trim(topic);
    // Checked before a client is created, so a blank topic costs no request.
    if (trimmedTopic.isEmpty())
        fail(u"Enter an article topic or title.");
    Json input;
    input["topic"] = utf8(trimmedTopic);
    input["language"] = utf8(ecma::trim(language));
    // The model is told the clamped length. The token budget below starts from the raw one: 3000
    // words ask for 6000 tokens before the bounds apply, and the doubling is done in 64 bits so
    // that a large int cannot overflow.
    input["target_word_count"] = std::clamp(targetWords, AiArticleGenerationRequest::minTargetWords,
                                            AiArticleGenerationRequest::maxTargetWords);
    input["brief"] = utf8(ecma::trim(brief));
    // Two tokens a word, from the length asked for before it was held in range.
    const int maxTokens = int(std::clamp<qint64>(2 * qint64(targetWords), minOutputTokens, maxOutputTokens));

    const QString request = QString::fromStdString(input.dump());
    const QString answer =
        co_await generate(std::move(settings), request, articleInstructions, maxTokens, std::move(cancellation));
    co_return articleFromAnswer(answer);
}

StructureBranch AiStructureService::articleFromAnswer(const QString &answer)
{
    std::vector<StructureBranchNode> nodes;
    for (const Json &object : decodeNodes(answer)) {
        const auto key = textOrNull(object, "key");
        const auto parentKey = textOrNull(object, "parent_key");
        const auto title = textOrNull(object, "title");
        const auto content = textOrNull(object, "content");
        const auto typeName = textOrNull(object, "type");
        // Null or missing counts as absent here, but empty text passes. parent_key is left out of
        // the test because its absence marks the root, and summary because it is optional.
        if (!key || !title || !content || !typeName)
            fail(u"The generated article structure is invalid.");
        const auto type = enumFromName<BookNodeType>(*typeName);
        if (!type || !isArticleType(*type))
            fail(u"The generated article contains an unsupported item type.");

        StructureBranchNode node;
        node.key = *key;
        node.parentKey = parentKey;
        node.type = *type;
        node.title = *title;
        node.summary = textOrNull(object, "summary");
        node.content = *content;
        node.includeInExport = true;
        node.includeTitleInExport = true;
        node.startOnNewPage = !parentKey;
        node.status = BookNodeStatus::drafting;
        nodes.push_back(std::move(node));
    }
    const auto roots = std::count_if(nodes.begin(), nodes.end(), [](const auto &node) { return !node.parentKey; });
    const auto root = std::find_if(nodes.begin(), nodes.end(), [](const auto &node) { return !node.parentKey; });
    // The count is tested first: for an empty list root equals end(), and the short circuit keeps
    // it from being dereferenced. Two nodes without a parent fail as well.
    if (roots != 1 || root->type != BookNodeType::chapter)
        fail(u"The generated article must contain one article root.");
    return StructureBranch(std::move(nodes));
}

// The branch is taken by value because it is needed again after the suspension, when a caller's
// object might be gone.
QCoro::Task<StructureBranch> AiStructureService::translateBranch(AiSettings settings, StructureBranch branch,
                                                                 QString targetLanguage,
                                                                 AiCancellation cancellation) const
{
    const QString language = ecma::trim(targetLanguage);
    if (language.isEmpty())
        fail(u"Choose a target language.");
    Json input;
    input["target_language"] = utf8(language);
    Json nodes = Json::array();
    // Type, parent and export flags are not sent, since the result takes them from the source.
    for (const StructureBranchNode &node : branch) {
        Json item;
        item["key"] = utf8(node.key);
        item["title"] = utf8(node.title);
        item["summary"] = node.summary ? Json(utf8(*node.summary)) : Json(nullptr);
        item["content"] = utf8(node.content);
        nodes.push_back(std::move(item));
    }
    input["nodes"] = std::move(nodes);
    // Its length counts UTF-16 units including the JSON markup; 40000 units ask for 20000 tokens
    // before the bounds apply.
    const QString inputText = QString::fromStdString(input.dump());
    // The budget follows the size of what is to be translated.
    const int maxTokens = int(std::clamp<qsizetype>(inputText.size() / 2, minOutputTokens, maxOutputTokens));

    const QString answer =
        co_await generate(std::move(settings), inputText, translationInstructions, maxTokens, std::move(cancellation));
    co_return translationFromAnswer(branch, answer);
}

StructureBranch AiStructureService::translationFromAnswer(const StructureBranch &source, const QString &answer)
{
    const std::vector<Json> objects = decodeNodes(answer);
    if (qsizetype(objects.size()) != source.size())
        fail(u"The translated branch has a different number of items.");
    // A later item with the same key replaces an earlier one.
    std::map<QString, const Json *> byKey;
    for (const Json &object : objects) {
        const auto key = object.find("key");
        if (key != object.end() && key->is_string())
            byKey[QString::fromStdString(key->get_ref<const std::string &>())] = &object;
    }
    // Items without a text key were passed over and duplicates collapsed, so either leaves too few
    // keys: an answer with the keys a, b, b for a source of three passes the first count but gives
    // two here.
    if (qsizetype(byKey.size()) != source.size())
        fail(u"The translated branch contains invalid keys.");

    std::vector<StructureBranchNode> translated;
    translated.reserve(source.nodes().size());
    // Walking the source gives the result the source's order, whatever order the answer has.
    for (const StructureBranchNode &node : source) {
        const auto found = byKey.find(node.key);
        // Equal counts do not prove equal keys: a source of a, b answered with a, c gets this far
        // and fails on b.
        if (found == byKey.end())
            fail(u"The translated branch does not match the source structure.");
        const Json &object = *found->second;
        const auto title = textOrNull(object, "title");
        const auto content = textOrNull(object, "content");
        if (!title || !content)
            fail(u"The translated branch does not match the source structure.");
        // The summary must be given, as text or null; null keeps the source's.
        const auto summary = object.find("summary");
        // textOrNull would not do here, as it treats a missing member like null.
        if (summary == object.end() || !(summary->is_null() || summary->is_string()))
            fail(u"The translated branch does not match the source structure.");

        // Starting from a copy keeps key, parent, type and export flags, so the answer can change
        // texts but not the structure.
        StructureBranchNode copy = node;
        copy.title = *title;
        copy.content = *content;
        if (summary->is_string())
            copy.summary = QString::fromStdString(summary->get_ref<const std::string &>());
        // A translation starts as a draft whatever the status of its source.
        copy.status = BookNodeStatus::drafting;
        translated.push_back(std::move(copy));
    }
    return StructureBranch(std::move(translated));
}

} // namespace zembra
