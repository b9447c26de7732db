#pragma once
// The small modal output dialog: output file and size for a re-recording (type 0), a movie
// export (1), a snapshot still (2) or a stitched still (3), written into the player on OK. The
// save panel refuses the player's own sources and a folder without room; OK refuses a folder
// without room. The export dialog derives from it and adds the Normal / VR360 choice.
// Main thread only.

#include <QObject>
#include <QRectF>

#include <array>
#include <memory>
#include <string>

#include "kit/MyLayout.h"
#include "output/OutputDialogShell.h"
#include "output/OutputFileRows.h"

namespace media {
class MyAVPlayer;
}

namespace output {

extern const std::array<kit::MyLayoutItem, 9> tableDataStillOutput;
// The rows after the background that the still and the export tables share: the title strip,
// then the file rows.
extern const std::array<kit::MyLayoutItem, 6> tableDataOutputFileRows;

class SimpleOutputDialog : public QObject, public OutputFileRows {
    Q_OBJECT

public:
    static constexpr int kTableRows = 9;
    static constexpr double kMovieFolderRoom = 5000000;
    static constexpr double kStillFolderRoom = 1500000;
    static constexpr double kOutputRoom = 1500000;

    // rect: the caller's rectangle in global coordinates; type: 0 to 3.
    SimpleOutputDialog(media::MyAVPlayer* player, const QRectF& rect, int type,
                       QWidget* owner = nullptr);
    ~SimpleOutputDialog() override;

    int runModal() { return shell_->runModal(); }

    void dialogOk();
    void dialogCancel() { shell_->end(0); }
    void onBtnPath();
    std::string createOutputURL() const;
    void resetOutputSize();

    kit::MyCustomPanelWithTitle* panel() const { return shell_->panel(); }
    OutputDialogShell& shell() const { return *shell_; }
    const std::string& outputURL() const { return _outputURL; }
    int offset() const { return _iOffset; }
    int type() const { return _type; }

protected:
    // Rows of the dialog's own table that differ between the two dialogs.
    struct Rows {
        int ok;
        int close;
    };
    SimpleOutputDialog(media::MyAVPlayer* player, const QRectF& rect, int type, QWidget* owner,
                       const kit::MyLayoutItem* table, int rows, const char* name);
    // Builds everything; the export dialog adds its controls in addChoice.
    void awakeFromNib();
    virtual bool checkAspect(int width, int height) const;
    virtual void addChoice() {}
    virtual Rows rows() const { return {7, 8}; }
    virtual void preselect(int storedSize);
    bool isStill() const { return _type == 2 || _type == 3; }
    // The size label and OK after the list was built.
    void showSizeState();

    media::MyAVPlayer* const _player;
    const QRectF _rectMain;
    const int _type;
    std::string _outputURL;
    int _iOffset = 0;
    std::unique_ptr<kit::MyLayout> layout;
    std::unique_ptr<OutputDialogShell> shell_;

private:
    void updateParameter();
};

}  // namespace output
