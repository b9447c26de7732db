/*
 * Draws one grid cell and turns mouse and key releases into delegate calls. Painting takes the
 * picture from the shared file record, works out the rectangles and font size from the cell's
 * present size, and lays picture, icon, frame, name and veil over each other in that order. A
 * press only stores a click count; the release chooses between selection and double click. The
 * modifiers are stored before the delegate is called, so it can read them from the cell.
 */
#include "browser/MyImageItem.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "camera/files/MyFileManager.h"
#include "camera/files/QFURL.h"
#include "kit/KitImages.h"
#include "kit/MyFont.h"
#include "platform/Log.h"

namespace {

const QColor kCyan(0, 255, 255);
const QColor kGrey(128, 128, 128);

// Icon sizes by band height: up to 35, 53, 70, 105 points, then larger.
int sizeStep(double bandHeight) {
    if (bandHeight <= 35) {
        return 0;
    }
    if (bandHeight <= 53) {
        return 1;
    }
    if (bandHeight <= 70) {
        return 2;
    }
    return bandHeight <= 105 ? 3 : 4;
}

uint64_t directionOfKey(int key) {
    switch (key) {
        case Qt::Key_Up:
            return MyImageItemDelegate::kKeyUp;
        case Qt::Key_Down:
            return MyImageItemDelegate::kKeyDown;
        case Qt::Key_Left:
            return MyImageItemDelegate::kKeyLeft;
        case Qt::Key_Right:
            return MyImageItemDelegate::kKeyRight;
        default:
            return MyImageItemDelegate::kKeyOther;
    }
}

}  // namespace

MyImageItem* MyImageItem::imageItemWithContentsOfURLFrameFontSizeThumbsize(
    std::shared_ptr<MyFileInfo> info, QSizeF size, const QString& font, double fontSize,
    QSizeF thumbSize, QWidget* parent) {
    // A parent widget owns the new cell; without one the caller must delete it.
    return new MyImageItem(std::move(info), size, font, fontSize, thumbSize, parent);
}

MyImageItem::MyImageItem(std::shared_ptr<MyFileInfo> info, QSizeF size, const QString& font,
                         double fontSize, QSizeF thumbSize, QWidget* parent)
    : QWidget(parent), info_(std::move(info)) {
    resize(size.toSize());
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The first click into an inactive window already counts.
    setAttribute(Qt::WA_Hover, true);
    if (!info_) {
        return;
    }
    // A record without a URL gives up even a picture it already holds, so the cell paints only its
    // background.
    if (info_->fileURL().empty()) {
        info_->setImage(nullptr);
        return;
    }
    font_ = font;
    fontSize_ = fontSize;
    // A camera file is known by its camera record, never by its URL's scheme: nothing of the
    // camera's list ever reaches the local file system.
    if (info_->filePathInfo()) {
        info_->setImage(nullptr);
    } else if (!info_->image()) {
        info_->setImage(MyFileManager::getFileImage(info_->fileURL(),
                                                    QFSize{thumbSize.width(), thumbSize.height()}));
    }
}

// The record is shared, so its other holders lose the picture too. A record replaced through
// setInfo() keeps its own.
MyImageItem::~MyImageItem() {
    if (info_) {
        info_->setImage(nullptr);
    }
}

// False takes away only the frame flag; the keyboard focus stays where it is. The flag also
// decides whether a double click is reported as one.
void MyImageItem::setFocus(bool focus) {
    if (focus) {
        QWidget::setFocus(Qt::OtherFocusReason);
    }
    focus_ = focus;
    update();
}

void MyImageItem::setInfo(std::shared_ptr<MyFileInfo> info) {
    info_ = std::move(info);
    update();
}

std::string MyImageItem::getURL() const {
    return info_ ? info_->fileURL() : std::string();
}

MyImageItemDelegate* MyImageItem::delegate() const {
    // Null only for a Qt delegate that has been destroyed. A delegate that is no QObject can't be
    // watched and must outlive the cell or be reset.
    return delegateGuarded_ && !delegateObject_ ? nullptr : delegate_;
}

