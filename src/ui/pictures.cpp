/*
 * Makes a label showing the built-in gradient picture stretched over a rectangle, drawing the
 * gradient itself when the resource fails to load.
 */
#include "ui/pictures.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

QLabel* NewGradientPicture(QWidget* parent, const QRect& rect)
{
    QPixmap picture(QStringLiteral(":/dialog_gradient.png"));
    if (picture.isNull()) {
        // The same 3 x 56 gradient, should the built-in picture be missing.
        QImage image(3, 56, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            // t runs from 0 on the top row to 1 on row 55, blending each channel; adding 0.5
            // rounds the value, so row 0 is (32, 90, 146) and row 55 is (37, 153, 189).
            const double t = double(y) / (image.height() - 1);
            const QRgb c =
                qRgb(int(32 + (37 - 32) * t + 0.5), int(90 + (153 - 90) * t + 0.5), int(146 + (189 - 146) * t + 0.5));
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, c);
        }
        picture = QPixmap::fromImage(image);
    }
    auto* label = new QLabel(parent);
    label->setGeometry(rect);
    label->setScaledContents(true);
    label->setPixmap(picture);
    return label;
}
