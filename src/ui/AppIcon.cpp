/*
 * Draws one fixed set of shapes in a 64-unit square, each over the ones before it, either as a
 * raster image of any size or as SVG text with the same coordinates. AppIcon puts five raster
 * sizes into one QIcon.
 */
#include "ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <vector>

namespace {

// Scaling by size / kSide fits the drawing to any pixel size: 16 gives a factor of 0.25.
constexpr double kSide = 64;  // the drawing's own units

// A rectangle with rounded corners (two points: top left, bottom right), or a polygon.
struct Shape {
    const char* Colour;
    // Two corners for a rectangle, any number of vertices for a polygon.
    std::vector<QPointF> Points;
    double Radius = 0;
    bool Rectangle = false;
};

const std::vector<Shape>& Drawing() {
    // Built once on first use and shared by the raster and SVG paths, so both show the same
    // drawing.
    static const std::vector<Shape> shapes = {
        {"#23606e", {{4, 4}, {60, 60}}, 10, true},
        {"#f2efe6", {{11, 14}, {40, 20}}, 1.5, true},
        {"#f0b429", {{11, 29}, {40, 35}}, 1.5, true},
        {"#f2efe6", {{11, 44}, {40, 50}}, 1.5, true},
        {"#f0b429", {{48, 17}, {52, 47}}, 0, true},
        {"#f0b429", {{50, 9}, {56.5, 19}, {43.5, 19}}},
        {"#f0b429", {{50, 55}, {56.5, 45}, {43.5, 45}}},
    };
    return shapes;
}

QByteArray Number(double v) {
    // Six significant digits in shortest form: 56.5 is written "56.5" and 4 as "4".
    return QByteArray::number(v, 'g', 6);
}

}  // namespace

QImage PaintAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kSide, size / kSide);
    painter.setPen(Qt::NoPen);
    for (const Shape& s : Drawing()) {
        painter.setBrush(QColor(QLatin1String(s.Colour)));
        if (s.Rectangle) {
            painter.drawRoundedRect(QRectF(s.Points[0], s.Points[1]), s.Radius, s.Radius);
        } else {
            painter.drawPolygon(s.Points.data(), static_cast<int>(s.Points.size()));
        }
    }
    return image;
}

QByteArray AppIconSvg() {
    QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
        "viewBox=\"0 0 64 64\">\n";
    for (const Shape& s : Drawing()) {
        if (s.Rectangle) {
            // The two corners become x, y, width and height: {11, 14} to {40, 20} gives x 11, y
            // 14, width 29, height 6.
            const QRectF r(s.Points[0], s.Points[1]);
            svg += "  <rect x=\"" + Number(r.x()) + "\" y=\"" + Number(r.y()) + "\" width=\"" +
                   Number(r.width()) + "\" height=\"" + Number(r.height()) + "\" rx=\"" +
                   Number(s.Radius) + "\"";
        } else {
            svg += "  <polygon points=\"";
            for (size_t i = 0; i < s.Points.size(); ++i) {
                if (i > 0) svg += ' ';
                svg += Number(s.Points[i].x()) + ',' + Number(s.Points[i].y());
            }
            svg += "\"";
        }
        svg += " fill=\"" + QByteArray(s.Colour) + "\"/>\n";
    }
    return svg + "</svg>\n";
}

QIcon AppIcon() {
    QIcon icon;
    // Each pixmap is painted at its own size rather than scaled from another.
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(PaintAppIcon(size)));
    return icon;
}
