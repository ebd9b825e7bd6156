/*
 * Builds the pre-export report by checking the selected sections, then the cover and images.
 * check() loads the project data and current versions, has the proofreader run over the texts in
 * parallel, then walks the scope in order and turns what it finds into issues. Image references
 * are gathered during that walk and judged after it, because several sections may name the same
 * image. The local Check class is the one place that appends issues, so the order of its calls is
 * the order of the report.
 */
#include "data/checks/manuscript_validator.h"

#include "data/util/ecma_whitespace.h"
#include "data/util/parallel_for.h"
#include "data/records/image_records.h"
#include "data/text/manuscript_scope.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace zembra {

namespace {

// A referenced image id as written after "zembra-image:". Digits that do not
// fit an id cannot name any image; they are kept as text so that the
// reference is still reported (as missing).
struct ImageReference
{
    std::optional<qint64> id;
    QString decimal; // without leading zeros
};

// Expects a non-empty run of ASCII digits, as the scan in check() delivers. Leading zeros go but
// the last digit stays: "007" gives decimal "7" and id 7, "000" gives "0". A number above
// 9223372036854775807 fails the conversion, which leaves id empty while decimal keeps the digits.
ImageReference parseImageId(QStringView digits)
{
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    ImageReference ref;
    ref.decimal = digits.mid(first).toString();
    bool ok = false;
    const qint64 value = ref.decimal.toLongLong(&ok);
    if (ok)
        ref.id = value;
    return ref;
}

const QRegularExpression &draftMarkerPattern()
{
    // ECMAScript's \b: a boundary between [A-Za-z0-9_] and anything else; only
    // the marker words ignore letter case.
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral(
            "(?<![A-Za-z0-9_])(?i:TODO|FIXME|TBD|XXX)(?![A-Za-z0-9_])|\\?{3,}"));
        r.optimize();
        return r;
    }();
    return re;
}

// Info leaves the switch and takes the final return, as would a value outside the enumerators.
// Having no default label lets the compiler warn when an enumerator is added.
ManuscriptIssueSeverity severityOf(EditorialIssueSeverity severity)
{
    switch (severity) {
    case EditorialIssueSeverity::error: return ManuscriptIssueSeverity::error;
    case EditorialIssueSeverity::warning: return ManuscriptIssueSeverity::warning;
    case EditorialIssueSeverity::info: break;
    }
    return ManuscriptIssueSeverity::info;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Holds a reference to the report, which must outlive it. Fields that a method leaves unset keep
// the defaults of ManuscriptIssue, and an empty optional is how the report says that an issue has
// no section or span.
class Check
{
public:
    explicit Check(ManuscriptCheckReport &report) : m_report(report) {}

    void projectIssue(ManuscriptIssueSeverity severity, const QString &message)
    {
        ManuscriptIssue issue;
        issue.severity = severity;
        issue.message = message;
        m_report.issues.push_back(std::move(issue));
    }

    // Sets no offset or length, so canApplySuggestion() is false for these issues.
    void nodeIssue(ManuscriptIssueSeverity severity, const QString &message, const BookNode &node)
    {
        ManuscriptIssue issue;
        issue.severity = severity;
        issue.message = message;
        issue.nodeId = node.id;
        issue.nodeTitle = node.title;
        m_report.issues.push_back(std::move(issue));
    }

    // The finding must come from the very text in version.content, because its offset and length
    // cut the excerpt and also mark what a suggestion would replace. The lock is copied so that
    // canApplySuggestion() can refuse a locked version.
    void findingIssue(const EditorialFinding &finding, const BookNode &node, const NodeVersion &version)
    {
        ManuscriptIssue issue;
        issue.severity = severityOf(finding.severity);
        issue.message = finding.message;
        issue.nodeId = node.id;
        issue.nodeTitle = node.title;
        issue.category = finding.category;
        issue.ruleCode = finding.ruleCode;
        issue.versionId = version.id;
        issue.versionLocked = version.locked;
        issue.offset = finding.offset;
        issue.length = finding.length;
        issue.matchedText = finding.matchedText;
        // The span is recorded twice, in the stored text and in the excerpt, since collapsing
        // white space shifts positions.
        ManuscriptValidator::Excerpt excerpt =
            ManuscriptValidator::_excerptWithSpan(version.content, finding.offset, finding.length);
        issue.excerpt = std::move(excerpt.text);
        issue.excerptOffset = excerpt.spanOffset;
        issue.excerptLength = excerpt.spanLength;
        issue.suggestions = finding.suggestions;
        m_report.issues.push_back(std::move(issue));
    }

private:
    ManuscriptCheckReport &m_report;
};

} // namespace

