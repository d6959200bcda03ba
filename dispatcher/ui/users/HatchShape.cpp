/*
 * Overlay that lets mouse events pass through and paints a silver diagonal cross hatch over its
 * whole area.
 */
#include "HatchShape.h"

#include <QPainter>

HatchShape::HatchShape(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HatchShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::DiagCrossPattern));
}
