#pragma once
// Draws the program's skin images from the skin manifest: dark rounded controls with the blue
// accent, five-strip button and check skins (normal, selected, pressed, hover, disabled), an
// eight-frame spinner, knobs, dialog panels (dark, or light under black labels) and pictures with
// simple vector symbols.
// Needs a QGuiApplication; main thread only.

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "kit/SkinManifest.h"

namespace kitskin {

class SkinPainter {
public:
    static QImage paint(const kit::SkinManifest::Entry& entry);

private:
    static void paintButtonStrip(QPainter& p, const kit::SkinManifest::Entry& e, QRectF r,
                                 int state);
    static void paintCheckStrip(QPainter& p, const kit::SkinManifest::Entry& e, QRectF r,
                                int state);
    static void paintSpinnerFrame(QPainter& p, QRectF r, int frame);
    static void paintKnob(QPainter& p, const kit::SkinManifest::Entry& e, QRectF r);
    static void paintPanel(QPainter& p, const kit::SkinManifest::Entry& e, QRectF r);
    static void paintPicture(QPainter& p, const kit::SkinManifest::Entry& e, QRectF r);
    // A symbol drawn with strokes and fills of one colour inside the box.
    static void paintSymbol(QPainter& p, const QString& symbol, QRectF box, const QColor& colour);
    static void paintLabel(QPainter& p, const QString& label, QRectF box, const QColor& colour,
                           bool bold);
};

}  // namespace kitskin
