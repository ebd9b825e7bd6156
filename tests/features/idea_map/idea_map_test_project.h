#pragma once

// A real project file in a temporary folder, with helpers that read a whole
// board and the image table back, so tests can assert what the store holds.
#include "data/store/project_database.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zembra::testing {

// The content of a board as the store holds it.
struct StoredBoard
{
    std::vector<IdeaMapCard> cards;
    std::vector<IdeaMapConnection> connections;
    std::vector<IdeaMapGroup> groups;
    bool operator==(const StoredBoard &) const = default;
};

// Everything an import may touch: the boards with their content and the images.
struct StoredIdeaMaps
{
    std::vector<IdeaMapBoard> boards;
    std::vector<StoredBoard> content;
    std::vector<BookImageAsset> images;
    bool operator==(const StoredIdeaMaps &) const = default;
};

// PNG bytes of a small picture in one colour.
inline QByteArray pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class IdeaMapProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("book.zembra")));
        qint64 clock = 1700000000000;
        db->setClock([clock]() mutable { return clock += 1000; });
    }

    StoredBoard board(qint64 boardId)
    {
        return {db->listIdeaMapCards(boardId), db->listIdeaMapConnections(boardId), db->listIdeaMapGroups(boardId)};
    }

    StoredIdeaMaps everything()
    {
        StoredIdeaMaps all;
        all.boards = db->listIdeaMapBoards();
        for (const IdeaMapBoard &b : all.boards)
            all.content.push_back(board(b.id));
        all.images = db->listImages();
        return all;
    }

    qint64 note(qint64 boardId, const QString &title, double x, double y)
    {
        return db->createIdeaMapCard(boardId, IdeaMapCardKind::note, title, QString(), x, y, 232, 132);
    }

    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
};

} // namespace zembra::testing
