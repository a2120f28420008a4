/*
 * Turns a command id and its text into an icon, painted at three sizes and kept in a map for later
 * calls. The text is read three ways: a word table picks a pictogram, and two scans give the
 * initials and the first number. The painting then goes in layers on a transparent pixmap: a
 * rounded tile whose colour comes from the id alone, the white pictogram or the initials, and last
 * a small number badge. The drawing helpers share one painter and leave their pen, brush and font
 * changed, so each layer sets what it needs before it draws.
 */
#include "platform/ui/commandicons.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace ui {

namespace {

// DrawGlyph has one case for each value and no default: a value added here without a case there
// gives a bare tile. Initials is what GlyphOf returns when no word matches.
enum class Glyph {
    Initials, Play, Stop, Pause, Record, Open, Save, Plus, Minus, Cross, ZoomIn, ZoomOut, Reset,
    Gear, Layout, Help, Camera, Film, Left, Right, Up, Down, Check, Eye, Grid, Chart, Lock
};

// Words of a command's text and the pictogram they ask for; the first word found wins.
struct Word {
    // Must be lower case, because it is searched for in the lowered text.
    const char* word;
    Glyph glyph;
};
// An entry also matches longer words that begin with it: "cam" finds "Camera", and "customi" finds
// both "Customise" and "Customize". No entry is the beginning of another, so two can never match
// at the same place and their order here does not matter. If one were added that is, the entry
// listed first would win the tie.
constexpr Word kWords[] = {
    {"record", Glyph::Record}, {"stop", Glyph::Stop},
    {"pause", Glyph::Pause},   {"play", Glyph::Play},    {"start", Glyph::Play},
    {"run", Glyph::Play},      {"open", Glyph::Open},    {"load", Glyph::Open},
    {"folder", Glyph::Open},   {"save", Glyph::Save},    {"export", Glyph::Save},
    {"increase", Glyph::ZoomIn}, {"zoom in", Glyph::ZoomIn}, {"decrease", Glyph::ZoomOut},
    {"zoom out", Glyph::ZoomOut}, {"shrink", Glyph::ZoomOut}, {"reset", Glyph::Reset},
    {"factory", Glyph::Reset}, {"add", Glyph::Plus},     {"new", Glyph::Plus},
    {"insert", Glyph::Plus},   {"delete", Glyph::Cross}, {"remove", Glyph::Cross},
    {"clear", Glyph::Cross},   {"close", Glyph::Cross},  {"setting", Glyph::Gear},
    {"option", Glyph::Gear},   {"config", Glyph::Gear},  {"customi", Glyph::Gear},
    {"layout", Glyph::Layout}, {"window", Glyph::Layout}, {"help", Glyph::Help},
    {"about", Glyph::Help},    {"cam", Glyph::Camera},   {"video", Glyph::Film},
    {"file", Glyph::Film},     {"avi", Glyph::Film},     {"previous", Glyph::Left},
    {"back", Glyph::Left},     {"next", Glyph::Right},   {"forward", Glyph::Right},
    {"up", Glyph::Up},         {"down", Glyph::Down},    {"apply", Glyph::Check},
    {"accept", Glyph::Check},  {"show", Glyph::Eye},     {"view", Glyph::Eye},
    {"grid", Glyph::Grid},     {"table", Glyph::Grid},   {"chart", Glyph::Chart},
    {"graph", Glyph::Chart},   {"signal", Glyph::Chart}, {"lock", Glyph::Lock},
};

std::string Lower(const std::string& text)
{
    std::string out = text;
    // Works byte by byte, so positions in the result are those of the original text. The cast to
    // unsigned char is needed because std::tolower is undefined for negative values other than
    // EOF, which a plain char above 127 can be.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Picks the entry that stands furthest left in the text, whatever its place in the table. "Stop
// recording" has "stop" at 0 and "record" at 5, so it gives Stop; an empty text gives Initials.
Glyph GlyphOf(const std::string& text)
{
    const std::string lower = Lower(text);
    std::size_t best = std::string::npos;
    Glyph glyph = Glyph::Initials;
    for (const Word& w : kWords) {
        // Only where a word of the text starts ("Group" holds no "up").
        for (std::size_t at = lower.find(w.word); at != std::string::npos; at = lower.find(w.word, at + 1)) {
            // Only a letter in front rules a match out; a digit, space or punctuation mark counts
            // as a word boundary. In "Playback" the "back" at 4 follows a "y" and is passed over,
            // which leaves "play" at 0.
            if (at > 0 && std::isalpha(static_cast<unsigned char>(lower[at - 1])))
                continue;
            if (at < best) {
                best = at;
                glyph = w.glyph;
            }
            // Later places of the same word lie further right and cannot beat this one.
            break;
        }
    }
    return glyph;
}

// The first run of digits of the text, at most three ("465nm" gives 465, "Cam 2" gives 2).
QString DigitsOf(const std::string& text)
{
    QString out;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (out.size() < 3)
                out += QChar(c);
        } else if (!out.isEmpty()) {
            // The end of the first run ends the scan, so "Cam 2 of 4" gives "2". Characters before
            // the first digit are just skipped, and digits after the third are read but not kept.
            break;
        }
    }
    return out;
}

