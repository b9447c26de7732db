#pragma once
// Notification names that the shell and the pages post to each other, with their user-info keys.
// They live below every page so that no page includes the shell. "POS" carries a pointer
// position in Qt's global coordinates (QCursor::pos()), boxed as an array of two doubles; whoever
// moves the window by the difference of two positions reads them with posFromValue.
// Constants and pure helpers; usable from any thread.

#include <QCursor>
#include <QPointF>

#include <optional>
#include <string_view>

#include "kit/KitNotifications.h"
#include "platform/Value.h"

namespace kit {

// The tab bar: object the tab controller, {"TAB": index, -1 when no tab sent it}.
inline constexpr std::string_view MSG_MyChangedTAB = "MyChangedTAB";
// The connection-failed dialog asks for the Playback tab; no user info.
inline constexpr std::string_view MSG_MyTABPlayback = "MyTABPlayback";

// The title bar (object the title bar) and the tab bar (object the tab view's delegate).
inline constexpr std::string_view MSG_MouseDownTitleBar = "MSG_MouseDownTitleBar";  // {"POS"}
inline constexpr std::string_view MSG_MouseDragged = "MSG_MouseDragged";            // {"POS"}
inline constexpr std::string_view MSG_OpenMarge = "MSG_OpenMarge";
inline constexpr std::string_view MSG_OpenSNSSetting = "MSG_OpenSNSSetting";
inline constexpr std::string_view MSG_OpenAbout = "MSG_OpenAbout";
inline constexpr std::string_view MSG_WindowHide = "MSG_WindowHide";
// MSG_WindowFull (the full-screen button and a double click) is in KitNotifications.h.
inline constexpr std::string_view MSG_WindowClose = "MSG_WindowClose";

// A page's enlarge control: {"modePlayerFull": true to enlarge, false to return}.
inline constexpr std::string_view MSG_PlayerFull = "MSG_PlayerFull";
// The stitching page: object the page, {"ProjectFile": name}, without the key once released.
inline constexpr std::string_view MSG_ProjectFile = "MSG_ProjectFile";

// The shell's camera link: {"CameraName": the camera code} on connect, no user info on loss.
inline constexpr std::string_view MSG_MyWiFiConnected = "MyWiFiConnected";
inline constexpr std::string_view MSG_MyWiFiDisConnected = "MyWiFiDisConnected";

// User-info keys.
inline constexpr std::string_view kKeyTAB = "TAB";
inline constexpr std::string_view kKeyPOS = "POS";
inline constexpr std::string_view kKeyModePlayerFull = "modePlayerFull";
inline constexpr std::string_view kKeyProjectFile = "ProjectFile";
inline constexpr std::string_view kKeyCameraName = "CameraName";

// The "TAB" indices.
inline constexpr int kTabPlayback = 0;
inline constexpr int kTabWiFi = 1;
inline constexpr int kTabStitch = 2;
inline constexpr int kTabFourth = 3;
inline constexpr int kTabNone = -1;

inline platform::Value posValue(const QPointF& globalPos) {
    return platform::Value(platform::Value::Array{globalPos.x(), globalPos.y()});
}

// {"POS": the pointer's current global position}.
inline platform::Dictionary posInfo() {
    platform::Dictionary info;
    info.set(kKeyPOS, posValue(QCursor::pos()));
    return info;
}

// nullopt unless the value is a pair of numbers.
inline std::optional<QPointF> posFromValue(const platform::Value& value) {
    const platform::Value::Array* pair = value.array();
    if (pair == nullptr || pair->size() != 2 || !(*pair)[0].isNumber() || !(*pair)[1].isNumber()) {
        return std::nullopt;
    }
    return QPointF((*pair)[0].toDouble(), (*pair)[1].toDouble());
}

}  // namespace kit