// Types that return true are warned about when their text is blank; the others may be blank
// without a warning.
bool ManuscriptValidator::_expectsText(BookNodeType type)
{
    switch (type) {
    case BookNodeType::introduction:
    case BookNodeType::authorNote:
    case BookNodeType::section:
    case BookNodeType::chapter:
    case BookNodeType::subchapter:
    case BookNodeType::scene:
    case BookNodeType::appendix:
        return true;
    case BookNodeType::book:
    case BookNodeType::folder:
    case BookNodeType::part:
    case BookNodeType::note:
        break;
    }
    return false;
}

QString ManuscriptValidator::_excerpt(const QString &content, qsizetype offset, qsizetype length)
{
    return _excerptWithSpan(content, offset, length).text;
}

// Cuts a window around the span, collapses its white space while noting where the span's ends
// land, then trims it and adds the dots. For "a  b" with offset 1 and length 2 the window is the
// whole text and the two spaces become one, so the result is "a b" with span offset 1 and length
// 1.
ManuscriptValidator::Excerpt ManuscriptValidator::_excerptWithSpan(const QString &content, qsizetype offset,
                                                                   qsizetype length)
{
    const qsizetype size = content.size();
    // Clamping shortens the window near the ends of the text: offset 10 starts it at 0, offset 100
    // in a long text at 52.
    qsizetype from = std::clamp<qsizetype>(offset - 48, 0, size);
    qsizetype to = std::clamp<qsizetype>(offset + length + 48, 0, size);
    // Never cut an emoji or another character outside the basic plane in half.
    if (from > 0 && from < size && content.at(from).isLowSurrogate() && content.at(from - 1).isHighSurrogate())
        --from;
    if (to > 0 && to < size && content.at(to).isLowSurrogate() && content.at(to - 1).isHighSurrogate())
        ++to;

    // The span's ends are followed through the collapse: a span that starts
    // inside a run of white space starts at the one space left of that run.
    const qsizetype spanFrom = std::clamp<qsizetype>(offset, from, to);
    // A negative length counts as zero, and the end stays between the span's start and the
    // window's end.
    const qsizetype spanTo = std::clamp<qsizetype>(offset + std::max<qsizetype>(length, 0), spanFrom, to);
    qsizetype spanStart = 0;
    qsizetype spanEnd = 0;
    QString piece;
    piece.reserve(to - from);
    bool inSpace = false;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = content.at(i);
        const bool space = ecma::isWhiteSpace(c);
        // Taken before the character is appended, so piece.size() is the index it will get. Later
        // white space of a run appends nothing, so there the start is the space already written,
        // at size - 1.
        if (i == spanFrom)
            spanStart = space && inSpace ? piece.size() - 1 : piece.size();
        if (space) {
            if (!inSpace)
                piece.append(QLatin1Char(' '));
            inSpace = true;
        } else {
            piece.append(c);
            inSpace = false;
        }
        // spanTo is exclusive, so the end is read once the span's last character has been handled.
        if (i + 1 == spanTo)
            spanEnd = piece.size();
    }
    // The loop stops at to - 1 and never meets a span that starts at the window's end.
    if (spanFrom == to)
        spanStart = piece.size();
    spanEnd = std::max(spanEnd, spanStart);

    // The trim takes at most the one space left at either end.
    const qsizetype lead = piece.startsWith(QLatin1Char(' ')) ? 1 : 0;
    // The size test keeps a window of nothing but white space from being trimmed twice: piece is "
    // ", lead is 1 and tail stays 1, which gives an empty text.
    const qsizetype tail = piece.size() > lead && piece.endsWith(QLatin1Char(' ')) ? piece.size() - 1 : piece.size();
    Excerpt excerpt;
    excerpt.text = piece.mid(lead, tail - lead);
    // The length of "... "; change both together, or the span is shown beside its place.
    const qsizetype before = from > 0 ? 4 : 0;
    if (from > 0)
        excerpt.text.prepend(QLatin1String("... "));
    if (to < size)
        excerpt.text.append(QLatin1String(" ..."));
    // A span end that fell on a trimmed space moves to the nearest character kept. For offset 100
    // with 48 units free of white space before it, start is 48 and spanOffset is 4 + 48 = 52.
    const qsizetype start = std::clamp(spanStart, lead, tail);
    excerpt.spanOffset = before + start - lead;
    excerpt.spanLength = std::clamp(spanEnd, lead, tail) - start;
    return excerpt;
}

