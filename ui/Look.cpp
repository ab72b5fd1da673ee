#include "Look.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionFocusRect>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kvx {
namespace {

double Luminance(const QColor& colour) {
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black text wherever it reads as well as white; on teal white reads better.
QColor TextColourOn(const QColor& ground) {
    return Contrast(kWindowText, ground) >= Contrast(Qt::white, ground) ? kWindowText : QColor(Qt::white);
}

void DrawFocusMark(QPainter* painter, const QRect& around, int w = kFocusMarkWidth) {
    if (around.width() <= 2 * w || around.height() <= 2 * w) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kFocusMark);
    painter->drawRect(around.left(), around.top(), around.width(), w);
    painter->drawRect(around.left(), around.bottom() - w + 1, around.width(), w);
    painter->drawRect(around.left(), around.top() + w, w, around.height() - 2 * w);
    painter->drawRect(around.right() - w + 1, around.top() + w, w, around.height() - 2 * w);
    painter->restore();
}

// Fusion, fixed by name so that no desktop style replaces it, with the focus
// always marked: Fusion itself marks it only after a key moved it, and in the
// highlight colour, which vanishes on teal.
class DesignStyle : public QProxyStyle {
public:
    DesignStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
            case PE_FrameFocusRect:
                // A label's text reaches its edges: a thinner mark leaves it whole.
                DrawFocusMark(painter, option->rect, qobject_cast<const QLabel*>(widget) ? 1 : kFocusMarkWidth);
                return;
            case PE_PanelLineEdit:
                QProxyStyle::drawPrimitive(element, option, painter, widget);
                if (option->state & State_HasFocus) DrawFocusMark(painter, option->rect);
                return;
            case PE_Frame:
                if (qobject_cast<const QAbstractScrollArea*>(widget)) {
                    DrawScrollAreaFrame(option, painter);
                    return;
                }
                break;
            default:
                break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Buttons: around the whole button, clear of its caption.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && (option->state & State_HasFocus)) DrawFocusMark(painter, option->rect);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        // A scroll bar takes its colours from the fixed palette, not from the
        // ground it stands on: on the teal menu or a dark desktop its arrows
        // would take that ground's light text colour onto the light button.
        if (control == CC_ScrollBar) {
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                QStyleOptionSlider fixed = *bar;
                fixed.palette = FixedPalette();
                QProxyStyle::drawComplexControl(control, &fixed, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ToolButton && (option->state & State_HasFocus)) DrawFocusMark(painter, option->rect);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // Memos and lists get a frame wide enough for the focus mark.
        if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractScrollArea*>(widget)) return kFocusMarkWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static void DrawScrollAreaFrame(const QStyleOption* option, QPainter* painter) {
        if (option->state & State_HasFocus) {
            DrawFocusMark(painter, option->rect);
            return;
        }
        painter->save();
        painter->setPen(option->palette.color(QPalette::Window).darker(140));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->setPen(option->palette.color(QPalette::Base));
        painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};

}  // namespace

QString ApplicationTitle() { return QStringLiteral("KORVANE RIRUZ VERSION"); }

QPalette FixedPalette() {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor& colour, const QColor& disabled) {
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
        palette.setColor(QPalette::Disabled, role, disabled);
    };
    const auto same = [&set](QPalette::ColorRole role, const QColor& colour) { set(role, colour, colour); };
    same(QPalette::Window, kButtonFace);
    set(QPalette::WindowText, kWindowText, kGrayText);
    same(QPalette::Base, kWindowWhite);
    same(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
    set(QPalette::Text, kWindowText, kGrayText);
    same(QPalette::Button, kButtonFace);
    set(QPalette::ButtonText, kWindowText, kGrayText);
    same(QPalette::BrightText, Qt::white);
    same(QPalette::ToolTipBase, kInfoBackground);
    same(QPalette::ToolTipText, kWindowText);
    same(QPalette::PlaceholderText, kGrayText);
    same(QPalette::Highlight, kHighlight);
    same(QPalette::HighlightedText, Qt::white);
    same(QPalette::Link, QColor(0x00, 0x66, 0xCC));
    same(QPalette::LinkVisited, QColor(0x80, 0x00, 0x80));
    same(QPalette::Light, Qt::white);
    same(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
    same(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
    same(QPalette::Dark, QColor(0xA0, 0xA0, 0xA0));
    same(QPalette::Shadow, QColor(0x69, 0x69, 0x69));
    return palette;
}

QStringList DesignFontFamilies() {
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
            QStringLiteral("DejaVu Sans"),   QStringLiteral("Liberation Sans"),      QStringLiteral("Noto Sans"),
            QStringLiteral("FreeSans")};
}

QFont DesignFont(int pixelSize) {
    QStringList families = DesignFontFamilies();
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    // Windows' MS Sans Serif is a bitmap face of a few heights (13 pixels
    // among them, 11 not): where the face found lacks the height asked for,
    // the next one of the list that has it draws the text.
    for (;;) {
        font.setFamilies(families);
        const QFontInfo resolved(font);
        if (resolved.pixelSize() == pixelSize || families.size() <= 1) return font;
        if (families.removeAll(resolved.family()) == 0) return font;
    }
}

void InstallLook() {
    // The style first: switching styles puts the application palette back.
    QApplication::setStyle(new DesignStyle);
    QApplication::setPalette(FixedPalette());
    // Also drops the fonts the platform gives single kinds of widget (message
    // box texts, tool tips, lists), so that boxes and hints, which stand
    // outside the windows, get the design font too.
    QApplication::setFont(DesignFont());
}

void ApplyDesignLook(QWidget* window) {
    window->setFont(DesignFont());
    window->setPalette(FixedPalette());
}

void PaintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, TextColourOn(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void PaintFieldBackground(QWidget* edit, const QColor& colour) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Text, TextColourOn(colour));
    edit->setPalette(palette);
}

void PaintButtonText(QAbstractButton* button, const QColor& colour) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, kButtonFace);
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
}

QColor InfoBackground() { return kInfoBackground; }

void StyleButton(QAbstractButton* button) {
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
}

void PaintFocusMark(QWidget* control) {
    if (!control->hasFocus()) return;
    QPainter painter(control);
    QStyleOptionFocusRect option;
    option.initFrom(control);
    option.backgroundColor = control->palette().color(control->backgroundRole());
    control->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, control);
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
    QFont font = DesignFont(26);
    font.setBold(true);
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
