// The DOCX and EPUB builders stop when their work is asked to: before the next
// section, and during the compression of the archive (one long entry for a
// long book), each time without reporting anything further.
#include "data/exchange/manuscript_exchange.h"
#include "data/util/work_progress.h"
#include "export_test_support.h"

#include <algorithm>
#include <functional>

namespace zembra::testing {
namespace {

ManuscriptDocument bookOf(int sections)
{
    ManuscriptDocument document;
    document.title = QStringLiteral("Stop");
    QString paragraph;
    // Varied text, so that the archive's compression has work to do.
    for (int word = 0; word < 4000; ++word)
        paragraph += QString::number(word * 7919 % 104729, 36) + u' ';
    for (int index = 0; index < sections; ++index)
        document.sections.push_back({.title = QStringLiteral("Section %1").arg(index), .text = paragraph});
    return document;
}

using Build = std::function<QByteArray(const ManuscriptDocument &, const WorkProgress &)>;

TEST(ExportStop, EachBuilderStopsAtTheNextSectionAndWhileItCompresses)
{
    const ManuscriptDocument book = bookOf(20);
    struct Case
    {
        const char *name;
        Build build;
    };
    const Case builders[] = {
        {"docx", [](const ManuscriptDocument &d, const WorkProgress &p) {
             return ManuscriptExchange::exportDocx(d, ManuscriptTemplate::manuscript, p);
         }},
        {"epub", [](const ManuscriptDocument &d, const WorkProgress &p) {
             return ManuscriptExchange::exportEpub(d, ManuscriptTemplate::manuscript, 0, p);
         }},
    };
    for (const Case &builder : builders) {
        SCOPED_TRACE(builder.name);
        // Unasked, the builder tells its shares in order, up to the whole.
        std::vector<double> shares;
        const QByteArray whole = builder.build(book, WorkProgress([&](double share) { shares.push_back(share); }, {}));
        ASSERT_FALSE(readZip(whole).empty());
        ASSERT_GE(shares.size(), book.sections.size());
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
        EXPECT_DOUBLE_EQ(shares.back(), 1.0);

        // Asked to stop at the share where the fifth section begins, or
        // halfway through the compression.
        const double fifthSection = shares[4];
        const double halfCompressed = 0.9;
        for (const double stopAt : {fifthSection, halfCompressed}) {
            SCOPED_TRACE(stopAt);
            bool stop = false;
            int reportsAfterStop = 0;
            const WorkProgress progress(
                [&](double share) {
                    if (stop)
                        ++reportsAfterStop;
                    if (share >= stopAt)
                        stop = true;
                },
                [&] { return stop; });
            EXPECT_THROW(builder.build(book, progress), WorkStopped);
            EXPECT_TRUE(stop);
            EXPECT_EQ(reportsAfterStop, 0);
        }
    }
}

} // namespace
} // namespace zembra::testing
