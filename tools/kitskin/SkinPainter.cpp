/*
 * Draws the images of a user-interface skin in code, one transparent image per manifest entry.
 * paint() creates the image, chooses a painter by the entry's kind and hands it one cell at a
 * time: five stacked states for buttons and check boxes, eight stacked frames for spinners, a
 * single cell for the other kinds. Those painters take colours by style or state from the tables
 * at the top, draw the body, and leave icons to paintSymbol() and text to paintLabel(). They share
 * one QPainter, and each member painter brackets its work with save() and restore(), so the
 * caller's pen and brush survive the call.
 */
#include "SkinPainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <cmath>
#include <numbers>
#include <vector>

#include "kit/MyFont.h"

namespace kitskin {
namespace {

using kit::SkinManifest;

// The palette: near-black surfaces, light text and one blue accent.
const QColor kSurface(0x2A, 0x2F, 0x36);
// Fill of the hover state in the solid and tab styles; glyphs over it turn kAccentLight.
const QColor kSurfaceHover(0x35, 0x3B, 0x44);
const QColor kSurfaceDisabled(0x20, 0x23, 0x28);
const QColor kBorder(0x3C, 0x43, 0x4C);
const QColor kBorderDisabled(0x2A, 0x2E, 0x34);
const QColor kPanelTop(0x26, 0x2B, 0x31);
const QColor kPanelBottom(0x1A, 0x1D, 0x21);
const QColor kText(0xE8, 0xEB, 0xEF);
const QColor kTextDisabled(0x55, 0x5B, 0x63);
// The same blue is written out as 0, 181, 255 with an alpha value in the ghost button's plate and
// in the splash glow, so a change of accent has to be made there as well.
const QColor kAccent(0x00, 0xB5, 0xFF);
const QColor kAccentLight(0x5C, 0xD0, 0xFF);
// Accent for pressed surfaces, and the border of the bubble panel.
const QColor kAccentDark(0x00, 0x86, 0xC0);
const QColor kWarning(0xFF, 0xB0, 0x20);
const QColor kFailure(0xFF, 0x4D, 0x4F);
const QColor kSuccess(0x33, 0xC4, 0x81);
const QColor kRecord(0xFF, 0x3B, 0x3B);

// The light looks carry black text (balloon titles, dialog labels, titles of the white buttons).
// Their hover and pressed fill is a mid blue that keeps both a black and a white title legible,
// since some of those buttons turn their title white under the mouse and some keep it black.
const QColor kLightHoverFill(0x18, 0x78, 0xC4);

// The look of a button skin in its five states: fill and border per state, and how much lighter
// the fill's top edge is (percent, as QColor::lighter; the disabled state stays flat).
struct ButtonLook {
    // Indexed by state: 0 normal, 1 selected, 2 pressed, 3 hover, 4 disabled. The same numbering
    // runs through glyphColour(), the tab fills and paintCheckStrip(), so reordering the states
    // means changing all of them together.
    QColor fill[5];
    // Same index as fill; drawn as a line one pixel wide.
    QColor border[5];
    // 100 leaves the colour unchanged and so gives a flat button. 112 raises the brightness by 12
    // percent: for kSurface, whose brightest channel is 54, the top edge comes out near 60.
    int topLighter;
};

// Also the fallback: a style that is not ghost, tab or light gets this look.
const ButtonLook kSolidButton = {
    {kSurface, kAccent, kAccentDark, kSurfaceHover, kSurfaceDisabled},
    {kBorder, kAccentLight, kAccent, kAccent, kBorderDisabled},
    112,
};
// A topLighter of 100 makes both gradient stops equal, so these buttons are flat in every state.
const ButtonLook kLightButton = {
    {QColor(0xEE, 0xF0, 0xF3), QColor(0xC6, 0xE6, 0xFA), kLightHoverFill, kLightHoverFill,
     QColor(0xCF, 0xD3, 0xD8)},
    {QColor(0x8A, 0x93, 0x9D), kAccent, QColor(0x0B, 0x4F, 0x8A), kAccentLight,
     QColor(0xB0, 0xB6, 0xBD)},
    100,
};

// The look of a panel: its body gradient and border, and the title strip that carries a white
// title along the top of a dialog (none when the strip height is 0).
struct PanelLook {
    // Gradient colour at the top edge; it runs straight down to bottom.
    QColor top;
    QColor bottom;
    QColor border;
    // Corner radius in pixels. The title strip uses half a pixel less, because it sits half a
    // pixel further in.
    double radius;
    // Height in pixels measured from the top of the body. A panel whose body is lower than 120
    // gets no strip, whatever this says.
    double stripHeight;
};

// Flat fill of the title strip in both dialog looks.
const QColor kStrip(0x30, 0x36, 0x3E);
// Upper gradient stop of paintHeadingBar(), which serves both the stand-alone title bar picture
// and the bars inside a panel.
const QColor kHeadingTop(0x34, 0x3A, 0x42);
const QColor kHeadingBottom(0x28, 0x2D, 0x33);

// Also the fallback for panel styles that paintPanel() does not recognise.
const PanelLook kDarkDialog = {kPanelTop, kPanelBottom, kBorder, 10, 30};
// Dialogs with black body labels: the strip ends above the first row of labels (y 25).
const PanelLook kLightDialog = {QColor(0xC4, 0xCA, 0xD1), QColor(0xAF, 0xB6, 0xBE),
                                QColor(0x5A, 0x62, 0x6C), 10, 25};
// A strip height of 0 keeps the title strip and its accent line off the bubble at any size.
const PanelLook kBubble = {QColor(0xEC, 0xEF, 0xF2), QColor(0xD6, 0xDB, 0xE1), kAccentDark, 12, 0};

// Colour for a button's label or icon by state. States 1 and 2 go white because their fills are
// mostly accent blues; a number outside 1 to 4 is treated as the normal state.
QColor glyphColour(int state) {
    switch (state) {
        case 1:
        case 2:
            return Qt::white;
        case 3:
            return kAccentLight;
        case 4:
            return kTextDisabled;
        default:
            return kText;
    }
}

// Round caps matter beyond looks: they let drawPoint() with a wide pen give a round dot, as in the
// warning sign, and they close the corners where icons are built from separate drawLine() calls.
QPen pen(const QColor& colour, double width) {
    QPen p(colour, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Closed path, so it can be filled or joined to others with addPath().
QPainterPath triangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

void arrow(QPainter& p, QPointF from, QPointF to, double head) {
    p.drawLine(from, to);
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    for (double side : {-0.6, 0.6}) {
        // Adding pi turns the direction round, so the barbs run back along the shaft instead of
        // ahead of the tip.
        const double a = angle + std::numbers::pi + side;
        p.drawLine(to, to + QPointF(std::cos(a) * head, std::sin(a) * head));
    }
}

// An arc of a circle with an arrow head at its end; degrees counter-clockwise from 3 o'clock.
void circularArrow(QPainter& p, QRectF circle, double startDeg, double spanDeg, double head) {
    QPainterPath path;
    // Without this move the path would start at the origin and arcTo() would join it to the arc
    // with a straight line.
    path.arcMoveTo(circle, startDeg);
    path.arcTo(circle, startDeg, spanDeg);
    p.drawPath(path);
    const double endRad = (startDeg + spanDeg) * std::numbers::pi / 180.0;
    const QPointF c = circle.center();
    const double rx = circle.width() / 2;
    const double ry = circle.height() / 2;
    // The sine is subtracted because the angles count counter-clockwise while y grows downwards on
    // the image.
    const QPointF end(c.x() + rx * std::cos(endRad), c.y() - ry * std::sin(endRad));
    // The tangent has to follow the direction of travel, or the head would point back along the
    // arc. With start 90 and span 270 the arc ends at 3 o'clock and the tangent is (0, -1),
    // straight up, which is where a counter-clockwise turn is heading.
    const double dir = spanDeg > 0 ? 1.0 : -1.0;
    // Tangent of the arc at its end, in screen coordinates.
    const QPointF tangent(-std::sin(endRad) * dir, -std::cos(endRad) * dir);
    // The arrow needs a shaft to get its direction from, so a short straight piece along the
    // tangent, as long as the barbs, is laid over the end of the arc.
    arrow(p, end - tangent * head, end, head);
}

// The dark bar under a light-grey heading: the heading strips of dialogs, drawn alone as a
// picture or into a light dialog's body.
void paintHeadingBar(QPainter& p, QRectF r) {
    // Saved and restored here because paintPanel() calls this in a loop and paintPicture() calls
    // it in the middle of its own drawing.
    p.save();
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    gradient.setColorAt(0, kHeadingTop);
    gradient.setColorAt(1, kHeadingBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(r, 4, 4);
    p.restore();
}

// A panel's symbol "bands:Y+H,Y+H" asks for heading bars across the body (20 points in from each
// side) at those rows; anything else asks for none.
std::vector<QRectF> headingBands(const QString& symbol, double width) {
    std::vector<QRectF> bands;
    if (!symbol.startsWith("bands:")) {
        return bands;
    }
    // The 6 is the length of "bands:". Skipping empty parts lets a trailing or doubled comma pass
    // without effect.
    for (const QString& band : symbol.mid(6).split(',', Qt::SkipEmptyParts)) {
        const QStringList parts = band.split('+');
        bool okY = false;
        bool okH = false;
        // value() returns an empty string when the part does not exist, so an item without a plus
        // sign such as "40" fails the conversion instead of reading past the end of the list.
        const double y = parts.value(0).toDouble(&okY);
        const double h = parts.value(1).toDouble(&okH);
        // The size test rejects items with a second plus sign, such as "40+24+5", whose first two
        // numbers would convert. Zero and negative heights are dropped too.
        if (parts.size() == 2 && okY && okH && h > 0) {
            bands.emplace_back(20, y, width - 40, h);
        }
    }
    return bands;
}

}  // namespace

// The entry's imageSize() has to cover the whole stack of cells, while width and height describe
// one cell. No clip is set for a cell, so whatever a painter draws outside its rectangle lands on
// the neighbouring state or frame. A kind that the switch does not handle yields a transparent
// image.
QImage SkinPainter::paint(const SkinManifest::Entry& e) {
    const QSize size = e.imageSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and most of the shapes leave corners or gaps open,
    // so the image must be cleared before anything is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The cell starts at the origin. Some painters rely on that and work from r.width() and
    // r.height() alone, such as the backdrop grid and the splash.
    const QRectF cell(0, 0, e.width, e.height);
    switch (e.kind) {
        case SkinManifest::Kind::Button:
            for (int s = 0; s < 5; ++s) {
                // State s occupies the rows from s times the height: with cells 30 high, the hover
                // state (3) starts at y 90.
                paintButtonStrip(p, e, cell.translated(0, s * e.height), s);
            }
            break;
        case SkinManifest::Kind::Check:
            for (int s = 0; s < 5; ++s) {
                paintCheckStrip(p, e, cell.translated(0, s * e.height), s);
            }
            break;
        case SkinManifest::Kind::Spinner:
            // Frame k lies k frames above the strip's bottom edge.
            for (int k = 0; k < 8; ++k) {
                // Frame 0 is drawn at seven cell heights from the top and frame 7 at y 0, the
                // reverse of the order used for button states.
                paintSpinnerFrame(p, cell.translated(0, (7 - k) * e.height), k);
            }
            break;
        case SkinManifest::Kind::Knob:
            paintKnob(p, e, cell);
            break;
        case SkinManifest::Kind::Panel:
            paintPanel(p, e, cell);
            break;
        case SkinManifest::Kind::Picture:
            paintPicture(p, e, cell);
            break;
    }
    // Ends painting while the image is still in place, so it is handed back with no painter active
    // on it.
    p.end();
    return image;
}

// Draws one state of a button: first the body by style, then a label or a symbol on top. A label
// wins; the symbol is used only when the label is empty.
void SkinPainter::paintButtonStrip(QPainter& p, const SkinManifest::Entry& e, QRectF r, int state) {
    p.save();
    // A quarter of the shorter side, at most 6: a button 16 high gets corners of 4, one of 24 or
    // more gets 6.
    const double radius = std::min(6.0, std::min(r.width(), r.height()) / 4);
    // A line one pixel wide is centred on its path. Half a pixel of inset puts it on whole pixels,
    // so it stays crisp and inside the cell; on the cell's edge it would be smeared and half cut
    // off.
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (e.style == "ghost") {
        // Icon-only controls on dark bars: a soft plate only while pressed or selected.
        if (state == 1 || state == 2) {
            p.setPen(Qt::NoPen);
            // Selected shows a translucent accent plate, pressed a fainter white one. In the other
            // states the ghost button is its glyph alone, so the bar behind shows through.
            p.setBrush(state == 1 ? QColor(0, 181, 255, 70) : QColor(255, 255, 255, 40));
            p.drawRoundedRect(body, radius, radius);
        }
    } else if (e.style == "tab") {
        QPainterPath tab;
        // The sides lean in by a tenth of the width, at most 12: a tab 80 wide narrows by 8 on
        // each side, and from 120 on the slant stays at 12.
        const double slant = std::min(12.0, r.width() / 10);
        tab.moveTo(body.bottomLeft());
        tab.lineTo(body.left() + slant, body.top() + 2);
        tab.lineTo(body.right() - slant, body.top() + 2);
        tab.lineTo(body.bottomRight());
        tab.closeSubpath();
        // One fill per state in the usual order, so state must lie between 0 and 4; there is no
        // bounds check here or in the ButtonLook arrays.
        const QColor fills[] = {QColor(0x1F, 0x23, 0x28), QColor(0x30, 0x36, 0x3E), kAccentDark,
                                kSurfaceHover, kSurfaceDisabled};
        p.setPen(pen(state == 4 ? kBorderDisabled : kBorder, 1));
        p.setBrush(fills[state]);
        p.drawPath(tab);
        // Selected and hover carry an accent line along the foot. The pressed tab is filled with
        // kAccentDark already and does without it.
        if (state == 1 || state == 3) {
            p.setPen(pen(kAccent, 2));
            p.drawLine(QPointF(body.left() + slant + 2, body.bottom() - 1),
                       QPointF(body.right() - slant - 2, body.bottom() - 1));
        }
    } else {
        const ButtonLook& look = e.style == "light" ? kLightButton : kSolidButton;
        QLinearGradient gradient(body.topLeft(), body.bottomLeft());
        gradient.setColorAt(0, look.fill[state].lighter(state == 4 ? 100 : look.topLighter));
        gradient.setColorAt(1, look.fill[state]);
        p.setPen(pen(look.border[state], 1));
        p.setBrush(gradient);
        p.drawRoundedRect(body, radius, radius);
    }
    const double side = std::min(r.width(), r.height());
    // A centred square of 64 percent of the shorter side, 32 percent to either side of the centre.
    const QRectF glyph(r.center().x() - side * 0.32, r.center().y() - side * 0.32, side * 0.64,
                       side * 0.64);
    if (!e.label.isEmpty()) {
        paintLabel(p, e.label, r.adjusted(2, 2, -2, -2), glyphColour(state), true);
    } else if (!e.symbol.isEmpty()) {
        paintSymbol(p, e.symbol,
                    e.style == "ghost"
                        ? r.adjusted(side * 0.18, side * 0.18, -side * 0.18, -side * 0.18)
                        : glyph,
                    glyphColour(state));
    }
    p.restore();
}

// Draws one state of a check box or, with style "radio", a round option button. States 1 and 2
// show the mark; hover and disabled are drawn unmarked.
void SkinPainter::paintCheckStrip(QPainter& p, const SkinManifest::Entry& e, QRectF r, int state) {
    p.save();
    // Three quarters of the shorter side, so a cell of 20 holds a box of 15. The mark below is
    // placed in fractions of this size.
    const double side = std::min(r.width(), r.height()) * 0.75;
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    const bool checked = state == 1 || state == 2;
    const QColor border = state == 4 ? kBorderDisabled : (state == 3 ? kAccent : kBorder);
    const QColor fill = state == 4 ? kSurfaceDisabled : (checked ? kAccent : kSurface);
    p.setPen(pen(border, 1));
    // The pressed state counts as checked, so fill holds kAccent for it; the darker shade replaces
    // it here.
    p.setBrush(state == 2 ? kAccentDark : fill);
    if (e.style == "radio") {
        p.drawEllipse(box);
        if (checked) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(box.center(), side * 0.2, side * 0.2);
        }
    } else {
        p.drawRoundedRect(box, side * 0.2, side * 0.2);
        if (checked) {
            // An eighth of the box, but at least 1.5, which takes over for boxes smaller than 12
            // so that the tick remains visible.
            p.setPen(pen(Qt::white, std::max(1.5, side / 8)));
            QPainterPath tick;
            tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
            tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.3);
            // The tick is an open path. With the box's brush still set, drawPath() would close it
            // and fill the corner.
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
    p.restore();
}

// Draws one of eight frames: a dark translucent disc with eight dots on a ring, where the frame
// number selects the brightest dot.
void SkinPainter::paintSpinnerFrame(QPainter& p, QRectF r, int frame) {
    p.save();
    const QPointF c = r.center();
    const double radius = std::min(r.width(), r.height()) * 0.34;
    const double dot = std::min(r.width(), r.height()) * 0.075;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(c, radius + dot * 2.4, radius + dot * 2.4);
    for (int i = 0; i < 8; ++i) {
        // The bright dot walks clockwise, one place per frame, with a fading tail behind it.
        const int age = (frame - i + 8) % 8;
        // Dot 0 sits at 12 o'clock. Because y grows downwards, increasing angles run clockwise.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 4;
        QColor colour = kAccent;
        // Opacity falls by 0.2 per step of age: 1.0, 0.8, 0.6, 0.4, 0.2. From age 5 the formula
        // reaches zero or less, and the floor of 0.15 keeps those dots faintly in view.
        colour.setAlphaF(std::max(0.15, 1.0 - age * 0.2));
        p.setBrush(colour);
        const double grow = age == 0 ? 1.25 : 1.0;
        p.drawEllipse(c + QPointF(std::cos(angle), std::sin(angle)) * radius, dot * grow,
                      dot * grow);
    }
    p.restore();
}

// A slider knob: a rounded body with a vertical gradient, blue by default and grey for the style
// "locked".
void SkinPainter::paintKnob(QPainter& p, const SkinManifest::Entry& e, QRectF r) {
    p.save();
    const bool locked = e.style == "locked";
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(body.width(), body.height()) / 2.5;
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0, locked ? QColor(0x8A, 0x90, 0x98) : kAccentLight);
    gradient.setColorAt(1, locked ? QColor(0x5A, 0x60, 0x68) : kAccent);
    p.setPen(pen(locked ? QColor(0x40, 0x44, 0x4A) : QColor(255, 255, 255, 200), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(body, radius, radius);
    // The centre line is left out on low knobs. The body is one pixel lower than the cell, so the
    // line appears from a cell height of 14. It covers the middle 40 percent of the height.
    if (body.height() > 12) {
        p.setPen(pen(locked ? QColor(0x40, 0x44, 0x4A) : QColor(255, 255, 255, 150), 1));
        const double x = body.center().x();
        p.drawLine(QPointF(x, body.top() + body.height() * 0.3),
                   QPointF(x, body.bottom() - body.height() * 0.3));
    }
    p.restore();
}

// Draws a panel in one of three ways: an opaque backdrop with a faint grid, a translucent bar, or
// a bordered body taken from a PanelLook. The entry's symbol is read only in the last case, so
// heading bars have no effect on a backdrop or a bar.
void SkinPainter::paintPanel(QPainter& p, const SkinManifest::Entry& e, QRectF r) {
    p.save();
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (e.style == "backdrop") {
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, QColor(0x16, 0x19, 0x1D));
        gradient.setColorAt(1, QColor(0x0E, 0x10, 0x13));
        // Fills the cell itself and not the inset body, so the backdrop reaches every edge without
        // a transparent rim.
        p.fillRect(r, gradient);
        p.setPen(pen(QColor(255, 255, 255, 10), 1));
        // Starting at 100 and stopping below the width keeps lines off the outer edges: 800 wide
        // gives lines at 100 to 700. The half pixel keeps each line to a single column.
        for (int x = 100; x < r.width(); x += 100) {
            p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, r.height()));
        }
        for (int y = 100; y < r.height(); y += 100) {
            p.drawLine(QPointF(0, y + 0.5), QPointF(r.width(), y + 0.5));
        }
    } else if (e.style == "bar") {
        p.setPen(pen(QColor(255, 255, 255, 30), 1));
        p.setBrush(QColor(0x14, 0x16, 0x1A, 215));
        p.drawRoundedRect(body, 10, 10);
    } else {
        const PanelLook& look = e.style == "bubble"         ? kBubble
                                : e.style == "dialog-light" ? kLightDialog
                                                            : kDarkDialog;
        QLinearGradient gradient(body.topLeft(), body.bottomLeft());
        gradient.setColorAt(0, look.top);
        gradient.setColorAt(1, look.bottom);
        p.setPen(pen(look.border, 1));
        p.setBrush(gradient);
        p.drawRoundedRect(body, look.radius, look.radius);
        if (look.stripHeight > 0 && body.height() >= 120) {
            // The title strip along the top, with the accent rule under it. It starts right
            // inside the border, so no row of the body shows between them under the title.
            QPainterPath strip;
            strip.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, 0), look.radius - 0.5,
                                 look.radius - 0.5);
            // The strip is the body's rounded shape cut off at stripHeight: its top corners follow
            // the border while its lower edge is straight. Rounding a strip of that height
            // directly would round the lower corners as well.
            QPainterPath clip;
            clip.addRect(QRectF(body.left(), body.top(), body.width(), look.stripHeight));
            p.setPen(Qt::NoPen);
            p.setBrush(kStrip);
            p.drawPath(strip.intersected(clip));
            p.setPen(pen(kAccent, 1));
            // Drawn after the strip so the line covers the strip's lower edge. With a strip of 30
            // it lies at y 30.5, which is pixel row 30.
            p.drawLine(QPointF(body.left() + 1, body.top() + look.stripHeight),
                       QPointF(body.right() - 1, body.top() + look.stripHeight));
        }
        // Bars go on last, over the body and the strip. Their rows count from the image's top
        // edge, which works because a panel's cell starts at the origin.
        for (const QRectF& band : headingBands(e.symbol, r.width())) {
            paintHeadingBar(p, band);
        }
    }
    p.restore();
}

