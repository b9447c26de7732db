#pragma once
// What the thumbnail grid tells its host: how many cells are shown, that a load's thumbnails are
// complete, whether a photo is among the selected cells. A delegate that lacks an operation says
// so through implements(); the grid then skips that notice.
// Thread rule: main thread only.

#include <cstdint>

class MyImageGrid;

class MyImageGridDelegate {
public:
    enum class Operation { NotifyFileCount, CompleteThumbnail, NotifyStillSelected };

    virtual ~MyImageGridDelegate() = default;
    virtual bool implements(Operation) const { return true; }
    virtual void gridViewNotifyFileCount(MyImageGrid*, uint64_t) {}
    virtual void gridViewCompleteThumbnail(MyImageGrid*, bool) {}
    virtual void gridViewNotifyStillSelected(MyImageGrid*, bool) {}
};
