// Renders the application icon (assets/branding/zembra_icon.svg) to the PNG
// sizes the program and the desktop entry use. Run by hand after the SVG
// changes, from the repository's root:
//
//   g++ -std=c++20 -fPIC tools/branding/render_icon.cpp -o build/render_icon \
//       $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
//   QT_QPA_PLATFORM=offscreen build/render_icon assets/branding
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/branding");
    QSvgRenderer svg(folder + QStringLiteral("/zembra_icon.svg"));
    if (!svg.isValid()) {
        std::fprintf(stderr, "The icon's SVG could not be read.\n");
        return 1;
    }
    auto render = [&svg](int size) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        return image;
    };
    // The one the App shows in its brand (drawn at up to 68 units on a
    // high-density screen), and the hicolor sizes of the desktop entry.
    if (!render(256).save(folder + QStringLiteral("/zembra_icon.png")))
        return 1;
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        if (!render(size).save(folder + QStringLiteral("/hicolor/%1x%1/apps/com.tarnell.zembra.png").arg(size)))
            return 1;
    }
    return 0;
}