// Draws a single line of text centred in the box, starting at half the box height and reducing the
// size until the text fits the width.
void SkinPainter::paintLabel(QPainter& p, const QString& label, QRectF box, const QColor& colour,
                             bool bold) {
    p.save();
    double size = box.height() * 0.5;
    // The names here and in the loop must stay the same, or a label that had to shrink would
    // change its typeface.
    QFont font = kit::MyFont::fontForName(
        bold ? "NotoSansCJKtc-Bold_Subset" : "NotoSansCJKtc-Regular", size);
    // Shrink until the label fits the width.
    while (size > 6 && QFontMetricsF(font).horizontalAdvance(label) > box.width()) {
        size -= 1;
        font = kit::MyFont::fontForName(
            bold ? "NotoSansCJKtc-Bold_Subset" : "NotoSansCJKtc-Regular", size);
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, label);
    p.restore();
}

// Draws a single image chosen by the symbol name. Names with their own composition are tested
// first; any other name goes to paintSymbol() as a plain icon. An empty symbol leaves the picture
// transparent.
void SkinPainter::paintPicture(QPainter& p, const SkinManifest::Entry& e, QRectF r) {
    p.save();
    const QString& s = e.symbol;
    const double side = std::min(r.width(), r.height());
    if (s == "splash") {
        QLinearGradient gradient(r.topLeft(), r.bottomRight());
        gradient.setColorAt(0, QColor(0x10, 0x1B, 0x26));
        gradient.setColorAt(1, QColor(0x06, 0x08, 0x0B));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(r, 12, 12);
        // Positioned from the cell's width and height only, so the splash must start at the
        // origin.
        const QRectF sphere(r.width() * 0.62, r.height() * 0.14, r.height() * 0.72,
                            r.height() * 0.72);
        QRadialGradient glow(sphere.center(), sphere.width() * 0.7);
        glow.setColorAt(0, QColor(0, 181, 255, 90));
        glow.setColorAt(1, QColor(0, 181, 255, 0));
        p.setBrush(glow);
        // The glow ellipse is 40 larger than the sphere all round, while the gradient fades out at
        // 0.7 of the sphere's width. For a sphere of 200 both end at a radius of 140.
        p.drawEllipse(sphere.adjusted(-40, -40, 40, 40));
        paintSymbol(p, "globe", sphere, kAccent);
        // The line below is placed from the same 38 percent of the height: 62 down, which is 6
        // under this box of 56. Moving the title means moving the line.
        paintLabel(p, e.label, QRectF(30, r.height() * 0.38, r.width() * 0.55, 56), Qt::white,
                   true);
        p.setPen(pen(kAccent, 2));
        p.drawLine(QPointF(40, r.height() * 0.38 + 62),
                   QPointF(r.width() * 0.5, r.height() * 0.38 + 62));
    } else if (s == "wordmark") {
        paintLabel(p, e.label, r, Qt::white, true);
    } else if (s == "titlebar") {
        paintHeadingBar(p, r);
    } else if (s == "toast") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 170));
        // Half the height as the radius makes the ends semicircles.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    } else if (s == "separator") {
        p.setPen(pen(kBorder, 1));
        p.drawLine(QPointF(r.center().x(), 2), QPointF(r.center().x(), r.height() - 2));
    } else if (s == "scroll_track") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3A, 0x40, 0x48));
        // The bar loses a pixel on each side, and the radius is half of what remains: a track 12
        // wide holds a bar of 10 with a radius of 5.
        p.drawRoundedRect(r.adjusted(1, 0, -1, 0), r.width() / 2 - 1, r.width() / 2 - 1);
    } else if (s.startsWith("preview_")) {
        p.setPen(pen(kBorder, 1));
        p.setBrush(QColor(0x12, 0x15, 0x19));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QRectF inner = r.adjusted(10, 8, -10, -8);
        // This one is handled apart because the plain "vr" symbol only writes letters. Here the
        // picture takes the upper part and the entry's label a caption 18 high at the bottom.
        if (s == "preview_vr") {
            paintSymbol(p, "equirect", inner.adjusted(0, 0, 0, -18), kAccent);
            paintLabel(p, e.label, QRectF(inner.left(), inner.bottom() - 18, inner.width(), 18),
                       kText, true);
        } else {
            // Drops the eight characters of "preview_" and passes the rest on as a symbol name. A
            // name that paintSymbol() does not know leaves an empty frame.
            paintSymbol(p, s.mid(8), inner, kAccent);
        }
    } else if (s == "warning" || s == "failure" || s == "suitable" || s == "suitable_eis" ||
               s == "nonstate") {
        const QRectF disc(r.center().x() - side * 0.42, r.center().y() - side * 0.42, side * 0.84,
                          side * 0.84);
        if (s == "warning") {
            QPainterPath tri = triangle(QPointF(disc.center().x(), disc.top()),
                                        QPointF(disc.right(), disc.bottom() - side * 0.04),
                                        QPointF(disc.left(), disc.bottom() - side * 0.04));
            p.setPen(pen(kWarning, 3));
            p.setBrush(kWarning);
            p.drawPath(tri);
            p.setPen(pen(QColor(0x1A, 0x1D, 0x21), side * 0.09));
            p.drawLine(QPointF(disc.center().x(), disc.top() + side * 0.3),
                       QPointF(disc.center().x(), disc.top() + side * 0.55));
            // A single point drawn with a wide round pen becomes the dot of the exclamation mark.
            p.drawPoint(QPointF(disc.center().x(), disc.top() + side * 0.68));
        } else {
            // The two "suitable" names share the green disc and the tick; "suitable_eis" then adds
            // a badge.
            const QColor colour = s == "failure"    ? kFailure
                                  : s == "nonstate" ? kTextDisabled
                                                    : kSuccess;
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(disc);
            p.setPen(pen(Qt::white, side * 0.08));
            const QPointF c = disc.center();
            const double d = side * 0.17;
            if (s == "failure") {
                p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
                p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
            } else if (s == "nonstate") {
                p.drawLine(c + QPointF(-d, 0), c + QPointF(d, 0));
            } else {
                QPainterPath tick;
                tick.moveTo(c + QPointF(-d * 1.1, 0));
                tick.lineTo(c + QPointF(-d * 0.3, d * 0.8));
                tick.lineTo(c + QPointF(d * 1.1, -d * 0.8));
                p.setBrush(Qt::NoBrush);
                p.drawPath(tick);
                if (s == "suitable_eis") {
                    p.setPen(Qt::NoPen);
                    p.setBrush(kAccent);
                    // Starts 0.32 of the side left of the disc's right edge and is 0.4 wide, so it
                    // sticks out by 0.08. The disc ends 0.08 short of the square, so the badge
                    // finishes exactly at the square's edge.
                    const QRectF badge(disc.right() - side * 0.32, disc.bottom() - side * 0.24,
                                       side * 0.4, side * 0.24);
                    p.drawRoundedRect(badge, 3, 3);
                    paintLabel(p, "EIS", badge, Qt::white, true);
                }
            }
        }
    } else if (s == "target_green" || s == "target_red") {
        const QColor colour = s == "target_red" ? kFailure : kSuccess;
        p.setPen(pen(colour, 2));
        const QRectF box = r.adjusted(3, 3, -3, -3);
        const double arm = box.width() * 0.25;
        for (QPointF corner :
             {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
            // The signs turn both arms inwards from whichever corner is being drawn: the top left
            // gets right and down, the bottom right gets left and up. Both arms take their length
            // from the box's width.
            const double sx = corner.x() < box.center().x() ? 1 : -1;
            const double sy = corner.y() < box.center().y() ? 1 : -1;
            p.drawLine(corner, corner + QPointF(arm * sx, 0));
            p.drawLine(corner, corner + QPointF(0, arm * sy));
        }
        p.drawLine(box.center() - QPointF(4, 0), box.center() + QPointF(4, 0));
        p.drawLine(box.center() - QPointF(0, 4), box.center() + QPointF(0, 4));
    } else if (s == "bookmark") {
        QPainterPath diamond;
        diamond.moveTo(r.center().x(), r.top() + 1);
        diamond.lineTo(r.right() - 1, r.center().y());
        diamond.lineTo(r.center().x(), r.bottom() - 1);
        diamond.lineTo(r.left() + 1, r.center().y());
        diamond.closeSubpath();
        p.setPen(pen(Qt::white, 1));
        p.setBrush(kWarning);
        p.drawPath(diamond);
    } else if (s == "trim_start" || s == "trim_end") {
        const bool start = s == "trim_start";
        p.setPen(Qt::NoPen);
        p.setBrush(kWarning);
        QPainterPath bracket;
        const double x0 = r.left() + 1;
        const double x1 = r.right() - 1;
        // The upright stands on the outer side: left for the start mark, right for the end mark.
        // The two bars along the top and bottom are the same for both.
        bracket.addRoundedRect(QRectF(start ? x0 : x1 - 3, r.top(), 3, r.height()), 1, 1);
        bracket.addRect(QRectF(x0, r.top(), x1 - x0, 3));
        bracket.addRect(QRectF(x0, r.bottom() - 3, x1 - x0, 3));
        // The upright overlaps the bars. A path's default odd-even rule would leave doubly covered
        // areas empty, so simplified() merges the parts into one outline first.
        p.drawPath(bracket.simplified());
    } else if (s == "thumb_small" || s == "thumb_large") {
        p.setPen(pen(kText, 1));
        p.setBrush(Qt::NoBrush);
        if (s == "thumb_small") {
            for (int i = 0; i < 2; ++i) {
                for (int j = 0; j < 2; ++j) {
                    // Four squares of 4 with a gap of 1.5, starting 2 and 7.5 from the edge. These
                    // are fixed pixels and do not grow with the cell.
                    p.drawRect(QRectF(r.left() + 2 + i * 5.5, r.top() + 2 + j * 5.5, 4, 4));
                }
            }
        } else {
            p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 1.5, 1.5);
        }
    } else if (s == "wifi") {
        // The one plain icon drawn in the accent colour, and over the full cell; the branch below
        // uses the text colour and insets by a pixel.
        paintSymbol(p, "wifi", r, kAccent);
    } else if (!s.isEmpty()) {
        paintSymbol(p, s, r.adjusted(1, 1, -1, -1), kText);
    }
    p.restore();
}

