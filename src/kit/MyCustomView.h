#pragma once
// The image-or-colour view used as background, picture frame, icon and file drop target.
// Draws its image (a view-sized piece at 1:1, or the whole image fitted), else its background
// colour when asked to, else nothing; optional oval clip and focus frame. A view set up as if
// loaded from an interface file (awakeFromNib) takes file drops while drops are enabled and posts
// MSG_MyDropFile with the dropped paths. Main thread only.

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace kit {

class MyCustomView : public QWidget {
    Q_OBJECT

public:
    explicit MyCustomView(QWidget* parent);

    // The values of a view made in code (releases colours held).
    void initialize();
    // The values of a view loaded from an interface file; registers it for dropped files.
    virtual void awakeFromNib();

    // Sets the frame in points (rounded once) in the parent's coordinates.
    virtual void setFrame(const QRectF& frame);

    // A name naming nothing clears the image; redraws only when an image was found.
    QPixmap loadImage(const QString& name);
    void setImage(const QPixmap& image) { imgWall = image; }
    const QPixmap& readImag() const { return imgWall; }

    void setBGColor(const QColor& colour);
    void setBGFrame(bool on) { bBGFrame = on; }
    void setFit(bool on) { bFit = on; }
    void setAlignCenter(bool on) { bAlignCenter = on; }
    // true draws the image upright; false draws it upside down.
    void setFlip(bool upright) { bFlip = !upright; }
    void setFocusFrame(bool on) { bFocus = on; }
    void setFocusFrameColorWidth(bool on, const QColor& colour, double width);
    void setClipType(bool on, int shape);
    void setDropEnable(bool on) { bDropEnable = on; }
    bool isDropEnable() const { return bDropEnable; }
    bool isFlipped() const { return true; }

    // Writes the image as JPEG (quality = factor x 100) through a temporary file and a rename;
    // false without an image or when the write fails.
    bool saveAsJPEGFileCompressionFactor(const QString& path, float factor) const;

    // The piece of the image drawn, in the image's own coordinates with the origin at its
    // bottom-left corner, as picture coordinates go (exposed for tests).
    QRectF sourceRect() const;

    QPixmap imgWall;
    bool bFlip = false;
    bool bDropEnable = false;
    bool bBG = false;
    bool bBGFrame = true;
    std::optional<QColor> colorBG;
    bool bFit = false;
    bool bAlignCenter = false;
    bool bFocus = false;
    std::optional<QColor> colorFocus;
    double widthFocus = 0.0;
    bool bBezier = false;
    int eBezier = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Draws the image and background; subclasses with their own look override it.
    virtual void drawContents(QPainter& painter);

private:
    bool registeredForDrops_ = false;
};

}  // namespace kit
