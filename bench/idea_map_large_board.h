#pragma once

// The large idea map board the idea map benchmarks share: 1,000 cards (100 of
// them with pictures) in 25 rows of 40, 50 groups and 2,000 connections. A
// board of fewer rows keeps the same pattern: every tenth card a picture, a
// group over every two by two cells of a block of five rows, two connections
// a card.

#include "data/store/project_database.h"
#include "features/idea_map/idea_map_prompts.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <exception>
#include <vector>

namespace zembra::bench {

inline constexpr int kLargeBoardColumns = 40;
inline constexpr int kLargeBoardRows = 25;
inline constexpr double kLargeBoardPitchX = 300;
inline constexpr double kLargeBoardPitchY = 200;

// Answers every question of the board with "no".
class NoIdeaMapPrompts : public IdeaMapPrompts
{
public:
    std::optional<QString> askName(const QString &, const QString &) override { return std::nullopt; }
    std::optional<IdeaNoteDraft> noteDraft(const std::optional<IdeaMapCard> &) override { return std::nullopt; }
    std::optional<IdeaConnectionDraft> connectionDraft(const std::optional<IdeaMapConnection> &) override
    {
        return std::nullopt;
    }
    bool confirm(const QString &, const QString &, const QString &) override { return false; }
};

// A small JPEG of the given hue, as a card picture's stored thumbnail.
inline QByteArray thumbnailBytes(int hue)
{
    QImage image(256, 170, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(hue, 90, 235));
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 120, 250));
    painter.drawEllipse(QPoint(170, 50), 30, 30);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Writes the large board (or its first rows) onto the given board of the
// project.
inline void fillLargeBoard(ProjectDatabase &store, qint64 boardId, int rows = kLargeBoardRows)
{
    constexpr int kColumns = kLargeBoardColumns;
    const int kRows = rows;
    const int kConnections = 2 * kRows * kColumns;
    constexpr double kPitchX = kLargeBoardPitchX;
    constexpr double kPitchY = kLargeBoardPitchY;
    const QStringList words = QStringLiteral(
        "harbour storm letter keeper ferry dawn lantern cliff promise secret winter garden station")
                                  .split(QLatin1Char(' '));
    QRandomGenerator random(11);
    std::vector<qint64> cards;
    store.inIdeaMapTransaction([&] {
        std::vector<qint64> images;
        for (int i = 0; i < kRows * kColumns / 10; ++i) {
            const QByteArray thumb = thumbnailBytes(i * 37 % 360);
            images.push_back(store.createImage(QStringLiteral("Picture %1").arg(i), QStringLiteral("image/jpeg"),
                                             thumb, thumb, 256, 170, std::nullopt, std::nullopt, std::nullopt));
        }
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                const int i = row * kColumns + column;
                QString title;
                QString body;
                for (int w = 0; w < 3 + i % 4; ++w)
                    title += words[(i + w * 7) % words.size()] + QLatin1Char(' ');
                for (int w = 0; w < 10 + i % 25; ++w)
                    body += words[(i * 3 + w) % words.size()] + QLatin1Char(' ');
                const bool picture = i % 10 == 3;
                cards.push_back(store.createIdeaMapCard(
                    boardId, IdeaMapCardKind::note, title.trimmed(), body.trimmed(), column * kPitchX + 20,
                    row * kPitchY + 30, picture ? 260 : 232, picture ? 170 : 132, std::nullopt,
                    picture ? std::optional<qint64>(images[size_t(i / 10)]) : std::nullopt,
                    0xFF000000 | (quint32(random.generate()) & 0x3F3F3F) | 0xC0C0C0));
            }
        }
        for (int g = 0; g < 50; ++g) {
            const int column = (g % 10) * 4;
            const int row = (g / 10) * 5;
            if (row >= kRows)
                break;
            store.createIdeaMapGroup(boardId, QStringLiteral("Group %1").arg(g), column * kPitchX, row * kPitchY,
                                   2 * kPitchX + 20, 2 * kPitchY + 20);
        }
        // Each card to its right and its lower neighbour: 1,935 links;
        // the rest run further across the board.
        int made = 0;
        for (int i = 0; i < kRows * kColumns; ++i) {
            const bool right = i % kColumns + 1 < kColumns;
            const bool down = i + kColumns < kRows * kColumns;
            if (right && made < kConnections)
                store.createIdeaMapConnection(boardId, cards[size_t(i)], cards[size_t(i + 1)],
                                            i % 5 == 0 ? QStringLiteral("leads to") : QString(), true), ++made;
            if (down && made < kConnections)
                store.createIdeaMapConnection(boardId, cards[size_t(i)], cards[size_t(i + kColumns)], QString(),
                                            i % 2 == 0), ++made;
        }
        while (made < kConnections) {
            const int from = int(random.bounded(quint32(cards.size())));
            const int to = int(random.bounded(quint32(cards.size())));
            if (from == to)
                continue;
            try {
                store.createIdeaMapConnection(boardId, cards[size_t(from)], cards[size_t(to)],
                                            QStringLiteral("echo"), true);
                ++made;
            } catch (const std::exception &) {
            }
        }
    });
}

} // namespace zembra::bench
