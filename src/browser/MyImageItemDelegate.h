#pragma once
// What a thumbnail cell tells its grid: a click, a double click, an arrow (or other) key.
// Each operation gets the sending cell twice, as sender and as item. A delegate that lacks an
// operation says so through implements(); the cell then only logs.
// Thread rule: main thread only.

#include <cstdint>

class MyImageItem;

class MyImageItemDelegate {
public:
    enum class Operation { SelectedItem, DoubleClickedItem, KeyEvent };
    // Direction numbers of myItemKeyEventKey.
    static constexpr uint64_t kKeyUp = 1;
    static constexpr uint64_t kKeyDown = 2;
    static constexpr uint64_t kKeyLeft = 3;
    static constexpr uint64_t kKeyRight = 4;
    static constexpr uint64_t kKeyOther = 5;

    virtual ~MyImageItemDelegate() = default;
    virtual bool implements(Operation) const { return true; }
    virtual void myItemSelectedItem(MyImageItem*, MyImageItem*) {}
    virtual void myItemDoubleClickedItem(MyImageItem*, MyImageItem*) {}
    virtual void myItemKeyEventKey(MyImageItem*, MyImageItem*, uint64_t) {}
};
