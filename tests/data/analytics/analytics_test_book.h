#pragma once

// A small book written through the project store, for the analytics tests.
#include "data/store/project_database.h"
#include "text/manuscript_text_describe.h" // prints QString values in failures

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace zembra::testing {

struct SectionOptions
{
    BookNodeType type = BookNodeType::chapter;
    std::optional<qint64> parent;
    std::optional<QString> summary = QStringLiteral("Summary");
    bool includeInExport = true;
    BookNodeStatus status = BookNodeStatus::drafting;
};

class AnalyticsTestBook
{
public:
    // A new project file in its own folder; with a title and a language
    // unless told otherwise.
    explicit AnalyticsTestBook(const std::optional<QString> &title = QStringLiteral("Test Book"),
                               const QString &languageCode = QStringLiteral("en"))
        : db(std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("book.zembra"))))
    {
        db->setClock([this] { return now; });
        if (title)
            db->initializeProject(*title, languageCode);
        else
            db->database(); // creates the file without a metadata record
    }

    // A node with one current version holding the text (none when absent).
    qint64 section(const QString &title, const std::optional<QString> &text, const SectionOptions &options = {})
    {
        CreateNodeOptions create;
        create.parentId = options.parent;
        create.summary = options.summary;
        create.includeInExport = options.includeInExport;
        create.status = options.status;
        const qint64 id = db->createNode(title, options.type, create);
        if (text)
            db->createVersion(*text, QStringLiteral("Draft"), id);
        return id;
    }

    static QString words(int count, const QString &word = QStringLiteral("word"))
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << word;
        return list.join(QLatin1Char(' '));
    }

    // Plain prose of exactly `count` words: sentences of up to 10 words in
    // paragraphs of up to 5 sentences, so that no length rule fires.
    static QString prose(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += i % 50 == 0 ? QStringLiteral("\n\n") : QStringLiteral(" ");
            text += QStringLiteral("w");
            if (i % 10 == 9 || i == count - 1)
                text += QLatin1Char('.');
        }
        return text;
    }

    QTemporaryDir dir;
    qint64 now = 1'700'000'000'000;
    std::unique_ptr<ProjectDatabase> db;
};

} // namespace zembra::testing
