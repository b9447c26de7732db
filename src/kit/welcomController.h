#pragma once
// The start-up splash: the splash picture with the version line, shown while the application
// builds its windows and closed by the application delegate when every page has loaded.
// Main thread only.

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

#include "kit/MyCustomPanel.h"
#include "kit/MyCustomView.h"
#include "kit/MyLayout.h"

namespace kit {

extern const MyLayoutItem tableDataWelcome[1];

class welcomController : public QObject {
    Q_OBJECT

public:
    static constexpr int kTableRows = 1;
    static constexpr const char* kVersion = "1.8.0.0";

    explicit welcomController(QWidget* owner);
    ~welcomController() override;

    void showWindow();
    void windowDidLoad();
    // Shows the splash in front and serves the event loop for the hold time before returning.
    void setupDlg(std::chrono::milliseconds hold = std::chrono::milliseconds(1500));
    void close();

    MyCustomPanel* panel() const { return panel_; }

    std::unique_ptr<MyLayout> _layout;
    QPointer<MyCustomView> view_bg;
    QPointer<QLabel> text_version;

private:
    QPointer<MyCustomPanel> panel_;
    bool loaded_ = false;
};

}  // namespace kit