// The text's number when it starts with one, else up to two letters: the first of the first
// two words.
QString InitialsOf(const std::string& text, UINT id)
{
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front())))
        return DigitsOf(text);
    QString out;
    bool inWord = false;
    for (char c : text) {
        const bool alnum = std::isalnum(static_cast<unsigned char>(c)) != 0;
        // A letter or digit counts only when the character before it was neither: "Auto white
        // balance" gives "AW" and "Laser 465nm" gives "L4".
        if (alnum && !inWord && out.size() < 2)
            out += QChar(std::toupper(static_cast<unsigned char>(c)));
        inWord = alnum;
    }
    // A text without any letter or digit, an empty one included, falls back to the last two digits
    // of the id: 32771 gives "71", and 32805 gives "5" without a leading zero.
    if (out.isEmpty())
        out = QString::number(id % 100);
    return out;
}

// A tile colour of the command's own: hues spread by the golden ratio over the ids.
QColor TileColour(UINT id)
{
    // The product wraps at 32 bits, and the shift keeps its top 24, so the quotient lies in [0, 1)
    // and fits a float exactly. Neighbouring ids land far apart: id 1 gives about 0.618, id 2
    // about 0.236 and id 3 about 0.854 of the colour circle.
    const double hue = static_cast<double>((id * 2654435761u) >> 8) / static_cast<double>(1u << 24);
    return QColor::fromHsvF(static_cast<float>(hue - static_cast<int>(hue)), 0.55f, 0.72f);
}

