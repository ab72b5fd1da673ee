#include "Look.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace kvx {

QString ApplicationTitle() { return QStringLiteral("KORVANE RIRUZ VERSION"); }

void ApplyDesignFont(QWidget* window) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    window->setFont(font);
}

void PaintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QColor InfoBackground() { return QPalette().color(QPalette::ToolTipBase); }

void StyleButton(QAbstractButton* button) {
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
}

QPixmap DrawLogo() {
    QPixmap logo(150, 54);
    logo.fill(kTeal.darker(150));
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shine(0, 0, 0, 54);
    shine.setColorAt(0, QColor(0xF2, 0xD0, 0x5A));
    shine.setColorAt(1, QColor(0xB0, 0x80, 0x20));
    painter.setPen(QPen(QBrush(shine), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(3, 3, 48, 48), 8, 8);  // a key's bow
    painter.drawLine(QPointF(51, 27), QPointF(70, 27));      // and its shaft
    QFont font("Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(26);
    painter.setFont(font);
    painter.drawText(QRectF(3, 3, 48, 48), Qt::AlignCenter, "KR");
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(0xF2, 0xD0, 0x5A));
    painter.drawText(QRectF(74, 6, 74, 20), Qt::AlignLeft | Qt::AlignVCenter, "KORVANE");
    painter.drawText(QRectF(74, 28, 74, 20), Qt::AlignLeft | Qt::AlignVCenter, "RIRUZ");
    return logo;
}

}  // namespace kvx
