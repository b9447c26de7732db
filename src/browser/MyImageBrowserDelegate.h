#pragma once
// What the browser scroll view tells its page: a file the grid opened (local or camera), the
// shown count, a load's completed thumbnails, whether a photo is selected.
// Thread rule: main thread only.

#include <cstdint>
#include <memory>

class MyFileInfo;
class MyImageBrowser;

class MyImageBrowserDelegate {
public:
    virtual ~MyImageBrowserDelegate() = default;
    virtual void thumbnailViewDidSelectFile(MyImageBrowser*, const std::shared_ptr<MyFileInfo>&) {}
    virtual void thumbnailViewDidSelectDVFile(MyImageBrowser*, const std::shared_ptr<MyFileInfo>&) {
    }
    virtual void thumbnailViewNotifyFileCount(MyImageBrowser*, uint64_t) {}
    virtual void thumbnailViewCompleteThumbnail(MyImageBrowser*, bool) {}
    virtual void thumbnailViewNotifyStillSelected(MyImageBrowser*, bool) {}
};