// Draws a named icon centred in the box. Most shapes are given in fractions of the largest centred
// square, so they scale with the box and keep their proportions. An unknown name draws nothing and
// reports nothing. The branches must run through to the restore() at the end, so none may return
// early.
void SkinPainter::paintSymbol(QPainter& p, const QString& s, QRectF b, const QColor& colour) {
    p.save();
    const double extent = std::min(b.width(), b.height());
    // Small icons need relatively heavier lines. Up to 48 the width is an eleventh of the size, at
    // least 1.2; above that a fortieth, at least 2. So 22 gives 2, 48 gives about 4.4, and 200
    // gives 5.
    const double w = extent <= 48 ? std::max(1.2, extent / 11) : std::max(2.0, extent / 40);
    p.setPen(pen(colour, w));
    p.setBrush(Qt::NoBrush);
    const QPointF c = b.center();
    const double side = std::min(b.width(), b.height());
    const double h = side / 2;
    const QRectF sq(c.x() - h, c.y() - h, side, side);
    // Maps fractions of the square to image points: (0, 0) is its top left corner and (1, 1) its
    // bottom right.
    auto at = [&](double fx, double fy) {
        return QPointF(sq.left() + fx * side, sq.top() + fy * side);
    };
    // Fills without an outline, then puts back the stroke pen and the empty brush, so a branch can
    // mix filled and stroked parts in any order.
    auto fill = [&](const QPainterPath& path) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(path);
        p.setPen(pen(colour, w));
        p.setBrush(Qt::NoBrush);
    };

    if (s == "play") {
        fill(triangle(at(0.25, 0.12), at(0.85, 0.5), at(0.25, 0.88)));
    } else if (s == "pause") {
        QPainterPath bars;
        bars.addRoundedRect(QRectF(at(0.22, 0.12), at(0.42, 0.88)), 1, 1);
        bars.addRoundedRect(QRectF(at(0.58, 0.12), at(0.78, 0.88)), 1, 1);
        fill(bars);
    } else if (s == "ff" || s == "rw") {
        const bool forward = s == "ff";
        // Mirrors the drawing for "rw": x 0.08 becomes 0.92, which turns the triangles round
        // without a second set of coordinates.
        auto x = [&](double f) { return forward ? f : 1 - f; };
        QPainterPath both = triangle(at(x(0.08), 0.18), at(x(0.5), 0.5), at(x(0.08), 0.82));
        both.addPath(triangle(at(x(0.5), 0.18), at(x(0.92), 0.5), at(x(0.5), 0.82)));
        fill(both);
    } else if (s == "begin" || s == "end") {
        const bool end = s == "end";
        auto x = [&](double f) { return end ? f : 1 - f; };
        QPainterPath path = triangle(at(x(0.15), 0.15), at(x(0.7), 0.5), at(x(0.15), 0.85));
        // When mirrored, the first corner lies right of the second (0.28 and 0.14) and the width
        // is negative; normalized() swaps them so the rectangle is well formed.
        path.addRect(QRectF(at(x(0.72), 0.15), at(x(0.86), 0.85)).normalized());
        fill(path);
    } else if (s == "rec") {
        p.setPen(Qt::NoPen);
        // Recording stays red whatever colour the caller asks for, so this icon does not change
        // with the button's state.
        p.setBrush(kRecord);
        p.drawEllipse(c, side * 0.3, side * 0.3);
    } else if (s == "stoprec") {
        QPainterPath square;
        square.addRoundedRect(QRectF(at(0.22, 0.22), at(0.78, 0.78)), 2, 2);
        fill(square);
    } else if (s == "snapshot" || s == "still") {
        p.drawRoundedRect(QRectF(at(0.08, 0.28), at(0.92, 0.85)), side * 0.08, side * 0.08);
        p.drawLine(at(0.32, 0.28), at(0.4, 0.16));
        p.drawLine(at(0.4, 0.16), at(0.6, 0.16));
        p.drawLine(at(0.6, 0.16), at(0.68, 0.28));
        p.drawEllipse(at(0.5, 0.56), side * 0.16, side * 0.16);
    } else if (s == "movie") {
        p.drawRoundedRect(QRectF(at(0.06, 0.28), at(0.66, 0.76)), side * 0.06, side * 0.06);
        fill(triangle(at(0.7, 0.52), at(0.94, 0.32), at(0.94, 0.72)));
    } else if (s == "trim") {
        p.drawLine(at(0.2, 0.2), at(0.2, 0.8));
        p.drawLine(at(0.2, 0.2), at(0.35, 0.2));
        p.drawLine(at(0.2, 0.8), at(0.35, 0.8));
        p.drawLine(at(0.8, 0.2), at(0.8, 0.8));
        p.drawLine(at(0.8, 0.2), at(0.65, 0.2));
        p.drawLine(at(0.8, 0.8), at(0.65, 0.8));
        p.drawLine(at(0.42, 0.5), at(0.58, 0.5));
    } else if (s == "close" || s == "clear") {
        if (s == "clear") {
            p.drawEllipse(c, side * 0.42, side * 0.42);
        }
        const double d = s == "clear" ? 0.2 : 0.32;
        p.drawLine(at(0.5 - d, 0.5 - d), at(0.5 + d, 0.5 + d));
        p.drawLine(at(0.5 - d, 0.5 + d), at(0.5 + d, 0.5 - d));
    } else if (s == "back" || s == "prev" || s == "left") {
        QPainterPath chevron;
        chevron.moveTo(at(0.62, 0.18));
        chevron.lineTo(at(0.32, 0.5));
        chevron.lineTo(at(0.62, 0.82));
        p.drawPath(chevron);
    } else if (s == "next" || s == "right") {
        QPainterPath chevron;
        chevron.moveTo(at(0.38, 0.18));
        chevron.lineTo(at(0.68, 0.5));
        chevron.lineTo(at(0.38, 0.82));
        p.drawPath(chevron);
    } else if (s == "up" || s == "down") {
        const bool up = s == "up";
        QPainterPath chevron;
        chevron.moveTo(at(0.18, up ? 0.62 : 0.38));
        chevron.lineTo(at(0.5, up ? 0.32 : 0.68));
        chevron.lineTo(at(0.82, up ? 0.62 : 0.38));
        p.drawPath(chevron);
    } else if (s == "tiltup" || s == "tiltdown") {
        const bool up = s == "tiltup";
        arrow(p, at(0.5, up ? 0.85 : 0.15), at(0.5, up ? 0.15 : 0.85), side * 0.22);
        // Qt counts arc angles in sixteenths of a degree. Tilting up draws the upper half of the
        // flat ellipse, tilting down the lower half.
        p.drawArc(QRectF(at(0.15, 0.35), at(0.85, 0.65)), up ? 0 : 180 * 16, 180 * 16);
    } else if (s == "rollcw" || s == "rollccw") {
        // The two are mirror images: clockwise goes from 120 degrees by -280 to -160,
        // counter-clockwise from 60 by 280 to 340. Both leave a gap of 80 degrees across the top
        // left or top right.
        circularArrow(p, QRectF(at(0.16, 0.16), at(0.84, 0.84)), s == "rollcw" ? 120 : 60,
                      s == "rollcw" ? -280 : 280, side * 0.18);
    } else if (s == "delete") {
        p.drawLine(at(0.18, 0.26), at(0.82, 0.26));
        p.drawLine(at(0.4, 0.26), at(0.42, 0.14));
        p.drawLine(at(0.42, 0.14), at(0.58, 0.14));
        p.drawLine(at(0.58, 0.14), at(0.6, 0.26));
        QPainterPath bin;
        bin.moveTo(at(0.26, 0.26));
        bin.lineTo(at(0.31, 0.88));
        bin.lineTo(at(0.69, 0.88));
        bin.lineTo(at(0.74, 0.26));
        p.drawPath(bin);
        p.drawLine(at(0.44, 0.4), at(0.45, 0.74));
        p.drawLine(at(0.56, 0.4), at(0.55, 0.74));
    } else if (s == "download") {
        arrow(p, at(0.5, 0.1), at(0.5, 0.62), side * 0.22);
        QPainterPath tray;
        tray.moveTo(at(0.14, 0.62));
        tray.lineTo(at(0.14, 0.86));
        tray.lineTo(at(0.86, 0.86));
        tray.lineTo(at(0.86, 0.62));
        p.drawPath(tray);
    } else if (s == "lock" || s == "unlock") {
        p.drawRoundedRect(QRectF(at(0.22, 0.46), at(0.78, 0.88)), side * 0.06, side * 0.06);
        QPainterPath shackle;
        shackle.moveTo(at(0.34, 0.46));
        shackle.lineTo(at(0.34, 0.3));
        // Sweeps clockwise from the left side over the top to the right. The closed lock then runs
        // down to the body; the open one stops here, leaving the right leg hanging.
        shackle.arcTo(QRectF(at(0.34, 0.1), at(0.66, 0.42)), 180, -180);
        if (s == "lock") {
            shackle.lineTo(at(0.66, 0.46));
        }
        p.drawPath(shackle);
    } else if (s == "near" || s == "far") {
        p.drawEllipse(QRectF(at(0.12, 0.12), at(0.66, 0.66)));
        p.drawLine(at(0.6, 0.6), at(0.88, 0.88));
        p.drawLine(at(0.27, 0.39), at(0.51, 0.39));
        if (s == "near") {
            p.drawLine(at(0.39, 0.27), at(0.39, 0.51));
        }
    } else if (s == "minimize") {
        p.drawLine(at(0.2, 0.7), at(0.8, 0.7));
    } else if (s == "enlarge") {
        p.drawRect(QRectF(at(0.2, 0.2), at(0.8, 0.8)));
    } else if (s == "recover") {
        p.drawRect(QRectF(at(0.3, 0.12), at(0.88, 0.7)));
        p.drawRect(QRectF(at(0.12, 0.3), at(0.7, 0.88)));
    } else if (s == "lens" || s == "calib") {
        p.drawEllipse(c, side * 0.4, side * 0.4);
        if (s == "lens") {
            for (int i = 0; i < 6; ++i) {
                const double a = i * std::numbers::pi / 3;
                // Each blade runs from the rim to a point on an inner circle 1.2 radians further
                // round, which gives the slanted look of an iris.
                p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * side * 0.4,
                           c + QPointF(std::cos(a + 1.2), std::sin(a + 1.2)) * side * 0.16);
            }
        } else {
            p.drawLine(at(0.5, 0.02), at(0.5, 0.3));
            p.drawLine(at(0.5, 0.7), at(0.5, 0.98));
            p.drawLine(at(0.02, 0.5), at(0.3, 0.5));
            p.drawLine(at(0.7, 0.5), at(0.98, 0.5));
            p.drawEllipse(c, side * 0.06, side * 0.06);
        }
    } else if (s == "menu") {
        for (double y : {0.3, 0.5, 0.7}) {
            // The height comes from the full box and not from the square, so the three bars spread
            // out in a tall box; their length still follows the shorter side.
            p.drawLine(QPointF(b.center().x() - side * 0.3, b.top() + y * b.height()),
                       QPointF(b.center().x() + side * 0.3, b.top() + y * b.height()));
        }
    } else if (s == "globe" || s == "app") {
        p.drawEllipse(c, side * 0.45, side * 0.45);
        p.drawEllipse(c, side * 0.2, side * 0.45);
        p.drawLine(c - QPointF(side * 0.45, 0), c + QPointF(side * 0.45, 0));
        // The lower part of an ellipse above the equator; the next call takes the upper part of
        // one below it. Both lines therefore bend towards the equator.
        p.drawArc(QRectF(c.x() - side * 0.42, c.y() - side * 0.42, side * 0.84, side * 0.36),
                  200 * 16, 140 * 16);
        p.drawArc(QRectF(c.x() - side * 0.42, c.y() + side * 0.06, side * 0.84, side * 0.36),
                  20 * 16, 140 * 16);
    } else if (s == "seg") {
        p.drawEllipse(c, side * 0.42, side * 0.42);
        for (int i = 0; i < 3; ++i) {
            const double a = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 3;
            p.drawLine(c, c + QPointF(std::cos(a), std::sin(a)) * side * 0.42);
        }
    } else if (s == "quad") {
        const QRectF box(at(0.1, 0.1), at(0.9, 0.9));
        p.drawRoundedRect(box, 2, 2);
        p.drawLine(at(0.5, 0.1), at(0.5, 0.9));
        p.drawLine(at(0.1, 0.5), at(0.9, 0.5));
    } else if (s == "panorama") {
        QPainterPath band;
        band.moveTo(at(0.04, 0.3));
        band.quadTo(at(0.5, 0.18), at(0.96, 0.3));
        band.lineTo(at(0.96, 0.7));
        band.quadTo(at(0.5, 0.82), at(0.04, 0.7));
        band.closeSubpath();
        p.drawPath(band);
    } else if (s == "ring") {
        p.drawEllipse(c, side * 0.44, side * 0.44);
        p.drawEllipse(c, side * 0.18, side * 0.18);
    } else if (s == "dome") {
        QPainterPath dome;
        dome.moveTo(at(0.08, 0.72));
        // The rectangle reaches below the square, but only its upper half is traced. Its centre is
        // at 0.72, so the arc begins exactly where the path starts, and closing it draws the flat
        // base.
        dome.arcTo(QRectF(at(0.08, 0.3), at(0.92, 1.14)), 180, -180);
        dome.closeSubpath();
        p.drawPath(dome);
        p.drawLine(at(0.5, 0.3), at(0.5, 0.72));
    } else if (s == "flat") {
        QPainterPath trapezoid;
        trapezoid.moveTo(at(0.25, 0.25));
        trapezoid.lineTo(at(0.75, 0.25));
        trapezoid.lineTo(at(0.95, 0.78));
        trapezoid.lineTo(at(0.05, 0.78));
        trapezoid.closeSubpath();
        p.drawPath(trapezoid);
        p.drawLine(at(0.5, 0.25), at(0.5, 0.78));
        p.drawLine(at(0.15, 0.52), at(0.85, 0.52));
    } else if (s == "extract") {
        p.drawRoundedRect(QRectF(at(0.06, 0.14), at(0.94, 0.86)), 2, 2);
        QPainterPath inner;
        inner.addRect(QRectF(at(0.3, 0.34), at(0.7, 0.66)));
        fill(inner);
    } else if (s == "throwout") {
        p.drawEllipse(QRectF(at(0.06, 0.3), at(0.5, 0.74)));
        arrow(p, at(0.34, 0.52), at(0.9, 0.2), side * 0.2);
    } else if (s == "equirect") {
        const QRectF box(b.left() + b.width() * 0.04, c.y() - b.width() * 0.23, b.width() * 0.92,
                         b.width() * 0.46);
        // The frame is twice as wide as high and normally follows the box's width. In a box of 100
        // by 40 it would be 46 high, too tall, so it is fitted to the square instead and becomes
        // 36.8 by 18.4. A box of 60 by 40 keeps the wide form, 55.2 by 27.6.
        const QRectF frame =
            box.height() > b.height() ? QRectF(at(0.04, 0.27), at(0.96, 0.73)) : box;
        p.drawRoundedRect(frame, 2, 2);
        QPen thin = pen(colour, std::max(1.0, w * 0.6));
        p.setPen(thin);
        for (int i = 1; i < 4; ++i) {
            const double x = frame.left() + frame.width() * i / 4;
            p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        }
        QPainterPath horizon;
        horizon.moveTo(frame.left(), frame.center().y());
        horizon.cubicTo(
            QPointF(frame.left() + frame.width() * 0.3, frame.top() + frame.height() * 0.3),
            QPointF(frame.left() + frame.width() * 0.7, frame.bottom() - frame.height() * 0.3),
            QPointF(frame.right(), frame.center().y()));
        p.drawPath(horizon);
    } else if (s == "fisheye") {
        p.drawEllipse(c, side * 0.44, side * 0.44);
        QPen thin = pen(colour, std::max(1.0, w * 0.6));
        p.setPen(thin);
        p.drawEllipse(c, side * 0.16, side * 0.44);
        p.drawEllipse(c, side * 0.44, side * 0.16);
    } else if (s == "planet" || s == "magicplanet") {
        p.drawEllipse(c, side * 0.26, side * 0.26);
        for (int i = 0; i < 12; ++i) {
            const double a = i * std::numbers::pi / 6;
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * side * 0.32,
                       c + QPointF(std::cos(a), std::sin(a)) * side * (i % 2 ? 0.4 : 0.46));
        }
        if (s == "magicplanet") {
            circularArrow(
                p, QRectF(c.x() - side * 0.12, c.y() - side * 0.12, side * 0.24, side * 0.24), 90,
                270, side * 0.08);
        }
    } else if (s == "lcdup" || s == "lcddown" || s == "lensup" || s == "lensdown" ||
               s == "logoup" || s == "logodown") {
        // The branch has already matched six exact names, so the suffix gives the arrow's
        // direction and the prefix the drawing in the body; what is neither "lcd" nor "lens" gets
        // the Z-shaped mark.
        const bool up = s.endsWith("up");
        p.drawRoundedRect(QRectF(at(0.08, 0.2), at(0.56, 0.8)), side * 0.06, side * 0.06);
        if (s.startsWith("lcd")) {
            p.drawRect(QRectF(at(0.16, 0.3), at(0.48, 0.62)));
        } else if (s.startsWith("lens")) {
            p.drawEllipse(at(0.32, 0.5), side * 0.12, side * 0.12);
        } else {
            p.drawLine(at(0.2, 0.42), at(0.44, 0.42));
            p.drawLine(at(0.44, 0.42), at(0.2, 0.62));
            p.drawLine(at(0.2, 0.62), at(0.44, 0.62));
        }
        arrow(p, at(0.78, up ? 0.8 : 0.2), at(0.78, up ? 0.2 : 0.8), side * 0.16);
    } else if (s == "forward" || s == "backward" || s == "frontfwd" || s == "frontbwd") {
        const bool fwd = s == "forward" || s == "frontfwd";
        p.drawEllipse(QRectF(at(0.3, 0.3), at(0.7, 0.7)));
        if (s.startsWith("front")) {
            p.drawEllipse(c, side * 0.06, side * 0.06);
        }
        arrow(p, at(fwd ? 0.62 : 0.38, 0.5), at(fwd ? 0.96 : 0.04, 0.5), side * 0.14);
    } else if (s.startsWith("swatch_")) {
        const QRectF disc(c.x() - side * 0.42, c.y() - side * 0.42, side * 0.84, side * 0.84);
        p.setPen(Qt::NoPen);
        if (s == "swatch_normal") {
            const QColor colours[] = {QColor(0xFF, 0x6B, 0x6B), QColor(0xFF, 0xD1, 0x66),
                                      QColor(0x4C, 0xD1, 0x8E), QColor(0x4D, 0xA3, 0xFF)};
            for (int i = 0; i < 4; ++i) {
                p.setBrush(colours[i]);
                p.drawPie(disc, i * 90 * 16, 90 * 16);
            }
        } else if (s == "swatch_mono") {
            p.setBrush(QColor(0xEE, 0xEE, 0xEE));
            // Angles start at 3 o'clock and run counter-clockwise, so 90 to 270 is the left half;
            // the dark half follows from 270.
            p.drawPie(disc, 90 * 16, 180 * 16);
            p.setBrush(QColor(0x44, 0x44, 0x44));
            p.drawPie(disc, 270 * 16, 180 * 16);
        } else if (s == "swatch_sepia") {
            p.setBrush(QColor(0xB0, 0x85, 0x5A));
            p.drawEllipse(disc);
        } else if (s == "swatch_water") {
            QLinearGradient sea(disc.topLeft(), disc.bottomLeft());
            sea.setColorAt(0, QColor(0x4D, 0xD6, 0xE0));
            sea.setColorAt(1, QColor(0x0B, 0x4F, 0x8A));
            p.setBrush(sea);
            p.drawEllipse(disc);
        } else {
            p.setPen(pen(colour, w));
            for (int i = 0; i < 3; ++i) {
                const double y = disc.top() + disc.height() * (0.25 + i * 0.25);
                p.drawLine(QPointF(disc.left(), y), QPointF(disc.right(), y));
                p.setBrush(colour);
                p.drawEllipse(QPointF(disc.left() + disc.width() * (0.3 + 0.2 * i), y), side * 0.07,
                              side * 0.07);
            }
        }
        p.setPen(pen(QColor(255, 255, 255, 160), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc);
    } else if (s == "disk") {
        p.drawRoundedRect(QRectF(at(0.14, 0.08), at(0.86, 0.92)), side * 0.08, side * 0.08);
        p.drawLine(at(0.26, 0.72), at(0.74, 0.72));
        p.drawEllipse(at(0.68, 0.84), side * 0.03, side * 0.03);
    } else if (s.startsWith("camera")) {
        // The last character gives the number of lenses. digitValue() returns -1 for a character
        // that is not a digit, and the max() below then still draws one lens.
        const int lenses = s.back().digitValue();
        p.drawRoundedRect(QRectF(at(0.2, 0.02), at(0.8, 0.98)), side * 0.14, side * 0.14);
        for (int i = 0; i < std::max(1, lenses); ++i) {
            // Several lenses are spread evenly from 0.28 to 0.72: three sit at 0.28, 0.5 and 0.72.
            // The test avoids dividing by zero for a single lens, which the next line puts at 0.4
            // instead.
            const double y = 0.28 + i * (lenses > 1 ? 0.44 / (lenses - 1) : 0);
            p.drawEllipse(at(0.5, lenses == 1 ? 0.4 : y), side * 0.12, side * 0.12);
        }
    } else if (s == "wifi") {
        for (int i = 0; i < 3; ++i) {
            // Three arcs with radii of 0.18, 0.35 and 0.52 of the side share a centre near the
            // bottom of the box, where the dot is drawn afterwards. Each spans the 90 degrees
            // around straight up.
            const double r = side * (0.18 + i * 0.17);
            p.drawArc(QRectF(c.x() - r, b.bottom() - side * 0.12 - r, r * 2, r * 2), 45 * 16,
                      90 * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(c.x(), b.bottom() - side * 0.12), side * 0.08, side * 0.08);
    } else if (s == "vr") {
        // Letters, not a drawing: the label code sizes them from the full box, so the line width
        // worked out above plays no part.
        paintLabel(p, "VR", b, colour, true);
    }
    p.restore();
}

}  // namespace kitskin
