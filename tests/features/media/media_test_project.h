// A project of the media tests' own (a temporary folder and its project
// file), scripted prompts and panels, and a store that fails on request.
#pragma once

#include "data/store/project_database.h"
#include "data/util/errors.h"
#include "features/media/book_image_import.h"
#include "features/media/media_prompts.h"
#include "media/media_test_images.h"
#include "support/fake_platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace zembra::test {

// Answers the details dialog and the confirmations from queues (an empty
// queue cancels) and records what it was asked.
class FakeMediaPrompts : public MediaPrompts
{
public:
    struct DetailsCall
    {
        QString initialName;
        std::optional<BookImageAsset> image;
    };

    std::optional<ImageDetailsDraft> imageDetails(QWidget *, const QString &initialName,
                                                  const std::optional<BookImageAsset> &image) override
    {
        detailsCalls.push_back({initialName, image});
        if (duringDetails)
            duringDetails();
        if (detailsAnswers.empty())
            return std::nullopt;
        auto answer = detailsAnswers.front();
        detailsAnswers.pop_front();
        return answer;
    }

    bool confirm(QWidget *, const MediaConfirmation &question) override
    {
        confirmations.push_back(question);
        if (confirmAnswers.empty())
            return false;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }

    std::deque<std::optional<ImageDetailsDraft>> detailsAnswers;
    std::deque<bool> confirmAnswers;
    std::vector<DetailsCall> detailsCalls;
    std::vector<MediaConfirmation> confirmations;
    std::function<void()> duringDetails;
};

// File panels that also keep the file types each open panel offered, and can
// run something while "the panel is open".
class RecordingFilePanels : public FakeFilePanels
{
public:
    std::optional<QString> chooseFileToOpen(const QString &title, const QList<FileType> &types) override
    {
        offeredTypes.append(types);
        if (duringOpen)
            duringOpen();
        return FakeFilePanels::chooseFileToOpen(title, types);
    }

    QList<QList<FileType>> offeredTypes;
    std::function<void()> duringOpen;
};

// Passes every image operation to the project, failing the writes or losing
// the read-back when asked.
class FlakyImageStore : public ProjectImagesRepository
{
public:
    explicit FlakyImageStore(ProjectImagesRepository &inner) : _inner(inner) {}

    std::vector<BookImageAsset> listImages() override
    {
        if (failReads)
            throw StateError(QStringLiteral("The project could not be read."));
        return _inner.listImages();
    }
    std::optional<BookImageAsset> getImage(qint64 id) override
    {
        return loseImages ? std::nullopt : _inner.getImage(id);
    }
    qint64 createImage(const QString &name, const QString &mimeType, const QByteArray &data,
                       const QByteArray &thumbnail, qint64 width, qint64 height,
                       const std::optional<QString> &altText, const std::optional<QString> &caption,
                       const std::optional<QString> &rights, bool isCover) override
    {
        if (failWrites)
            throw StateError(QStringLiteral("The disk is full."));
        return _inner.createImage(name, mimeType, data, thumbnail, width, height, altText, caption, rights, isCover);
    }
    void updateImageMetadata(qint64 id, const QString &name, const std::optional<QString> &altText,
                             const std::optional<QString> &caption, const std::optional<QString> &rights) override
    {
        if (failWrites)
            throw StateError(QStringLiteral("The disk is full."));
        _inner.updateImageMetadata(id, name, altText, caption, rights);
    }
    void setCoverImage(std::optional<qint64> id) override
    {
        if (failWrites)
            throw StateError(QStringLiteral("The disk is full."));
        _inner.setCoverImage(id);
    }
    qint64 countImageUsages(qint64 id) override { return _inner.countImageUsages(id); }
    void deleteImage(qint64 id) override { _inner.deleteImage(id); }
    std::vector<BookImageSummary> listImageSummaries() override { return _inner.listImageSummaries(); }

    bool failWrites = false;
    bool failReads = false;
    bool loseImages = false;

private:
    ProjectImagesRepository &_inner;
};

class MediaTestProject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("book.zembra")));
    }

    // Writes a file into the project's folder and answers its path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Stores an image directly (a small real thumbnail, the given size).
    qint64 addImage(const QString &name, qint64 width = 2000, qint64 height = 1500,
                    const std::optional<QString> &rights = QStringLiteral("Own photo"), bool isCover = false)
    {
        QImage thumbnail(32, 24, QImage::Format_RGB32);
        thumbnail.fill(qRgb(40, 90, 160));
        const QByteArray jpeg = encodeImage(thumbnail, "jpeg", 82);
        return db->createImage(name, QStringLiteral("image/jpeg"), jpeg, jpeg, width, height, std::nullopt,
                               std::nullopt, rights, isCover);
    }

    // A chapter whose current text refers to the image `times` times.
    void useImage(qint64 imageId, int times)
    {
        const qint64 node = db->createNode(QStringLiteral("Chapter"), BookNodeType::chapter);
        QString content = QStringLiteral("Some words.\n\n");
        for (int i = 0; i < times; ++i)
            content += QStringLiteral("![Picture](zembra-image:%1)\n\n").arg(imageId);
        db->createVersion(content, QStringLiteral("Draft 1"), node);
    }

    // Records what the workspace window's message bar would show.
    MediaMessageCallback messageSink()
    {
        return [this](const QString &message) { messages.append(message); };
    }

    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
    RecordingFilePanels panels;
    FakeMediaPrompts prompts;
    QStringList messages;
};

} // namespace zembra::test
