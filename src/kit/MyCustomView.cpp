/*
 * Shows a picture, or a plain background colour when there is none, and reports files dropped on
 * it. paintEvent hands over to drawContents, which asks sourceRect for the piece of the picture to
 * stretch over the whole view. Drops need two flags, registeredForDrops_, which awakeFromNib sets,
 * and bDropEnable; each drag handler checks both. The local files of a drop leave together in one
 * notification, and the picture can also be saved as a JPEG.
 */
#include "kit/MyCustomView.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QUrl>

#include "kit/KitImages.h"
#include "kit/KitNotifications.h"
#include "kit/MyLayout.h"
#include "platform/NotificationCenter.h"

namespace kit {

MyCustomView::MyCustomView(QWidget* parent) : QWidget(parent) {
    initialize();
}

void MyCustomView::initialize() {
    imgWall = QPixmap();
    bFlip = false;
    bDropEnable = false;
    bBG = false;
    bBGFrame = true;
    colorBG = QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f);
    bFit = false;
    bAlignCenter = false;
    bFocus = false;
    colorFocus = QColor::fromRgbF(0, 0, 0, 0);
    widthFocus = 0.0;
    bBezier = false;
    eBezier = 0;
}

// Resets only part of what initialize sets. With both colours emptied, neither a background nor a
// focus frame is drawn until its setter supplies a colour.
void MyCustomView::awakeFromNib() {
    imgWall = QPixmap();
    bFlip = false;
    bBGFrame = false;
    colorBG.reset();
    colorFocus.reset();
    registeredForDrops_ = true;
    setAcceptDrops(true);
}

void MyCustomView::setFrame(const QRectF& frame) {
    setGeometry(MyLayout::toWidgetRect(frame));
}

QPixmap MyCustomView::loadImage(const QString& name) {
    // Assigned before the check, so a failed load drops the previous picture and the caller gets a
    // null pixmap.
    imgWall = KitImages::load(name);
    if (!imgWall.isNull()) {
        update();
    }
    return imgWall;
}

// Like setFocusFrameColorWidth and setClipType, this requests no repaint; the change appears when
// the view is next painted.
void MyCustomView::setBGColor(const QColor& colour) {
    bBG = true;
    colorBG = colour;
}

void MyCustomView::setFocusFrameColorWidth(bool on, const QColor& colour, double width) {
    bFocus = on;
    colorFocus = colour;
    widthFocus = width;
}

void MyCustomView::setClipType(bool on, int shape) {
    bBezier = on;
    // Switching clipping off also forgets the shape. Shape 1, an oval, is the one drawContents
    // acts on.
    eBezier = on ? shape : 0;
}

QRectF MyCustomView::sourceRect() const {
    const QSizeF imageSize = imgWall.deviceIndependentSize();
    // With bFit the whole picture is the source; otherwise it is a piece the size of the view.
    // Centring moves that piece only along a side where the picture is larger: 300 wide in a view
    // 100 wide starts at 100. With bFit the sizes are equal, so centring changes nothing.
    QRectF source(QPointF(0, 0), bFit ? imageSize : QSizeF(size()));
    if (bAlignCenter) {
        if (imageSize.width() > source.width()) {
            source.moveLeft((imageSize.width() - source.width()) / 2);
        }
        if (imageSize.height() > source.height()) {
            source.moveTop((imageSize.height() - source.height()) / 2);
        }
    }
    return source;
}

void MyCustomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawContents(painter);
}

void MyCustomView::drawContents(QPainter& painter) {
    const QRectF destination(0, 0, width(), height());
    if (!imgWall.isNull()) {
        QRectF source = sourceRect();
        // The source origin is the image's own corner, which lies at its bottom for images in
        // the platform sense: measure the piece from the bottom edge.
        const double imageHeight = imgWall.deviceIndependentSize().height();
        // For a picture 300 high and a piece 100 high, y 0 becomes 200, the bottom piece, while a
        // centred y of 100 stays 100.
        source.moveTop(imageHeight - source.y() - source.height());
        painter.save();
        if (bBezier && eBezier == 1) {
            QPainterPath oval;
            oval.addEllipse(destination);
            painter.setClipPath(oval);
        }
        if (bFlip) {
            painter.translate(0, height());
            painter.scale(1, -1);
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawPixmap(destination, imgWall, source);
        // Ends the clip and the flip before the focus frame is drawn, so the frame is a full
        // rectangle even around an oval picture.
        painter.restore();
        if (bFocus && colorFocus && widthFocus > 0) {
            QPen pen(*colorFocus);
            pen.setWidthF(widthFocus);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // A pen straddles its line, so moving in by half the width keeps the whole stroke
            // inside the view: width 4 moves in 2.
            const double inset = widthFocus / 2;
            painter.drawRect(destination.adjusted(inset, inset, -inset, -inset));
        }
        // Leaving here means the background colour is not painted behind a picture, not even
        // behind its transparent parts.
        return;
    }
    if (bBG && colorBG) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(destination, *colorBG);
    }
}

void MyCustomView::dragEnterEvent(QDragEnterEvent* event) {
    if (!registeredForDrops_ || !bDropEnable) {
        event->ignore();
        return;
    }
    const QMimeData* mime = event->mimeData();
    if (mime->hasColor()) {
        event->acceptProposedAction();
        return;
    }
    if (mime->hasUrls()) {
        // Copy is preferred to link. A source that offers neither falls through to the refusal
        // below.
        if (event->possibleActions() & Qt::CopyAction) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
        if (event->possibleActions() & Qt::LinkAction) {
            event->setDropAction(Qt::LinkAction);
            event->accept();
            return;
        }
    }
    event->ignore();
}

void MyCustomView::dragMoveEvent(QDragMoveEvent* event) {
    if (!registeredForDrops_ || !bDropEnable) {
        event->ignore();
        return;
    }
    event->accept();
}

void MyCustomView::dropEvent(QDropEvent* event) {
    if (!registeredForDrops_ || !bDropEnable) {
        event->ignore();
        return;
    }
    platform::Value::Array files;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Addresses that are not local files are skipped; a drop with none left is refused without
        // a notification.
        if (url.isLocalFile()) {
            files.emplace_back(url.toLocalFile().toStdString());
        }
    }
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    platform::Dictionary info;
    info.set(kKeyFiles, platform::Value(std::move(files)));
    platform::NotificationCenter::defaultCenter().post(MSG_MyDropFile, this, info);
}

bool MyCustomView::saveAsJPEGFileCompressionFactor(const QString& path, float factor) const {
    if (imgWall.isNull()) {
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // Clamped first, because Qt takes qualities from 0 to 100 and reads -1 as its default. 0.75
    // becomes 75 and 1.7 becomes 100.
    const int quality = static_cast<int>(std::clamp(factor, 0.0f, 1.0f) * 100.0f);
    if (!imgWall.toImage().save(&file, "JPEG", quality)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace kit