ManuscriptCheckReport ManuscriptValidator::check(ProjectManuscriptRepository &database, std::optional<qint64> rootNodeId)
{
    const std::optional<ProjectMetadata> metadata = database.getMetadata();
    const std::vector<BookNode> nodes = database.listNodes();
    const std::vector<ManuscriptScopeNode> scope = ManuscriptScope::select(nodes, rootNodeId);
    const std::vector<BookImageSummary> images = database.listImageSummaries();

    ManuscriptCheckReport report;
    Check add(report);

    if (!metadata || ecma::isBlank(metadata->title))
        add.projectIssue(ManuscriptIssueSeverity::error, QStringLiteral("The book title is missing."));
    // Neither of these errors ends the check: with an empty scope the section loop has nothing to
    // do, and the cover and image rules still run.
    if (scope.empty())
        add.projectIssue(ManuscriptIssueSeverity::error, QStringLiteral("No structure items are included in export."));

    // Without a metadata record the sections are proofread with the Russian
    // rules, while the report names "en".
    const QString proofreadingLanguage = metadata ? metadata->languageCode : QStringLiteral("ru");

    // Kept for the whole walk, because items with the same parent need not follow each other in
    // the scope.
    QSet<QString> titleKeys;
    std::vector<ImageReference> references; // in order of first reference
    QSet<QString> referenced;               // their decimal forms
    const QString imageMarker = QStringLiteral("zembra-image:");

    // The sections are read first, then proofread in parallel (the rules look
    // at one text at a time), then reported in reading order.
    std::vector<qint64> nodeIds;
    nodeIds.reserve(scope.size());
    for (const ManuscriptScopeNode &entry : scope)
        nodeIds.push_back(entry.node.id);
    // scope, nodeIds, versions and findings share the index n. This relies on getCurrentVersions()
    // giving one slot per id, in the order asked.
    const std::vector<std::optional<NodeVersion>> versions = database.getCurrentVersions(nodeIds);
    std::vector<std::vector<EditorialFinding>> findings(versions.size());
    // A task reads its own version and writes its own slot of a vector sized beforehand, so no
    // lock is needed. The loop below relies on all tasks having finished.
    parallelFor(versions.size(), [&](size_t n) {
        if (versions[n])
            findings[n] = EditorialProofreader::check(versions[n]->content, proofreadingLanguage);
    });

    for (size_t n = 0; n < scope.size(); ++n) {
        const BookNode &node = scope[n].node;

        const QString trimmedTitle = ecma::trim(node.title);
        if (trimmedTitle.isEmpty()) {
            add.nodeIssue(ManuscriptIssueSeverity::error, QStringLiteral("A structure item has no title."), node);
        } else {
            // The title " Intro " under parent 7 gives "7:intro", at the top level "null:intro",
            // so equal titles under different parents do not clash. The first item with a title is
            // not reported, later ones are.
            const QString key = (node.parentId ? QString::number(*node.parentId) : QStringLiteral("null"))
                + QLatin1Char(':') + trimmedTitle.toLower();
            if (titleKeys.contains(key)) {
                add.nodeIssue(ManuscriptIssueSeverity::warning,
                              QStringLiteral("Duplicate title at the same structure level: ") + quoted(node.title)
                                  + QLatin1Char('.'),
                              node);
            } else {
                titleKeys.insert(key);
            }
        }

        const std::optional<NodeVersion> &version = versions[n];
        // An item without a version skips the text and status rules and adds no words, but still
        // counts in sectionCount.
        if (!version) {
            add.nodeIssue(ManuscriptIssueSeverity::error, QStringLiteral("No current text version is selected."), node);
            continue;
        }
        const QString &content = version->content;

        // The digits end at the first other character, so "zembra-image:12.png" refers to image
        // 12. A marker without digits is passed over.
        for (qsizetype at = content.indexOf(imageMarker); at >= 0; at = content.indexOf(imageMarker, at + 1)) {
            const qsizetype digitsStart = at + imageMarker.size();
            qsizetype digitsEnd = digitsStart;
            while (digitsEnd < content.size() && content.at(digitsEnd) >= u'0' && content.at(digitsEnd) <= u'9')
                ++digitsEnd;
            if (digitsEnd == digitsStart)
                continue;
            ImageReference ref = parseImageId(QStringView(content).mid(digitsStart, digitsEnd - digitsStart));
            // Compared without leading zeros, so "007" and "7" are one reference.
            if (!referenced.contains(ref.decimal)) {
                referenced.insert(ref.decimal);
                references.push_back(std::move(ref));
            }
        }

        if (_expectsText(node.nodeType) && ecma::isBlank(content))
            add.nodeIssue(ManuscriptIssueSeverity::warning, QStringLiteral("The exported section is empty."), node);

        // One warning per section, however many markers it holds.
        if (draftMarkerPattern().match(content).hasMatch()) {
            add.nodeIssue(ManuscriptIssueSeverity::warning,
                          QStringLiteral("Draft markers such as TODO, FIXME, TBD or ??? remain."), node);
        }

        for (const EditorialFinding &finding : findings[n])
            add.findingIssue(finding, node, *version);
        // The report now has its own copies; clearing the slot avoids holding both sets until the
        // end.
        findings[n] = {};

        if (node.status == BookNodeStatus::needsRevision) {
            add.nodeIssue(ManuscriptIssueSeverity::warning, QStringLiteral("The section is marked as needing revision."),
                          node);
        } else if (node.status == BookNodeStatus::planned) {
            add.nodeIssue(ManuscriptIssueSeverity::info, QStringLiteral("The section is still marked as planned."),
                          node);
        }

        report.wordCount += version->wordCount;
    }

    const bool wholeBook = !rootNodeId.has_value();
    if (wholeBook && std::none_of(images.begin(), images.end(), [](const BookImageSummary &i) { return i.isCover; }))
        add.projectIssue(ManuscriptIssueSeverity::info, QStringLiteral("No book cover is selected."));

    // The pointers lead into images, which must not change while this map is in use.
    QHash<qint64, const BookImageSummary *> imagesById;
    for (const BookImageSummary &image : images)
        imagesById.insert(image.id, &image);

    QSet<qint64> referencedIds;
    // An image is judged once here, however many sections name it. Alternative text and captions
    // are asked for just where the text uses the image.
    for (const ImageReference &ref : references) {
        const BookImageSummary *image = ref.id ? imagesById.value(*ref.id, nullptr) : nullptr;
        if (!image) {
            add.projectIssue(ManuscriptIssueSeverity::error,
                             QStringLiteral("The manuscript refers to missing image ") + ref.decimal + QLatin1Char('.'));
            continue;
        }
        referencedIds.insert(image->id);
        if (!image->altText || ecma::isBlank(*image->altText)) {
            add.projectIssue(ManuscriptIssueSeverity::warning,
                             QStringLiteral("Alternative text is missing for ") + quoted(image->name) + QLatin1Char('.'));
        }
        if (!image->caption || ecma::isBlank(*image->caption)) {
            add.projectIssue(ManuscriptIssueSeverity::info,
                             QStringLiteral("No caption is specified for ") + quoted(image->name) + QLatin1Char('.'));
        }
    }

    // Rights and size are checked for all images of a whole book, even those no section names; for
    // a subtree, only for the images it refers to.
    for (const BookImageSummary &image : images) {
        if (!wholeBook && !referencedIds.contains(image.id))
            continue;
        if (!image.rights || ecma::isBlank(*image.rights)) {
            add.projectIssue(ManuscriptIssueSeverity::warning,
                             QStringLiteral("Rights or source are not specified for ") + quoted(image.name)
                                 + QLatin1Char('.'));
        }
        // Both sides must reach 1200: 3000 x 1199 is reported, 1200 x 1200 is not.
        if (image.width < 1200 || image.height < 1200) {
            add.projectIssue(ManuscriptIssueSeverity::warning,
                             quoted(image.name) + QStringLiteral(" may be too small for high-quality print (")
                                 + QString::number(image.width) + QStringLiteral(" x ")
                                 + QString::number(image.height) + QStringLiteral(" px)."));
        }
    }

    report.sectionCount = qint64(scope.size());
    report.languageCode = metadata ? metadata->languageCode : QStringLiteral("en");
    return report;
}

} // namespace zembra