// Draws one pictogram on a tile of s by s pixels. Nearly all shapes are given as fractions of the
// inner square r, so one set of numbers serves every size; only the question mark and the initials
// are centred on the whole tile. The initials are used by the Initials case alone.
void DrawGlyph(QPainter& p, Glyph glyph, const QString& initials, double s)
{
    const QColor ink(Qt::white);
    // The width grows with the tile: 1.6 at 16 pixels, 2.4 at 24 and 3.2 at 32. The floor of 1.5
    // counts only below 15 pixels.
    QPen pen(ink, std::max(1.5, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double m = s * 0.25; // margin
    // At 24 pixels the margin is 6, so r is the 12 by 12 square that starts at (6, 6).
    const QRectF r(m, m, s - 2 * m, s - 2 * m);
    const QPointF c = r.center();
    // Fills a polygon and puts the empty brush back, because the outline shapes rely on having no
    // fill. The pen still draws the edge, so a filled shape reaches half a pen width beyond its
    // points.
    auto filled = [&](const QPolygonF& poly) {
        p.setBrush(ink);
        p.drawPolygon(poly);
        p.setBrush(Qt::NoBrush);
    };
    switch (glyph) {
    case Glyph::Play:
        filled(QPolygonF({r.topLeft() + QPointF(r.width() * 0.15, 0), r.bottomLeft() + QPointF(r.width() * 0.15, 0),
                          QPointF(r.right(), c.y())}));
        break;
    case Glyph::Stop:
        p.fillRect(r.adjusted(1, 1, -1, -1), ink);
        break;
    case Glyph::Pause:
        p.fillRect(QRectF(r.left() + r.width() * 0.1, r.top(), r.width() * 0.3, r.height()), ink);
        p.fillRect(QRectF(r.left() + r.width() * 0.6, r.top(), r.width() * 0.3, r.height()), ink);
        break;
    case Glyph::Record:
        // The brush and pen set here are not put back; whatever is painted after this case has to
        // choose its own, as DrawBadge does.
        p.setBrush(QColor(230, 40, 40));
        p.setPen(QPen(ink, pen.widthF()));
        p.drawEllipse(r);
        break;
    case Glyph::Open: {
        QPolygonF folder({QPointF(r.left(), r.bottom()), QPointF(r.left(), r.top() + r.height() * 0.15),
                          QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.15),
                          QPointF(r.left() + r.width() * 0.5, r.top() + r.height() * 0.3),
                          QPointF(r.right(), r.top() + r.height() * 0.3), QPointF(r.right(), r.bottom())});
        p.drawPolygon(folder);
        break;
    }
    case Glyph::Save:
        p.drawRect(r);
        p.fillRect(QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.5, r.height() * 0.35), ink);
        p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.6, r.width() * 0.6, r.height() * 0.4));
        break;
    case Glyph::Plus:
        p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), r.bottom()));
        p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        break;
    case Glyph::Minus:
        p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
        break;
    case Glyph::Cross:
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
        break;
    case Glyph::ZoomIn:
    case Glyph::ZoomOut: {
        const QRectF lens(r.left(), r.top(), r.width() * 0.7, r.height() * 0.7);
        p.drawEllipse(lens);
        // The handle starts 15 percent in from the corner of the lens's bounding box. A circle
        // crosses that diagonal at about 14.6 percent, so the line begins on the rim and does not
        // run into the glass.
        p.drawLine(lens.bottomRight() - QPointF(lens.width() * 0.15, lens.height() * 0.15), r.bottomRight());
        const QPointF lc = lens.center();
        const double h = lens.width() * 0.25;
        p.drawLine(QPointF(lc.x() - h, lc.y()), QPointF(lc.x() + h, lc.y()));
        if (glyph == Glyph::ZoomIn)
            p.drawLine(QPointF(lc.x(), lc.y() - h), QPointF(lc.x(), lc.y() + h));
        break;
    }
    case Glyph::Reset: {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc runs from 60 degrees through 300 more and leaves the upper right open.
        p.drawArc(r, 60 * 16, 300 * 16);
        // The 60 degree end of the arc: half the radius right of the centre (a quarter of the
        // width) and about 0.07 of the height below the top. Changing the start angle means moving
        // this point too.
        const QPointF tip(c.x() + r.width() * 0.25, r.top() + r.height() * 0.07);
        filled(QPolygonF({tip + QPointF(-r.width() * 0.25, -r.height() * 0.12), tip + QPointF(r.width() * 0.12, -r.height() * 0.2),
                          tip + QPointF(0, r.height() * 0.25)}));
        break;
    }
    case Glyph::Gear: {
        for (int k = 0; k < 8; ++k) {
            // Each tooth is turned about the centre from a fresh state; without the save and
            // restore the shifts and turns would add up from tooth to tooth.
            p.save();
            p.translate(c);
            p.rotate(45.0 * k);
            // A tooth reaches from half the extent in to a quarter, a little inside the ring of
            // radius 0.28 drawn below, so the two join.
            p.fillRect(QRectF(-r.width() * 0.09, -r.height() * 0.5, r.width() * 0.18, r.height() * 0.25), ink);
            p.restore();
        }
        p.drawEllipse(c, r.width() * 0.28, r.height() * 0.28);
        break;
    }
    case Glyph::Layout:
        p.drawRect(r);
        p.drawLine(QPointF(r.left() + r.width() * 0.35, r.top()), QPointF(r.left() + r.width() * 0.35, r.bottom()));
        p.drawLine(QPointF(r.left() + r.width() * 0.35, c.y()), QPointF(r.right(), c.y()));
        break;
    case Glyph::Help: {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(static_cast<int>(s * 0.6));
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Glyph::Camera:
        p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.2, r.width() * 0.7, r.height() * 0.6));
        filled(QPolygonF({QPointF(r.left() + r.width() * 0.7, c.y()), QPointF(r.right(), r.top() + r.height() * 0.2),
                          QPointF(r.right(), r.bottom() - r.height() * 0.2)}));
        break;
    case Glyph::Film:
        p.drawRect(r);
        for (int k = 0; k < 3; ++k) {
            const double y = r.top() + r.height() * (0.15 + 0.3 * k);
            p.fillRect(QRectF(r.left() + 1, y, r.width() * 0.15, r.height() * 0.12), ink);
            p.fillRect(QRectF(r.right() - r.width() * 0.15 - 1, y, r.width() * 0.15, r.height() * 0.12), ink);
        }
        break;
    case Glyph::Left:
        filled(QPolygonF({QPointF(r.left(), c.y()), r.topRight(), r.bottomRight()}));
        break;
    case Glyph::Right:
        filled(QPolygonF({QPointF(r.right(), c.y()), r.topLeft(), r.bottomLeft()}));
        break;
    case Glyph::Up:
        filled(QPolygonF({QPointF(c.x(), r.top()), r.bottomLeft(), r.bottomRight()}));
        break;
    case Glyph::Down:
        filled(QPolygonF({QPointF(c.x(), r.bottom()), r.topLeft(), r.topRight()}));
        break;
    case Glyph::Check:
        p.drawPolyline(QPolygonF({QPointF(r.left(), c.y()), QPointF(r.left() + r.width() * 0.4, r.bottom()), r.topRight()}));
        break;
    case Glyph::Eye: {
        QPainterPath eye;
        eye.moveTo(r.left(), c.y());
        // A quadratic curve rises only half way to its control point. That point lies 0.7 of the
        // height from the centre line, so the lid peaks at 0.35 and stays inside r.
        eye.quadTo(c.x(), r.top() - r.height() * 0.2, r.right(), c.y());
        eye.quadTo(c.x(), r.bottom() + r.height() * 0.2, r.left(), c.y());
        p.drawPath(eye);
        p.setBrush(ink);
        p.drawEllipse(c, r.width() * 0.15, r.height() * 0.15);
        break;
    }
    case Glyph::Grid:
        p.drawRect(r);
        for (int k = 1; k < 3; ++k) {
            p.drawLine(QPointF(r.left() + r.width() * k / 3.0, r.top()), QPointF(r.left() + r.width() * k / 3.0, r.bottom()));
            p.drawLine(QPointF(r.left(), r.top() + r.height() * k / 3.0), QPointF(r.right(), r.top() + r.height() * k / 3.0));
        }
        break;
    case Glyph::Chart:
        p.drawPolyline(QPolygonF({r.topLeft(), r.bottomLeft(), r.bottomRight()}));
        p.drawPolyline(QPolygonF({QPointF(r.left() + r.width() * 0.1, r.bottom() - r.height() * 0.3),
                                  QPointF(r.left() + r.width() * 0.4, r.top() + r.height() * 0.3),
                                  QPointF(r.left() + r.width() * 0.65, r.bottom() - r.height() * 0.4),
                                  QPointF(r.right(), r.top())}));
        break;
    case Glyph::Lock:
        p.fillRect(QRectF(r.left(), c.y(), r.width(), r.height() * 0.5), ink);
        // The upper half of an ellipse. Its ends stop at 0.45 of the height, just above the body
        // that starts at 0.5, and the pen's round caps close the gap.
        p.drawArc(QRectF(r.left() + r.width() * 0.2, r.top(), r.width() * 0.6, r.height() * 0.9), 0, 180 * 16);
        break;
    case Glyph::Initials: {
        QFont f = p.font();
        f.setBold(true);
        // The more characters, the smaller the type: on a 24 pixel tile one character is 13 pixels
        // high, two are 10 and three are 8. Three occur only for a text that starts with a number.
        f.setPixelSize(static_cast<int>(s * (initials.size() > 2 ? 0.34 : initials.size() > 1 ? 0.42 : 0.58)));
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, initials);
        break;
    }
    }
}

