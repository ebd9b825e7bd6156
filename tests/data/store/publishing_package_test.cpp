/*
 * Checks the single row that holds a project's publishing package: what is read before it exists,
 * how saving cleans and replaces it, and how a stored kind is turned back into a value. The tests
 * write through the database's own methods or with SQL, and count rows directly, because a read
 * alone cannot tell a default from a stored row.
 */
#include "project_fixture.h"

namespace zembra::testing {
namespace {

using PublishingPackageTest = ProjectFixture;

// Reading must have no side effect: the defaults come back while the table stays empty.
TEST_F(PublishingPackageTest, NewProjectReadsTheDefaultWithoutCreatingTheRow)
{
    const PublishingPackage package = db->getPublishingPackage();
    EXPECT_EQ(package, PublishingPackage());
    EXPECT_EQ(package.submissionKind, SubmissionKind::fiction);
    EXPECT_FALSE(package.manuscriptComplete || package.synopsisComplete || package.rightsConfirmed);
    EXPECT_EQ(sql::queryInt(raw(), "SELECT count(*) FROM publishing_package"), 0);
}

TEST_F(PublishingPackageTest, SavesTrimmedTextsAndBlankOnesAsNull)
{
    PublishingPackage package;
    package.submissionKind = SubmissionKind::children;
    package.logline = QStringLiteral("  A boy and a kite.  ");
    package.synopsis = QStringLiteral(" \n\t ");
    package.coverLetter = QStringLiteral("Dear editor");
    package.rightsConfirmed = true;
    // The first save has to create the row and the second to replace it; the count of 1 below
    // proves both.
    db->updatePublishingPackage(package);
    package.authorName = QStringLiteral("Ann");
    db->updatePublishingPackage(package); // every save rewrites the one row

    const PublishingPackage read = db->getPublishingPackage();
    EXPECT_EQ(read.submissionKind, SubmissionKind::children);
    EXPECT_EQ(read.logline, QStringLiteral("A boy and a kite."));
    EXPECT_EQ(read.synopsis, QString());
    EXPECT_EQ(read.coverLetter, QStringLiteral("Dear editor"));
    EXPECT_EQ(read.authorName, QStringLiteral("Ann"));
    EXPECT_TRUE(read.rightsConfirmed);
    EXPECT_FALSE(read.manuscriptComplete);
    EXPECT_EQ(sql::queryInt(raw(), "SELECT count(*) FROM publishing_package"), 1);
    // A null and an empty QString compare equal, so the check above cannot tell how the blank
    // synopsis was stored. This one can, and it covers the genre that was never set.
    EXPECT_EQ(sql::queryInt(raw(), "SELECT count(*) FROM publishing_package WHERE synopsis IS NULL AND genre IS NULL"),
              1);
    EXPECT_EQ(sql::queryInt(raw(), "SELECT updated_at FROM publishing_package"), now);
}

TEST_F(PublishingPackageTest, UnknownStoredKindReadsAsFiction)
{
    for (const char *stored : {"poetry", "Nonfiction", ""}) {
        // Replacing the row with id 1 keeps the table at one row through the loop.
        sql::execute(raw(), "INSERT OR REPLACE INTO publishing_package (id, submission_kind, updated_at) "
                            "VALUES (1, ?, 1)",
                     stored);
        EXPECT_EQ(db->getPublishingPackage().submissionKind, SubmissionKind::fiction) << stored;
    }
    // The match is exact: "Nonfiction" fell back to fiction above, and the lower-case spelling is
    // recognised.
    sql::execute(raw(), "UPDATE publishing_package SET submission_kind = 'nonfiction'");
    EXPECT_EQ(db->getPublishingPackage().submissionKind, SubmissionKind::nonfiction);
}

} // namespace
} // namespace zembra::testing
