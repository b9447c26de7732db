#pragma once
// The modal account settings dialog: five account slots of the video service (the photo
// services' tabs exist but are hidden), each with a nickname, a sign-in or sign-out button and a
// default mark. It keeps a working copy of the account store that the controls edit and a saved
// copy from which Cancel restores, signs slots in and out through our upload layers one request
// at a time, and writes the store once when it ends.
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "kit/FloatingPanel.h"
#include "kit/MyButton.h"
#include "kit/MyCheckBtn.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"
#include "kit/MyTextField.h"
#include "kit/MyTextView.h"
#include "output/sns/NEBIQFBResult.h"
#include "output/sns/SNSAccountData.h"

class NEBIQFB;
class NEBIQYT;

namespace output {

extern const kit::MyLayoutItem tblSNSData[29];

class DialogSNS : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 29;
    static constexpr int kSlots = SNSAccountData::kSlotCount;

    // product: kept, not used; ownerRect: the owner window's frame in global coordinates.
    DialogSNS(int64_t product, const QRectF& ownerRect, QWidget* owner = nullptr);
    ~DialogSNS() override;

    // Runs the dialog modally; 1 after OK, 0 after Cancel.
    int runModal();
    // Lets the upload controller's displaySNSSettings open this dialog.
    static void installAsSettingsDialog();

    // Actions of the controls.
    void setTab(int64_t service);
    void onBtnDefault(int slot);
    void onBtnLogin(int slot);
    void onBtnLogout(int slot);
    void editNickName(int slot);
    void dialogOK();
    void dialogCancel();

    void redisplayAccount(int64_t service);
    void changeLoginLogout(int slot);
    void editEnableCheck(int slot);
    void displayDefault();
    void setWindowPosition(const QPointF& origin);

    // True while a sign-in or sign-out runs: the other requests, default marks and OK wait.
    bool isBusy() const { return busy_; }
    // Failures are shown through this (a warning box over the dialog unless tests replace it).
    using Warn = std::function<void(const QString& message)>;
    void setWarnForTesting(Warn warn) { warn_ = std::move(warn); }

    SNSAccountData& workingCopy() { return account; }
    SNSAccountData& savedCopy() { return accountOriginal; }
    kit::MyCustomPanelWithTitle* panel() const { return panel_; }
    int64_t serviceShown() const { return SNSType; }

    QPointer<kit::MyCustomView> view_bg;
    QPointer<kit::MyTextView> text_SNSSettings;
    QPointer<kit::MyTextView> text_Title1;
    QPointer<kit::MyTextView> text_Title2;
    QPointer<kit::MyCheckBtn> btn_Facebook;
    QPointer<kit::MyCheckBtn> btn_Youtube;
    QPointer<kit::MyCheckBtn> btn_GooglePhoto;
    std::array<QPointer<kit::MyCheckBtn>, kSlots> btn_default;
    std::array<QPointer<kit::MyTextField>, kSlots> edit_Nickname;
    std::array<QPointer<kit::MyButton>, kSlots> btn_Login;
    std::array<QPointer<kit::MyButton>, kSlots> btn_Logout;
    QPointer<kit::MyButton> btn_OK;
    QPointer<kit::MyButton> btn_cancel;

private:
    class Request;
    void awakeFromNib();
    void changeLayout();
    void startRequest(bool signIn);
    void finishSignIn(uint64_t id, const NEBIQFBResult& result);
    void finishSignOut(uint64_t id, const NEBIQFBResult& result);
    void dropRequest();
    void applyBusy();
    void setNicknameColour(int slot, bool red);
    void setFieldEnabled(int slot, bool on);
    // One order of the kept slots per service, computed on the working copy and applied to both
    // copies, so every token stays with its own account.
    void compactBoth();
    void saveAndEnd(int code);

    const int64_t ProductType;
    const QRectF rectMain;
    int64_t SNSType = 1;
    int64_t SNSIndex = 0;
    SNSAccountData account;
    SNSAccountData accountOriginal;
    std::unique_ptr<kit::MyLayout> layout;
    QPointer<kit::MyCustomPanelWithTitle> panel_;
    QPointer<kit::TitleStripDrag> drag_;

    bool busy_ = false;
    uint64_t requestID_ = 0;
    std::shared_ptr<Request> request_;
    std::shared_ptr<NEBIQFB> fb;
    std::shared_ptr<NEBIQYT> yt;
    Warn warn_;
};

}  // namespace output
