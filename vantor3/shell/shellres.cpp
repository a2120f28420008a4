#include "vantor3/shell/shellres.h"

#include <QPainter>

#include <map>

namespace shell {

namespace {

std::map<UINT, QPixmap>& Registered()
{
    static std::map<UINT, QPixmap> table;
    return table;
}

// A status-bar plate of 27 x 15 pixels: a rounded plate of `fill` with a dark rim.
QPixmap Plate(const QColor& fill)
{
    QPixmap pm(27, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 26, 14), 3, 3);
    return pm;
}

// The digital I/O indicator: the plate reading "I/O".
QPixmap IoPlate(const QColor& fill, const QColor& text)
{
    QPixmap pm = Plate(fill);
    QPainter p(&pm);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(text);
    p.drawText(QRect(0, 0, 27, 15), Qt::AlignCenter, "I/O");
    return pm;
}

// The recording indicator: a cassette (body, window and two reels) on the plate.
QPixmap Cassette(const QColor& body, const QColor& reels)
{
    QPixmap pm(27, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 1.5, 24, 12), 2, 2);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(6.5, 4.5, 14, 5));
    p.setBrush(reels);
    p.drawEllipse(QRectF(7.5, 5, 4, 4));
    p.drawEllipse(QRectF(15.5, 5, 4, 4));
    return pm;
}

// The program's own small pictures.
QPixmap BuiltIn(UINT id)
{
    switch (id) {
    case 412:
        return IoPlate(QColor(190, 190, 190), QColor(90, 90, 90));
    case 415:
        return IoPlate(QColor(60, 180, 70), QColor(255, 255, 255));
    case 416:
        return IoPlate(QColor(210, 50, 50), QColor(255, 255, 255));
    case 139:  // recording
        return Cassette(QColor(220, 40, 40), QColor(80, 20, 20));
    case 141:  // idle
        return Cassette(QColor(175, 175, 175), QColor(100, 100, 100));
    case 142:  // armed, dim phase of the blink
        return Cassette(QColor(120, 120, 120), QColor(70, 70, 70));
    case 167:
    case 168:
    case 169: {
        // Header images: a small arrow on the green key colour.
        QPixmap pm(16, 16);
        pm.fill(QColor(0, 255, 0));
        QPainter p(&pm);
        p.setPen(Qt::NoPen);
        p.setBrush(id == 167 ? QColor(40, 80, 160) : id == 168 ? QColor(160, 60, 40) : QColor(60, 120, 60));
        QPolygon arrow;
        if (id == 168)
            arrow << QPoint(3, 4) << QPoint(13, 4) << QPoint(8, 12);
        else
            arrow << QPoint(4, 3) << QPoint(12, 8) << QPoint(4, 13);
        p.drawPolygon(arrow);
        return pm;
    }
    case 185:
    case 186:
    case 190:
    case 274:
    case 345:
    case 347: {
        // In-place button icons: 20 x 11 or 15 x 11.
        int w = id >= 274 ? 15 : 20;
        QPixmap pm(w, 11);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(id == 185 || id == 274 ? QColor(200, 40, 40) : id == 186 || id == 345 ? QColor(40, 160, 40)
                                                                                           : QColor(40, 80, 200));
        p.drawEllipse(QRect(w / 2 - 4, 1, 8, 8));
        return pm;
    }
    case 255: {
        // Open a file: a folder, 15 x 11.
        QPixmap pm(15, 11);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QPen(QColor(120, 90, 20), 1));
        p.setBrush(QColor(235, 190, 70));
        p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(5, 2), QPoint(6, 3), QPoint(13, 3), QPoint(13, 10), QPoint(1, 10)}));
        return pm;
    }
    case 286: {
        // Close a file: a cross, 15 x 11.
        QPixmap pm(15, 11);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(190, 40, 40), 2));
        p.drawLine(QPoint(4, 1), QPoint(11, 9));
        p.drawLine(QPoint(11, 1), QPoint(4, 9));
        return pm;
    }
    default:
        return {};
    }
}

} // namespace

void RegisterResourceBitmap(UINT id, const QPixmap& picture)
{
    Registered()[id] = picture;
}

QPixmap LoadResourceBitmap(UINT id)
{
    auto it = Registered().find(id);
    if (it != Registered().end())
        return it->second;
    return BuiltIn(id);
}

QIcon LoadResourceIcon(UINT id, int width, int height)
{
    QPixmap pm = LoadResourceBitmap(id);
    if (pm.isNull())
        return {};
    if (width > 0 && height > 0 && pm.size() != QSize(width, height))
        pm = pm.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QIcon(pm);
}

} // namespace shell
