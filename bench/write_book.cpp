// Not a benchmark: writes the generated book to a project file for the
// whole-process timing script (bench/open_book_timing.sh), and optionally a
// library in which every welcome slide was seen, so that the program opens
// the book straight away.
//
//   write_book BOOK.zembra [WORDS] [--library-folder DIR]
#include "book_generator.h"

#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "features/onboarding/welcome_onboarding_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

using namespace zembra;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString libraryFolder;
    const qsizetype option = args.indexOf(QStringLiteral("--library-folder"));
    if (option >= 0 && option + 1 < args.size()) {
        libraryFolder = args[option + 1];
        args.remove(option, 2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: write_book BOOK.zembra [WORDS] [--library-folder DIR]\n");
        return 2;
    }
    const QString path = args[0];
    if (!QFile::exists(path)) {
        bench::BookOptions options;
        if (args.size() > 1)
            options.totalWords = args[1].toLongLong();
        const bench::GeneratedBook book = bench::generateBookFile(path, options);
        std::printf("%s: %lld words in %zu scenes\n", qPrintable(path), static_cast<long long>(book.totalWords),
                    book.sceneIds.size());
    }
    if (!libraryFolder.isEmpty()) {
        setDatabaseFolderOverride(libraryFolder);
        LibraryDatabase library;
        QStringList seen;
        for (const WelcomeOnboardingSlide &slide : welcomeOnboardingSlides())
            seen << slide.id;
        WelcomeOnboardingService(library).markSeen(seen);
    }
    return 0;
}
