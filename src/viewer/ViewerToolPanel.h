#pragma once
// What the viewer's floating tool panels (cinematic edit, target tracking) share: a frameless
// tool window placed beside its owner window and moved by its title strip (row 1 of its layout
// table), its background from row 0, and every key swallowed while the panel or one of its
// controls has the focus. The panel is made with the dialog; its contents are placed when it is
// first shown. Main thread only.

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>

#include "kit/FloatingPanel.h"
#include "kit/MyCustomPanelWithTitle.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"

namespace viewer {

class ViewerToolPanel : public QObject {
    Q_OBJECT

public:
    // Hides the panel and lets it go once the event loop turns.
    ~ViewerToolPanel() override;

    kit::MyCustomPanelWithTitle* panel() const { return panel_; }
    bool isDragArmed() const { return drag_ != nullptr && drag_->isArmed(); }
    void setWindowPosition(const QPoint& origin);
    void windowActive();

    QPointer<kit::MyCustomView> view_bg;

protected:
    ViewerToolPanel(const kit::MyLayoutItem* table, int rows, const char* name, QWidget* owner);

    // The panel's size and background from row 0, beside `rectMain` (the owner window's frame in
    // Qt global coordinates) on the owner's screen.
    void placeBesideOwner(const QRect& rectMain);
    // The title strip moves the panel, and the controls made by now swallow keys as it does.
    void armTitleStripAndKeys();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<kit::MyLayout> layout;
    QPointer<kit::MyCustomPanelWithTitle> panel_;

private:
    QPointer<kit::TitleStripDrag> drag_;
};

}  // namespace viewer
