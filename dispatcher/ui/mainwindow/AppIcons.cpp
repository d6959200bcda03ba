#include "AppIcons.h"

#include <QPainter>
#include <QPixmap>

namespace AppIcons {

QIcon picture(int index)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A lift car: grey when quiet, red when a call waits.
    painter.setBrush(index == 1 ? QColor(220, 30, 30) : QColor(90, 110, 130));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawRoundedRect(6, 3, 20, 26, 3, 3);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(16, 5, 16, 27);
    return QIcon(pixmap);
}

} // namespace AppIcons
