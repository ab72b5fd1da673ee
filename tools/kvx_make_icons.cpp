// Draws the program's icon from its logo, at the sizes the desktop asks for.
// Run at build time:
//   kvx_make_icons OUTPUT_FOLDER ICON_NAME SIZE...   one PNG per size (Linux)
//   kvx_make_icons --ico ICO_FILE SIZE...            one Windows icon file
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QtEndian>

#include <cstdio>
#include <vector>

#include "Look.h"

namespace {

QImage DrawIcon(int size) {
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
    return icon;
}

int WritePngs(const QString& folder, const QString& name, const std::vector<int>& sizes) {
    for (int size : sizes) {
        const QImage icon = DrawIcon(size);
        const QString sizeFolder = folder + QString("/%1").arg(size);
        if (!QDir().mkpath(sizeFolder) || !icon.save(sizeFolder + "/" + name + ".png")) {
            std::fprintf(stderr, "kvx_make_icons: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}

template <typename Number>
void Append(QByteArray& bytes, Number value) {
    value = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// An .ico file whose images are PNGs, which Windows reads since Vista: a
// directory of 16-byte entries, then the images. A size of 256 is written as 0.
int WriteIco(const QString& path, const std::vector<int>& sizes) {
    std::vector<QByteArray> pngs;
    for (int size : sizes) {
        if (size > 256) return 2;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!DrawIcon(size).save(&buffer, "PNG")) return 1;
        pngs.push_back(png);
    }
    QByteArray ico;
    Append<quint16>(ico, 0);
    Append<quint16>(ico, 1);  // an icon, not a cursor
    Append<quint16>(ico, static_cast<quint16>(sizes.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto side = static_cast<quint8>(sizes[i] == 256 ? 0 : sizes[i]);
        Append<quint8>(ico, side);
        Append<quint8>(ico, side);
        Append<quint8>(ico, 0);  // no palette
        Append<quint8>(ico, 0);
        Append<quint16>(ico, 1);   // planes
        Append<quint16>(ico, 32);  // bits per pixel
        Append<quint32>(ico, static_cast<quint32>(pngs[i].size()));
        Append<quint32>(ico, offset);
        offset += static_cast<quint32>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) ico.append(png);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "kvx_make_icons: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: kvx_make_icons OUTPUT_FOLDER ICON_NAME SIZE...\n"
                   "       kvx_make_icons --ico ICO_FILE SIZE...\n",
                   stderr);
        return 2;
    }
    QGuiApplication application(argc, argv);
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        if (size <= 0) return 2;
        sizes.push_back(size);
    }
    const QString second = QString::fromLocal8Bit(argv[2]);
    if (qstrcmp(argv[1], "--ico") == 0) return WriteIco(second, sizes);
    return WritePngs(QString::fromLocal8Bit(argv[1]), second, sizes);
}
