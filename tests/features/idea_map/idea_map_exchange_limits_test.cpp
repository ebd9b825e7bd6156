// The exchange file's writer and reader keep to one bound of file size, so
// that every file the export writes imports again, also a board with many
// large pictures.
#include "features/idea_map/idea_map_exchange_service.h"
#include "idea_map_test_project.h"

#include "data/util/errors.h"

#include <QRandomGenerator>

using namespace zembra;
using namespace zembra::testing;

namespace {

// A valid picture followed by bytes that no decoder reads: as large a file
// as wanted, cheap to decode.
QByteArray paddedPicture(qsizetype bytes, quint32 seed)
{
    QByteArray picture = pngBytes(16, 12, QColor::fromRgb(seed * 40u % 256u, 90, 160));
    QByteArray padding(bytes - picture.size(), Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(padding.data()), padding.size() / 4);
    return picture + padding;
}

class IdeaMapExchangeLimitsTest : public IdeaMapProjectTest
{
protected:
    void SetUp() override
    {
        IdeaMapProjectTest::SetUp();
        boardId = db->createIdeaMapBoard(QStringLiteral("Photos")).id;
    }

    // A card per picture, each picture of the given size.
    void addPictures(int count, qsizetype bytes)
    {
        for (int i = 0; i < count; ++i) {
            const qint64 image = db->createImage(QStringLiteral("photo-%1.png").arg(i), QStringLiteral("image/png"),
                                                 paddedPicture(bytes, quint32(i + 1)), pngBytes(16, 12, Qt::gray),
                                                 16, 12, std::nullopt, std::nullopt, std::nullopt, false);
            db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Photo %1").arg(i), QString(),
                                  300.0 * i, 100, 260, 220, std::nullopt, image);
        }
    }

    QByteArray exportWith(const IdeaMapExchangeService &service)
    {
        std::map<qint64, BookImageAsset> images;
        for (const BookImageAsset &image : db->listImages())
            images.emplace(image.id, image);
        const StoredBoard content = board(boardId);
        IdeaMapBoard shown;
        for (const IdeaMapBoard &b : db->listIdeaMapBoards()) {
            if (b.id == boardId)
                shown = b;
        }
        return service.exportJson(shown, content.cards, content.connections, content.groups, images, {}, {});
    }

    qint64 boardId = 0;
};

} // namespace

TEST_F(IdeaMapExchangeLimitsTest, ABoardWithSixtyMegabytesOfPicturesExportsAndImportsBack)
{
    addPictures(6, 10 * 1024 * 1024);
    const IdeaMapExchangeService service;
    const QByteArray file = exportWith(service);
    EXPECT_GT(file.size(), 80 * 1024 * 1024);
    const IdeaMapImportResult result =
        service.importJson(file, IdeaMapImportMode::newBoard, {}, {}, *db, boardId);
    EXPECT_EQ(result.importedCards, 6);
    // The same pictures, found again in the project rather than stored twice.
    const StoredBoard imported = board(result.boardId);
    const StoredBoard original = board(boardId);
    ASSERT_EQ(imported.cards.size(), 6u);
    for (size_t i = 0; i < imported.cards.size(); ++i)
        EXPECT_EQ(imported.cards[i].imageId, original.cards[i].imageId);
    EXPECT_EQ(db->listImages().size(), 6u);
}

TEST_F(IdeaMapExchangeLimitsTest, WhatTheWriterWritesTheReaderReadsAndWhatItCannotItRefuses)
{
    // One bound for both sides; the pictures' Base64 alone decides here.
    constexpr qsizetype bound = 256 * 1024;
    const IdeaMapExchangeService service(bound);
    addPictures(2, 80 * 1024);
    const QByteArray fits = exportWith(service);
    EXPECT_LE(fits.size(), bound);
    EXPECT_EQ(service.importJson(fits, IdeaMapImportMode::newBoard, {}, {}, *db, boardId).importedCards, 2);

    addPictures(1, 80 * 1024);
    try {
        exportWith(service);
        ADD_FAILURE() << "a file past the reader's bound was written";
    } catch (const FormatError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("The idea map is too large for its file: its pictures take more than an import "
                                 "reads."));
    }
    // The default bound takes what the writer may write.
    EXPECT_GE(IdeaMapExchangeService::kMaxFileBytes, 256 * 1024 * 1024);
}
