/*
 * Keeps the project's publishing package in a single table row with id 1. Reading maps that row to
 * a PublishingPackage, with NULL text turned into an empty string, and gives a default package
 * when the row is not there yet. Writing replaces the whole row, so a caller that changes one
 * field should read the package, edit it and pass it back complete.
 */
#include "data/store/project_database.h"
#include "data/store/project_database_internal.h"

#include "data/store/sql_helpers.h"

#include <SQLiteCpp/Database.h>

namespace zembra {

namespace {

// The fields are plain strings with no state for "absent", so NULL becomes an empty string here.
QString textColumn(const SqlRow &row, QStringView column)
{
    return row.optionalText(column).value_or(QString());
}

} // namespace

PublishingPackage PublishingPackage::fromMap(const SqlRow &row)
{
    PublishingPackage p;
    // A NULL or unknown name does not fail the read: it falls back to fiction. Saving that package
    // afterwards stores fiction in place of the old text.
    p.submissionKind = enumFromName<SubmissionKind>(textColumn(row, u"submission_kind")).value_or(SubmissionKind::fiction);
    p.genre = textColumn(row, u"genre");
    p.targetAudience = textColumn(row, u"target_audience");
    p.ageRating = textColumn(row, u"age_rating");
    p.logline = textColumn(row, u"logline");
    p.pitch = textColumn(row, u"pitch");
    p.annotation = textColumn(row, u"annotation");
    p.synopsis = textColumn(row, u"synopsis");
    p.extendedSynopsis = textColumn(row, u"extended_synopsis");
    p.comparableTitles = textColumn(row, u"comparable_titles");
    p.seriesInfo = textColumn(row, u"series_info");
    p.authorName = textColumn(row, u"author_name");
    p.penName = textColumn(row, u"pen_name");
    p.authorBio = textColumn(row, u"author_bio");
    p.authorCredentials = textColumn(row, u"author_credentials");
    p.previousPublications = textColumn(row, u"previous_publications");
    p.contacts = textColumn(row, u"contacts");
    p.rightsNotes = textColumn(row, u"rights_notes");
    p.aiUsage = textColumn(row, u"ai_usage");
    p.coverLetter = textColumn(row, u"cover_letter");
    p.manuscriptComplete = row.flag(u"manuscript_complete");
    p.synopsisComplete = row.flag(u"synopsis_complete");
    p.rightsConfirmed = row.flag(u"rights_confirmed");
    return p;
}

PublishingPackage ProjectDatabase::getPublishingPackage()
{
    // A project that has never saved a package has no row, and the caller gets the defaults rather
    // than an error.
    if (auto row = sql::queryRow(database(), "SELECT * FROM publishing_package WHERE id = 1"))
        return PublishingPackage::fromMap(*row);
    return PublishingPackage();
}

void ProjectDatabase::updatePublishingPackage(const PublishingPackage &p)
{
    SQLite::Database &db = database();
    const auto text = [](const QString &value) { return detail::nullableText(value); };
    // REPLACE deletes the old row and inserts a new one, so a column left out of this list would
    // fall back to its default on each save. A new field needs its column, its placeholder and its
    // argument at the same place in the order, because the placeholders are matched by position.
    // The id is written as the constant 1, which keeps the table to one package.
    sql::execute(db,
                 "INSERT OR REPLACE INTO publishing_package (id, submission_kind, genre, target_audience, "
                 "age_rating, logline, pitch, annotation, synopsis, extended_synopsis, comparable_titles, "
                 "series_info, author_name, pen_name, author_bio, author_credentials, previous_publications, "
                 "contacts, rights_notes, ai_usage, cover_letter, manuscript_complete, synopsis_complete, "
                 "rights_confirmed, updated_at) "
                 "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 enumName(p.submissionKind), text(p.genre), text(p.targetAudience), text(p.ageRating),
                 text(p.logline), text(p.pitch), text(p.annotation), text(p.synopsis), text(p.extendedSynopsis),
                 text(p.comparableTitles), text(p.seriesInfo), text(p.authorName), text(p.penName),
                 text(p.authorBio), text(p.authorCredentials), text(p.previousPublications), text(p.contacts),
                 text(p.rightsNotes), text(p.aiUsage), text(p.coverLetter), p.manuscriptComplete,
                 p.synopsisComplete, p.rightsConfirmed, m_context.now());
}

} // namespace zembra
