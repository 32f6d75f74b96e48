// Renders the application's SVG icon into the PNG sizes of the hicolor icon
// theme, for the launchers that do not draw SVG themselves:
//   softdesk_icon_png ICON.svg NAME OUT_DIR SIZE...
// writes OUT_DIR/<SIZE>x<SIZE>/apps/NAME.png for every size.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s ICON.svg NAME OUT_DIR SIZE...\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "softdesk_icon_png: %s is not a readable SVG picture\n", argv[1]);
        return 1;
    }
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QDir out(QString::fromLocal8Bit(argv[3]));
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "softdesk_icon_png: %s is not an icon size\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString dir = QString("%1x%1/apps").arg(size);
        const QString path = out.filePath(dir + "/" + name + ".png");
        if (!out.mkpath(dir) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "softdesk_icon_png: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
