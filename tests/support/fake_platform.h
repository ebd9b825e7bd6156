// In-memory stand-ins for the platform services, for tests of anything that
// uses file panels, the credential store, the URL opener or the clipboard.
#pragma once

#include "data/util/errors.h"
#include "platform/credential_store.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"
#include "platform/url_opener.h"

#include <QHash>
#include <QList>
#include <QUrl>

#include <deque>

namespace zembra::test {

// Keeps entries in memory; `failing` makes every operation fail as an
// unavailable keyring does.
class FakeCredentialStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        fail();
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        fail();
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        fail();
        entries.remove(key);
        co_return;
    }

    QHash<QString, QString> entries;
    bool failing = false;

private:
    void fail() const
    {
        if (failing)
            throw StateError(QStringLiteral("The secure credential store could not be read."));
    }
};

// Answers panels from queues the test fills (an empty queue is a cancel) and
// keeps written files in memory.
class FakeFilePanels : public FilePanels
{
public:
    std::optional<QString> chooseFileToOpen(const QString &title, const QList<FileType> &) override
    {
        titles.append(title);
        return next(openAnswers);
    }
    std::optional<QString> chooseFileToSave(const QString &title, const QString &suggestedName,
                                            const FileType &) override
    {
        titles.append(title);
        suggestedNames.append(suggestedName);
        return next(saveAnswers);
    }
    void writeFile(const QString &path, const QByteArray &bytes) override
    {
        if (failWrites)
            throw StateError(QStringLiteral("The file could not be written."));
        written.insert(path, bytes);
    }

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    QStringList titles;
    QStringList suggestedNames;
    QHash<QString, QByteArray> written;
    bool failWrites = false;

private:
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Records the addresses it was asked to open; applies the real allow rule.
class FakeUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        if (!isAllowed(url))
            return false;
        opened.append(url);
        return succeeds;
    }

    QList<QUrl> opened;
    bool succeeds = true;
};

class FakeRichClipboard : public RichClipboard
{
public:
    QString plainText() const override { return text; }
    std::optional<QString> html() const override { return richText; }
    void setText(const QString &plainText, const std::optional<QString> &html = std::nullopt) override
    {
        text = plainText;
        richText = html;
    }

    QString text;
    std::optional<QString> richText;
};

} // namespace zembra::test
