#pragma once
// Read-only accessor over one static layout table: image name, frame and margin by item number.
// Frames are points from the top-left corner of the owner's content view, y downward (Qt's own
// orientation). Main thread, like its owners; the tables themselves are constant.

#include <QRect>
#include <QRectF>
#include <QString>

#include <memory>

namespace kit {

struct MyLayoutItem {
    const char* imageName;  // "" when the item has no image
    int x;
    int y;
    int width;
    int height;
    int marginX;
    int marginY;
    int marginWidth;
    int marginHeight;
};

class MyLayout {
public:
    // A null table gives 0 rows whatever the count; so does a negative count.
    static std::unique_ptr<MyLayout> createCount(const MyLayoutItem* table, int count);

    // "" for an item outside 0..count-1.
    QString getImageNeme(int item) const;
    // The zero rectangle for an item outside 0..count-1.
    QRectF getFrameRect(int item) const;
    QRectF getMarginRect(int item) const;
    int getItemCount() const { return lcount; }

    // Layout arithmetic stays in doubles; a widget gets whole pixels once, here.
    static QRect toWidgetRect(const QRectF& frame);

    const MyLayoutItem* ldata = nullptr;  // not owned
    int lcount = 0;

private:
    const MyLayoutItem* row(int item) const;
};

}  // namespace kit