void MyImageItem::setDelegate(MyImageItemDelegate* delegate) {
    delegate_ = delegate;
    delegateObject_ = dynamic_cast<QObject*>(delegate);
    // Remembers that there was an object to watch: after its destruction the QPointer is null,
    // just as it is for a delegate that never was a QObject.
    delegateGuarded_ = delegateObject_ != nullptr;
}

double MyImageItem::getFontSizeFromThumbSize(double bandHeight) {
    if (bandHeight <= 35) {
        return 7;
    }
    if (bandHeight <= 53) {
        return 8;
    }
    return bandHeight <= 70 ? 9 : 10;
}

QString MyImageItem::iconNameFromThumbSize(const MyFileInfo& info, double bandHeight) {
    static const char* const kSuffix[] = {"050", "075", "100", "150", "200"};
    // The match is exact: 3840x1920 is wide, 3840x1918 is not. Without the height test an unknown
    // size of 0x0 would count as wide.
    const bool wide = info.height() > 0 && info.width() == 2 * info.height();
    QString stem;
    if (info.fileType() == MyFileInfo::kPhoto && wide) {
        stem = "PT_CMN_STIT_SBS_Photo_";
    } else if (info.fileType() == MyFileInfo::kMovie) {
        stem = wide ? "PT_CMN_STIT_SBS_Movie_" : "PT_CMN_Movie_";
    } else {
        return {};
    }
    // A band of 70 gives step 2 and "100", one of 71 gives step 3 and "150".
    return stem + kSuffix[sizeStep(bandHeight)];
}

MyImageItem::Layout MyImageItem::layoutFor(QSizeF cell, QSizeF thumbnail, double nameWidth) {
    Layout l;
    const double w = cell.width();
    const double h = cell.height() - kTextBandHeight;
    const double aspect = thumbnail.height() > 0 ? thumbnail.width() / thumbnail.height() : 0;
    // Half the cell width stands in for the band height, so proportions hold when the band is 2:1.
    // A 160x97 cell has an 80 high band: a 2:1 thumbnail fills all 160, a 4:3 one gets about 106.7
    // and starts at 26.7. Without a thumbnail the width is 0.
    const double imageWidth = w * aspect / 2;
    const double y = (cell.height() - h - kTextBandHeight) / 2;
    l.imageRect = QRectF((w - imageWidth) / 2, y, imageWidth, h);
    l.fontSize = getFontSizeFromThumbSize(h);
    // In that cell a name 60 wide starts at x 50, y 78. One wider than the cell starts at 0, so
    // its beginning stays visible and its end is cut off.
    l.textRect = QRectF(std::max(0.0, (w - nameWidth) / 2), y + h - 2, nameWidth, kTextBandHeight);
    return l;
}

QString MyImageItem::fileName() const {
    if (!info_) {
        return {};
    }
    if (!info_->fileName().empty()) {
        return QString::fromStdString(info_->fileName());
    }
    return QString::fromStdString(QFURL::lastPathComponent(info_->fileURL()));
}

double MyImageItem::nameWidth(double fontSize) const {
    return QFontMetricsF(kit::MyFont::fontForName(font_, fontSize)).horizontalAdvance(fileName());
}

MyImageItem::Layout MyImageItem::currentLayout() const {
    const platform::PixelBufferRef image = info_ ? info_->image() : nullptr;
    const QSizeF thumb = image ? QSizeF(image->width(), image->height()) : QSizeF();
    // Two passes, because the name's width depends on the font size, which depends on the band
    // height alone. The first pass finds the size, with a width of 0 that doesn't affect it.
    Layout l = layoutFor(getSize(), thumb, 0);
    return layoutFor(getSize(), thumb, nameWidth(l.fontSize));
}

void MyImageItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const platform::PixelBufferRef image = info_ ? info_->image() : nullptr;
    if (!image) {
        return;  // a camera file before its thumbnail: background only
    }
    const Layout l = currentLayout();
    fontSize_ = l.fontSize;
    {
        // The lock must outlive the picture, which only points at the buffer's pixels.
        platform::PixelBuffer::ScopedLock lock(image);
        if (lock.data() != nullptr) {
            // BGRA in memory is Format_ARGB32 on this little-endian machine; no copy.
            const QImage picture(lock.data(), image->width(), image->height(),
                                 static_cast<qsizetype>(image->bytesPerRow()),
                                 QImage::Format_ARGB32);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(l.imageRect, picture);
        }
    }
    const QString iconName = iconNameFromThumbSize(*info_, l.imageRect.height());
    if (!iconName.isEmpty()) {
        // The names are image names; the skin keeps them as PNG files.
        const QPixmap icon = kit::KitImages::load(iconName + ".png");
        if (!icon.isNull()) {
            const QPointF at =
                l.imageRect.center() - QPointF(icon.width() / 2.0, icon.height() / 2.0);
            p.drawPixmap(at, icon);
        }
    }
    // Frame and veil span the whole cell width, also beside a narrower picture.
    const QRectF band(0, l.imageRect.y(), width(), l.imageRect.height());
    if (focus_) {
        p.setPen(QPen(kCyan, 1));
        p.setBrush(Qt::NoBrush);
        // The half-point inset keeps the 1 wide pen inside the band; on its edge, half the line
        // would fall outside.
        p.drawRect(band.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.setPen(mouseIn_ ? Qt::white : kGrey);
    p.setFont(kit::MyFont::fontForName(font_, l.fontSize));
    p.drawText(l.textRect, Qt::AlignLeft | Qt::AlignTop, fileName());
    if (mouseIn_) {
        p.fillRect(band, QColor(255, 255, 255, 77));
    }
}

void MyImageItem::enterEvent(QEnterEvent*) {
    mouseIn_ = true;
    update();
}

void MyImageItem::leaveEvent(QEvent*) {
    mouseIn_ = false;
    update();
}

void MyImageItem::mousePressEvent(QMouseEvent* event) {
    clickCount_ = 1;
    event->accept();  // so that the release comes back to this cell
}

void MyImageItem::mouseDoubleClickEvent(QMouseEvent* event) {
    clickCount_ = 2;
    event->accept();
}

void MyImageItem::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only over the cell (the press grabbed the mouse, so test the point).
    const bool inside = rect().contains(event->position().toPoint());
    mouseIn_ = inside;
    const int clicks = clickCount_;
    // Cleared before any report, so this count can't leak into a later release.
    clickCount_ = 0;
    eventModifiers_ = event->modifiers();
    if (!inside || event->button() != Qt::LeftButton) {
        update();
        return;
    }
    // Qt sends press, release, double click, release: the first release already selects the cell,
    // and the second finds a count of 2. If the cell isn't marked as selected by then, the second
    // release is reported as one more selection.
    if (clicks == 2 && focus_) {
        notificationDoubleClick();
    } else {
        notificationSelected();
    }
}

void MyImageItem::keyReleaseEvent(QKeyEvent* event) {
    // Modifier keys alone are no key event of the cell: releasing shift after an arrow must not
    // select the current cell alone again.
    switch (event->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
            return;
        default:
            break;
    }
    eventModifiers_ = event->modifiers();
    if (MyImageItemDelegate* d =
            delegateFor(MyImageItemDelegate::Operation::KeyEvent, "myItem:keyEvent:key:")) {
        // Keys other than the arrows are reported too, as kKeyOther, so the delegate must expect
        // them.
        d->myItemKeyEventKey(this, this, directionOfKey(event->key()));
    }
}

void MyImageItem::notificationSelected() {
    if (MyImageItemDelegate* d =
            delegateFor(MyImageItemDelegate::Operation::SelectedItem, "notificationSelected")) {
        d->myItemSelectedItem(this, this);
    }
}

void MyImageItem::notificationDoubleClick() {
    if (MyImageItemDelegate* d = delegateFor(MyImageItemDelegate::Operation::DoubleClickedItem,
                                             "notificationDoubleClick")) {
        d->myItemDoubleClickedItem(this, this);
    }
}

MyImageItemDelegate* MyImageItem::delegateFor(MyImageItemDelegate::Operation operation,
                                              const char* name) {
    // Looked up anew for each report, so a Qt delegate destroyed in the meantime leads to a log
    // line and a dropped report.
    MyImageItemDelegate* d = delegate();
    if (d == nullptr || !d->implements(operation)) {
        platform::Log::format("%s[err]", name);
        return nullptr;
    }
    return d;
}
