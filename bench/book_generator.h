#pragma once

// A generator of large synthetic books for the benchmarks. The book is written
// through ProjectDatabase, so it is a real project file: chapters of scenes,
// each scene with one current version of Markdown prose (paragraphs, dialogue,
// emphasis, the odd quotation and scene break). The same seed gives the same
// book.

#include "data/store/project_database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <random>
#include <vector>

namespace zembra::bench {

struct BookOptions
{
    int chapters = 40;
    int scenesPerChapter = 10;
    // Words of all scenes together, as the project store counts them.
    qint64 totalWords = 500'000;
    // When set, every second chapter (the 2nd, 4th, ...) and all its scenes are
    // written in Russian; the others in English.
    bool halfRussian = false;
    quint32 seed = 20'240'607;
    QString title = QStringLiteral("Synthetic Book");
    // Images stored in the project, each of imageBytes random bytes with a
    // thumbnail of a sixty-fourth of that; image i is referenced at the end of
    // scene i (spread over the book when there are fewer images than scenes).
    int images = 0;
    qint64 imageBytes = 4 * 1024 * 1024;
    // When set, about one paragraph in eight carries the format's markup (a
    // callout, an aligned paragraph, coloured or highlighted words, a link, a
    // table) and a typical slip right next to it: a doubled word, a space
    // before a full stop, a doubled space. The proofreader then has something
    // to suggest beside markup it must leave alone.
    bool markupWithSlips = false;
};

struct GeneratedBook
{
    std::vector<qint64> chapterIds;     // in book order
    std::vector<qint64> sceneIds;       // in book order
    std::vector<qint64> sceneVersionIds; // the current version of each scene
    std::vector<bool> sceneIsRussian;
    std::vector<qint64> imageIds;
    qint64 totalWords = 0;  // sum of the stored word counts
    qint64 totalCharacters = 0;
};

// Writes the book into db (which should be a new, empty project file).
GeneratedBook generateBook(ProjectDatabase &db, const BookOptions &options = {});

// Creates a new project file at path holding the generated book.
GeneratedBook generateBookFile(const QString &path, const BookOptions &options = {});

// A generated book in a project file of its own temporary folder, for the
// fixtures of the benchmarks.
struct GeneratedProject
{
    explicit GeneratedProject(const BookOptions &options = {});

    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
    GeneratedBook book;
};

// Markdown prose of about `words` words (never fewer), in paragraphs.
QString generateProse(std::mt19937 &random, qint64 words, bool russian, bool markupWithSlips = false);

} // namespace zembra::bench
