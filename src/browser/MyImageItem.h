#pragma once
// One file in the thumbnail grid: its thumbnail scaled into a 2:1 band, its name below, an
// overlay icon for movies and 2:1 panoramas sized by the cell, a cyan frame while selected and a
// light veil while the pointer is over it. Clicks, double clicks and key releases go to the
// delegate (the grid), which decides what they mean. The thumbnail lives in the file record and
// is freed with the cell. Geometry is in the cell's own coordinates, origin top left.
// Thread rule: main thread only.

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

#include "browser/MyImageItemDelegate.h"
#include "camera/files/MyFileInfo.h"

class MyImageItem : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTextBandHeight = 17;

    // Where a drawing puts its parts, worked out from the cell size, the thumbnail size and the
    // name's width at the font size it chose.
    struct Layout {
        QRectF imageRect;
        QRectF textRect;
        double fontSize = 0;
    };

    // A camera file (one with the camera's file information) gets no thumbnail here: the grid
    // fetches it. A local one is made at once, at thumbSize, unless its record already holds one
    // (the grid decodes them off the main thread).
    static MyImageItem* imageItemWithContentsOfURLFrameFontSizeThumbsize(
        std::shared_ptr<MyFileInfo> info, QSizeF size, const QString& font, double fontSize,
        QSizeF thumbSize, QWidget* parent = nullptr);
    ~MyImageItem() override;

    // YES first takes the keyboard focus, so that the cell gets the keys.
    using QWidget::setFocus;
    void setFocus(bool focus);
    bool isFocus() const { return focus_; }
    const std::shared_ptr<MyFileInfo>& info() const { return info_; }
    void setInfo(std::shared_ptr<MyFileInfo> info);
    std::string getURL() const;
    QSizeF getSize() const { return QSizeF(size()); }
    MyImageItemDelegate* delegate() const;
    void setDelegate(MyImageItemDelegate* delegate);
    bool isMouseIn() const { return mouseIn_; }
    // The modifier keys of the release or key that the cell last reported.
    Qt::KeyboardModifiers eventModifiers() const { return eventModifiers_; }

    static double getFontSizeFromThumbSize(double bandHeight);
    // The overlay icon's image name for the file at that band height; "" for none.
    static QString iconNameFromThumbSize(const MyFileInfo& info, double bandHeight);
    // nameWidth: the name's width at the chosen font size (-1: measured with font at that size).
    static Layout layoutFor(QSizeF cell, QSizeF thumbnail, double nameWidth);
    // The layout of the current drawing.
    Layout currentLayout() const;

    void notificationSelected();
    void notificationDoubleClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    MyImageItem(std::shared_ptr<MyFileInfo> info, QSizeF size, const QString& font, double fontSize,
                QSizeF thumbSize, QWidget* parent);
    QString fileName() const;
    double nameWidth(double fontSize) const;
    // The delegate when it is still there and has the operation; else logs and gives null.
    MyImageItemDelegate* delegateFor(MyImageItemDelegate::Operation operation, const char* name);

    std::shared_ptr<MyFileInfo> info_;
    QString font_;
    double fontSize_ = 0;
    bool mouseIn_ = false;
    bool focus_ = false;
    int clickCount_ = 0;
    Qt::KeyboardModifiers eventModifiers_;
    MyImageItemDelegate* delegate_ = nullptr;
    // Set when the delegate is a Qt object: a delegate that went away is never called.
    QPointer<QObject> delegateObject_;
    bool delegateGuarded_ = false;
};
