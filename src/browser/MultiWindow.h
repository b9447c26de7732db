#pragma once
// The Playback tab's page: a toolbar (camera and disk sources with captions, type and aspect
// filters, thumbnail size, delete, share and download) over the thumbnail browser. It chooses
// the source (the working folder or the camera's files), hands the filters to the grid, enables
// its controls while lists load, turns an opened thumbnail into the shell's open request with
// neighbour bits, carries out the viewer's next, previous and delete requests, draws the rubber
// band, adds new output files of the shown folder and runs the upload queue.
// Thread rule: main thread only; observers that may be called elsewhere hop to the main queue.

#include <QComboBox>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/MyImageBrowser.h"
#include "browser/MyImageBrowserDelegate.h"
#include "browser/UploadQueue.h"
#include "kit/AppDelegateSeam.h"
#include "kit/MyButton.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MySlider.h"
#include "kit/MySliderDelegate.h"
#include "kit/MyTextView.h"
#include "kit/MyViewController.h"
#include "platform/NotificationCenter.h"

class WiFiInterface;

extern const kit::MyLayoutItem tableDataMulti[17];

class MultiWindow : public kit::MyViewController,
                    public kit::ShellPane,
                    public MyImageBrowserDelegate,
                    public kit::MySliderDelegate {
    Q_OBJECT

public:
    static constexpr int kTableRows = 17;
    enum Row {
        kRowBackground,
        kRowDV,
        kRowProductDV,
        kRowDisk,
        kRowProductDisk,
        kRowFileType,
        kRowAspect,
        kRowEffect,
        kRowMag,
        kRowMini,
        kRowLarge,
        kRowDelete,
        kRowShare,
        kRowDownload,
        kRowBrowser,
        kRowNoImage,
        kRowSeparator,
    };
    static constexpr int64_t kTargetCamera = 0;
    static constexpr int64_t kTargetDisk = 1;

    // The page of that frame; its view is built at the first view().
    static MultiWindow* create(const QRect& frame, QWidget* parent = nullptr);
    explicit MultiWindow(QWidget* parent = nullptr);
    ~MultiWindow() override;

    QString getID() override { return "MultiWindow"; }
    QWidget* view() override;
    void setWifiInterface(std::shared_ptr<WiFiInterface> wifi) { _wifi = std::move(wifi); }
    void changeLayout();
    void reroadFileListFromWifi();
    void selectNextFile() { view_multi->selectNextFile(); }
    void selectPrevFile() { view_multi->selectPreviousFile(); }
    // The viewer's delete request, confirmed over the viewer's view.
    void deleteCurrentFile(QWidget* viewerView) { view_multi->deleteCurrentFile(viewerView); }

    // Load serials only grow, so an overtaken load can never become current again.
    static int64_t getMultiUpID();

    // Actions of the controls.
    void onBtnDV();
    void onBtnDisk();
    void setExtraction(QComboBox* sender);
    void onBtnDelete();
    void onBtnDownload();
    void onBtnShare();
    void setEnabledBtnAtLoading(bool on);
    void initPopupFileTypeCamName(bool camera, int64_t camName);
    int64_t exNeighborFile() const;

    // MyImageBrowserDelegate
    void thumbnailViewDidSelectFile(MyImageBrowser*, const std::shared_ptr<MyFileInfo>&) override;
    void thumbnailViewDidSelectDVFile(MyImageBrowser*, const std::shared_ptr<MyFileInfo>&) override;
    void thumbnailViewNotifyFileCount(MyImageBrowser*, uint64_t count) override;
    void thumbnailViewCompleteThumbnail(MyImageBrowser*, bool) override;
    void thumbnailViewNotifyStillSelected(MyImageBrowser*, bool still) override;
    // MySliderDelegate
    void mySliderDidChangeValue(kit::MySlider* slider, int trimMoved) override;

    // New output files: added when they lie in the shown folder.
    void msgExported(const std::string& outputURL);

    int64_t camName() const { return _camName; }
    int64_t targetView() const { return _targetView; }
    bool loadingFileList() const { return _loadingFileList; }
    const std::optional<std::string>& currentURL() const { return _currentURL; }
    UploadQueue& uploadQueue() { return *upload_; }

    std::unique_ptr<kit::MyLayout> layout;
    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyButton> btn_dv;
    QPointer<kit::MyButton> btn_disk;
    QPointer<kit::MyButton> btn_product_dv;
    QPointer<kit::MyButton> btn_product_disk;
    QPointer<QComboBox> pop_filetype;
    QPointer<QComboBox> pop_aspect;
    QPointer<kit::MyButton> btn_effect;
    QPointer<kit::MySlider> sld_mag;
    QPointer<kit::MyCustomView> img_mini;
    QPointer<kit::MyCustomView> img_large;
    QPointer<kit::MyButton> btn_delete;
    QPointer<kit::MyButton> btn_share;
    QPointer<kit::MyButton> btn_download;
    QPointer<kit::MyCustomView> img_separator;
    QPointer<kit::MyTextView> text_noimage;
    QPointer<kit::MyCustomView> viewSelectArea;
    QPointer<MyImageBrowser> view_multi;

private:
    void buildControls();
    void awakeFromNib();
    void viewDidLoad();
    void setNotificationFuncion();
    void showDisk();
    void createLocal(const std::optional<std::string>& folderURL);
    // The type pop-up's index as a filter value: index + 1 when the list has no "all" entry.
    int64_t typeValue() const;
    void msgMouseDragged(const platform::Dictionary& info);
    void openFile(const std::shared_ptr<MyFileInfo>& info, bool camera);

    std::optional<std::string> _currentURL;
    std::shared_ptr<WiFiInterface> _wifi;
    int64_t _camName = 0;
    int64_t _targetView = kTargetDisk;
    bool _loadingFileList = false;
    bool loaded_ = false;
    bool typeListHasAll_ = true;  // as the type pop-up was last built
    std::unique_ptr<UploadQueue> upload_;
    std::vector<platform::NotificationCenter::Token> tokens_;  // last
};
