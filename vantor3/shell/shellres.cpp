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

// The program's own small pictures.
QPixmap BuiltIn(UINT id)
{
    switch (id) {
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
