// Draws the program's icon from its logo, at the sizes the desktop asks for.
// Run at build time: kvx_make_icons OUTPUT_FOLDER ICON_NAME SIZE...
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

#include "Look.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: kvx_make_icons OUTPUT_FOLDER ICON_NAME SIZE...\n", stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0) return 2;
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kvx::kTeal);
        painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.18, size * 0.18);
        // The logo keeps its proportions, centred on the teal square.
        const QPixmap logo = kvx::DrawLogo();
        const qreal width = size * 0.9;
        const qreal height = width * logo.height() / logo.width();
        painter.drawPixmap(QRectF((size - width) / 2, (size - height) / 2, width, height), logo, logo.rect());
        painter.end();
        const QString sizeFolder = folder + QString("/%1").arg(size);
        if (!QDir().mkpath(sizeFolder) || !icon.save(sizeFolder + "/" + name + ".png")) {
            std::fprintf(stderr, "kvx_make_icons: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
