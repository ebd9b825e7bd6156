// The picture of a large idea map board: 1,000 cards (100 of them with
// pictures), 50 groups and 2,000 connections on a canvas of about 12,000 x
// 5,200, drawn whole and encoded as PNG as the export does. Each export is
// timed on its own; the counters give the median, the 95th percentile and the
// maximum, the picture's size and the process's peak resident memory during
// the export (the peak is reset before each).
#include "bench_timing.h"

#include "data/store/project_database.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_painter.h"
#include "features/idea_map/idea_map_picture.h"
#include "features/idea_map/idea_map_prompts.h"
#include "theme/app_theme.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zembra;

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr double kPitchX = 300;
constexpr double kPitchY = 200;

class NoPrompts : public IdeaMapPrompts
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

QByteArray thumbnailBytes(int hue)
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

// The peak resident memory of the process in MB, and its reset.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct LargeBoard
{
    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
    NoPrompts prompts;
    std::unique_ptr<IdeaMapBoardController> board;

    LargeBoard()
    {
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("map.zembra")));
        const qint64 boardId = db->getOrCreateIdeaMapBoard().id;
        const QStringList words = QStringLiteral(
            "harbour storm letter keeper ferry dawn lantern cliff promise secret winter garden station")
                                      .split(QLatin1Char(' '));
        QRandomGenerator random(11);
        db->inIdeaMapTransaction([&] {
            std::vector<qint64> images;
            for (int i = 0; i < 100; ++i) {
                const QByteArray thumb = thumbnailBytes(i * 37 % 360);
                images.push_back(db->createImage(QStringLiteral("Picture %1").arg(i), QStringLiteral("image/jpeg"),
                                                 thumb, thumb, 256, 170, std::nullopt, std::nullopt, std::nullopt));
            }
            std::vector<qint64> cards;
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
                    cards.push_back(db->createIdeaMapCard(
                        boardId, IdeaMapCardKind::note, title.trimmed(), body.trimmed(), column * kPitchX + 20,
                        row * kPitchY + 30, picture ? 260 : 232, picture ? 170 : 132, std::nullopt,
                        picture ? std::optional<qint64>(images[size_t(i / 10)]) : std::nullopt,
                        0xFF000000 | (quint32(random.generate()) & 0x3F3F3F) | 0xC0C0C0));
                }
            }
            for (int g = 0; g < 50; ++g)
                db->createIdeaMapGroup(boardId, QStringLiteral("Group %1").arg(g), (g % 10) * 4 * kPitchX,
                                       (g / 10) * 5 * kPitchY, 2 * kPitchX + 20, 2 * kPitchY + 20);
            int made = 0;
            for (int i = 0; i < kRows * kColumns && made < 2000; ++i) {
                if (i % kColumns + 1 < kColumns && made < 2000)
                    db->createIdeaMapConnection(boardId, cards[size_t(i)], cards[size_t(i + 1)],
                                                i % 5 == 0 ? QStringLiteral("leads to") : QString(), true), ++made;
                if (i + kColumns < kRows * kColumns && made < 2000)
                    db->createIdeaMapConnection(boardId, cards[size_t(i)], cards[size_t(i + kColumns)], QString(),
                                                i % 2 == 0), ++made;
            }
        });
        board = std::make_unique<IdeaMapBoardController>(*db, prompts);
        board->setImages(db->listImages());
        board->load(boardId);
    }
};

void BM_ExportLargeBoardAsPng(benchmark::State &state)
{
    LargeBoard large;
    const IdeaMapColors colors = IdeaMapColors::from(ThemeScope::instance().theme());
    std::vector<double> times;
    double peak = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        const QByteArray png = idea_map_picture::renderPng(*large.board, colors);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        peak = std::max(peak, peakMegabytes());
        bytes = png.size();
        benchmark::DoNotOptimize(png.constData());
    }
    const std::optional<QSize> size = idea_map_picture::pictureSize(large.board->canvasSize());
    bench::reportPercentiles(state, times);
    state.counters["peak_rss_mb"] = peak;
    state.counters["png_kb"] = double(bytes) / 1024;
    state.counters["width"] = size ? size->width() : 0;
    state.counters["height"] = size ? size->height() : 0;
}
BENCHMARK(BM_ExportLargeBoardAsPng)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
