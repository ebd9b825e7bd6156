/*
 * Holds the two tables behind the publishing form: which package member belongs to each text key,
 * and which items a package needs before it is ready. The workspace uses the first to load and
 * store its editors, and calls the second after each change to redraw its checklist. Neither
 * function alters the package.
 */
#include "features/publishing/publishing_package_requirements.h"

#include "data/util/ecma_whitespace.h"

namespace zembra {

namespace {

// A text made up of spaces or line breaks trims to nothing and so counts as missing.
bool present(const QString &text)
{
    return !ecma::trim(text).isEmpty();
}

} // namespace

const std::vector<PublishingPackageField> &publishingPackageFields()
{
    using P = PublishingPackage;
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // workspace looks up an editor for every key here when it loads, so a new entry also needs a
    // field in its form.
    static const std::vector<PublishingPackageField> fields{
        {"genre", &P::genre}, {"audience", &P::targetAudience}, {"age", &P::ageRating},
        {"logline", &P::logline}, {"pitch", &P::pitch}, {"annotation", &P::annotation},
        {"synopsis", &P::synopsis}, {"extendedSynopsis", &P::extendedSynopsis},
        {"comparables", &P::comparableTitles}, {"series", &P::seriesInfo}, {"authorName", &P::authorName},
        {"penName", &P::penName}, {"authorBio", &P::authorBio}, {"credentials", &P::authorCredentials},
        {"publications", &P::previousPublications}, {"contacts", &P::contacts}, {"rights", &P::rightsNotes},
        {"aiUsage", &P::aiUsage}, {"coverLetter", &P::coverLetter}};
    return fields;
}

std::vector<PackageRequirement> publishingRequirements(const PublishingPackage &p,
                                                       const std::optional<ProjectMetadata> &metadata)
{
    const bool nonfiction = p.submissionKind == SubmissionKind::nonfiction;
    // The tab text repeats an English tab name of the form, which is how the list tells the user
    // where to go.
    const auto item = [](const char *label, const char *hint, const char *tab, bool done) {
        return PackageRequirement{QString::fromUtf8(label), QString::fromUtf8(hint), QString::fromUtf8(tab), done};
    };
    std::vector<PackageRequirement> items;
    // Without metadata the title counts as missing, even if everything else is filled in.
    items.push_back(item("Book title", "Taken from project metadata", "Positioning",
                         metadata && present(metadata->title)));
    items.push_back(item("Genre or subgenre", "Helps route the manuscript to the right editor", "Positioning",
                         present(p.genre)));
    items.push_back(item("Target audience", "Who will choose and read this book", "Positioning",
                         present(p.targetAudience)));
    if (p.submissionKind == SubmissionKind::children)
        items.push_back(item("Reader age", "Required for children and young adult books", "Positioning",
                             present(p.ageRating)));
    items.push_back(item("Logline", "The book in one or two sentences", "Positioning", present(p.logline)));
    items.push_back(item("Annotation", "Reader-facing description without the ending", "Synopsis",
                         present(p.annotation)));
    // Needs both the text and its confirmation: a long synopsis with the box unticked stays open,
    // and so does a ticked box over an empty text.
    items.push_back(item(nonfiction ? "Complete plan-prospect" : "Synopsis with the ending",
                         nonfiction ? "Covers the whole argument and chapter outcome"
                                    : "Tells the editor all major turns and the final outcome",
                         "Synopsis", present(p.synopsis) && p.synopsisComplete));
    items.push_back(item("Author legal name", "A pen name is stored separately", "Author", present(p.authorName)));
    if (nonfiction)
        items.push_back(item("Author expertise", "Why the author is qualified to write this book", "Author",
                             present(p.authorCredentials)));
    items.push_back(item("Contact details", "Email and at least one reliable contact method", "Author",
                         present(p.contacts)));
    // This item and the next rest on a tick alone; no text is examined for them.
    items.push_back(item("Complete manuscript", "Confirm that the submitted text is complete", "Rights",
                         p.manuscriptComplete));
    items.push_back(item("Rights confirmation", "Confirm the right to submit text and media", "Rights",
                         p.rightsConfirmed));
    items.push_back(item("AI usage statement", "Write \"Not used\" when no generated text is present", "Rights",
                         present(p.aiUsage)));
    return items;
}

} // namespace zembra
