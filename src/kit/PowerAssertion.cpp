/*
 * Asks the desktop over D-Bus to hold off the screen saver and later takes that request back.
 * setStandByDisable stores the number the service answers with in assertionID, and
 * setStandByEnable sends the same number back to name the request to end. Both block the calling
 * thread while they wait for the reply.
 */
#include "kit/PowerAssertion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QString>

#include "platform/Log.h"

namespace kit {

std::atomic<uint32_t> assertionID{0};

namespace {

constexpr int kTimeoutMs = 1500;
const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";
const char* const kAssertionName = "Disable standby for Vizeza Ziva";
const char* const kApplication = "ZELMAR Sphere Studio";

}  // namespace

bool setStandByDisable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        platform::Log::line("setStandByDisable: no session bus; display sleep stays allowed");
        assertionID = UINT32_MAX;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
    call << QString(kApplication) << QString(kAssertionName);
    // The reply is valid only when the call succeeded and carries an unsigned 32-bit number, so an
    // error, a time-out or another reply type takes the branch below.
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kTimeoutMs);
    if (!reply.isValid()) {
        platform::Log::format("setStandByDisable: inhibit failed: %s",
                              reply.error().message().toUtf8().constData());
        assertionID = UINT32_MAX;
        return false;
    }
    assertionID = reply.value();
    return true;
}

bool setStandByEnable() {
    // Read once, so the test for zero and the call below use the same number even if another
    // thread stores a new one in between.
    const uint32_t id = assertionID;
    if (id == 0) {
        return true;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        platform::Log::line("setStandByEnable: no session bus");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "UnInhibit");
    call << static_cast<uint>(id);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        platform::Log::format("setStandByEnable: release failed: %s",
                              reply.errorMessage().toUtf8().constData());
        return false;
    }
    return true;
}

}  // namespace kit
