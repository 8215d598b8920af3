/*
 * Draws the program's icon with QPainter into a transparent image of any square size, and collects
 * the 16, 32 and 48 pixel versions into one QIcon so each display size gets a drawing made for it.
 */
#include "shell/ui/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

namespace zelbor::shell {

QImage programIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is on a 32-unit grid; scaling by size / 32 lets one drawing serve all
    // sizes, e.g. size 16 gives a factor of 0.5.
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(QPen(QColor(0x1F, 0x3A, 0x68), 1.2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(3.5, 2.5, 25, 27), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x5C, 0xA8));
    painter.drawRect(QRectF(4.1, 3.1, 23.8, 6));
    painter.setBrush(QColor(0xC0, 0xFF, 0xFF));
    painter.drawRect(QRectF(19, 9.1, 8.9, 19.8));
    painter.setPen(QPen(QColor(0x80, 0x8C, 0xA0), 1));
    // Lines fall at y = 13.5, 17.5, 21.5 and 25.5; the next step, 29.5, fails the test, so four
    // lines are drawn.
    for (qreal y = 13.5; y < 29; y += 4)
        painter.drawLine(QPointF(6, y), QPointF(27, y));
    painter.drawLine(QPointF(19, 9.1), QPointF(19, 28.9));
    // Painting is ended before the image is returned.
    painter.end();
    return image;
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

} // namespace zelbor::shell