// The command's number in the tile's lower right corner (the cameras "Cam 1" to "Cam 4").
void DrawBadge(QPainter& p, const QString& digits, double s)
{
    QFont f = p.font();
    f.setBold(true);
    // The floor keeps the number at 7 pixels on the 16 pixel tile, where the fraction alone would
    // give 6; the larger tiles get 10 and 13.
    f.setPixelSize(std::max(7, static_cast<int>(s * 0.42)));
    p.setFont(f);
    const QRectF box(s * 0.5, s * 0.5, s * 0.5, s * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(box, s / 8.0, s / 8.0);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, digits);
}

// Paints one size from scratch, so the pen widths and type heights suit that size instead of being
// scaled from another.
QPixmap Paint(UINT id, Glyph glyph, const QString& initials, const QString& digits, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined until filled; the transparent fill also leaves the
    // corners outside the rounded tile clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tile = TileColour(id);
    p.setPen(QPen(tile.darker(140), 1));
    p.setBrush(tile);
    const double radius = size / 5.0;
    // The half pixel inset centres the one pixel outline on the edge pixels; on the pixmap's very
    // border half of it would be clipped.
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), radius, radius);
    DrawGlyph(p, glyph, initials, size);
    // The badge goes on last because it covers the lower right quarter of the pictogram. "Cam 2"
    // gets one; a tile of initials never does, since "465nm" already shows its digits there.
    if (glyph != Glyph::Initials && !digits.isEmpty())
        DrawBadge(p, digits, size);
    return pixmap;
}

} // namespace

// A known id returns at once and its text is not looked at. The map has no lock, and Qt needs its
// application object to exist before the first pixmap is made.
QIcon CommandIcon(UINT id, const std::string& text)
{
    static std::map<UINT, QIcon> icons;
    auto it = icons.find(id);
    if (it != icons.end())
        return it->second;
    const Glyph glyph = GlyphOf(text);
    const QString initials = InitialsOf(text, id);
    const QString digits = DigitsOf(text);
    QIcon icon;
    for (int size : {kSmallIconSize, kToolbarIconSize, kLargeIconSize})
        icon.addPixmap(Paint(id, glyph, initials, digits, size));
    return icons.emplace(id, icon).first->second;
}

} // namespace ui
