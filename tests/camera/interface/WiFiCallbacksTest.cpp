// The protocol and live-view callbacks: one notification each, with the documented keys.

#include "camera/interface/WiFiCallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "camera/interface/WiFiNotifications.h"
#include "camera/liveview/LVC.h"
#include "platform/NotificationCenter.h"

using platform::Dictionary;
using platform::Value;

namespace {

// Catches the one notification a callback posts.
class Catch {
public:
    // The handler writes count and info without a lock, and the tests read them as soon as the
    // callback returns. Both rely on the notification being delivered on the posting thread before
    // the post returns.
    explicit Catch(const char* name)
        : token_(platform::NotificationCenter::defaultCenter().addObserver(
              name, nullptr, [this](const platform::Notification& n) {
                  ++count;
                  // Keeps the latest notification alone, so a test with two posts checks the first
                  // before it makes the second.
                  info = n.userInfo;
              })) {}
    int count = 0;
    Dictionary info;

private:
    // Declared last, so that count and info exist before the observer is registered and are still
    // there while the token is destroyed.
    platform::NotificationCenter::Token token_;
};

// Returns the keys in the dictionary's own order. The expected lists are not alphabetical (PORT
// comes before IP), so the comparison also pins the order in which a callback sets its keys.
std::vector<std::string> keys(const Dictionary& d) {
    std::vector<std::string> out;
    for (const auto& [k, v] : d) {
        out.push_back(k);
    }
    return out;
}

using Keys = std::vector<std::string>;

}  // namespace

TEST(WiFiCallbacks, DiscoveryWithAndWithoutACamera) {
    Catch c(MSG_WiFiClientFound);
    char address[16] = "127.0.0.1";
    // 15 characters and a NUL fill the field exactly. The address is shorter, yet its value must
    // be 16 bytes too: the whole field is passed on, padding included.
    char product[16] = "ZELMAR QX212 4K";
    zubwifi_clientfound_callback(5000, address, product, 7);
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(keys(c.info), (Keys{"PORT", "IP", "PRODUCT", "PARAM"}));
    EXPECT_EQ(c.info.get("PORT").toInt(), 5000);
    ASSERT_NE(c.info.get("IP").bytes(), nullptr);
    EXPECT_EQ(c.info.get("IP").bytes()->size(), 16u);
    EXPECT_EQ(std::memcmp(c.info.get("PRODUCT").bytes()->data(), product, 16), 0);
    EXPECT_EQ(c.info.get("PARAM").toInt(), 7);

    // A null pointer drops its key altogether; the dictionary holds no empty IP or PRODUCT value
    // in its place.
    zubwifi_clientfound_callback(0, nullptr, nullptr, 8);
    ASSERT_EQ(c.count, 2);
    EXPECT_EQ(keys(c.info), (Keys{"PORT", "PARAM"}));
}

TEST(WiFiCallbacks, RecordsAreCopiedWholeAndAbsentOnesLeftOut) {
    uint64_t params[PARAM_COUNT];
    for (int i = 0; i < PARAM_COUNT; ++i) {
        // Different numbers per slot, 100 to 111, so a shifted or shortened copy shows up in the
        // last element.
        params[i] = 100 + i;
    }
    {
        Catch c(MSG_WiFiGetParams);
        zubwifi_getcamparam_callback(0, params, 1);
        ASSERT_NE(c.info.get("VALUES").array(), nullptr);
        EXPECT_EQ(c.info.get("VALUES").size(), 12u);
        EXPECT_EQ(c.info.get("VALUES").at(11).toInt(), 111);
    }
    {
        Catch c(MSG_WiFiConnect);
        // Gets the same array as above but passes on its first number alone, as a plain integer
        // and not as a list.
        zubwifi_connect_commonresult_callback(0, params, 1);
        EXPECT_EQ(c.info.get("VALUES").type(), Value::Type::Integer) << "a single number";
        EXPECT_EQ(c.info.get("VALUES").toInt(), 100);
        zubwifi_connect_commonresult_callback(9, nullptr, 1);
        EXPECT_EQ(keys(c.info), (Keys{"ERROR", "PARAM"}));
    }
    {
        Catch c(MSG_WiFiGetStatus);
        _CameraStatus_t s;
        // Fills the padding bytes as well, so comparing the whole struct with memcmp has a defined
        // result.
        std::memset(&s, 0xA5, sizeof(s));
        zubwifi_getcamerastatus_callback(0, &s, 2);
        ASSERT_NE(c.info.get("STATUS").bytes(), nullptr);
        ASSERT_EQ(c.info.get("STATUS").bytes()->size(), sizeof(s));
        EXPECT_EQ(std::memcmp(c.info.get("STATUS").bytes()->data(), &s, sizeof(s)), 0);
        zubwifi_getcamerastatus_callback(1, nullptr, 2);
        EXPECT_EQ(keys(c.info), (Keys{"ERROR", "PARAM"}));
    }
    {
        Catch c(MSG_WiFiNotification);
        zubwifi_notifi_callback(0, 19, nullptr, 0);
        EXPECT_EQ(keys(c.info), (Keys{"ERROR", "NOTIFY", "PARAM"}));
        EXPECT_EQ(c.info.get("NOTIFY").toInt(), 19);
    }
    {
        Catch c(MSG_WiFiGetDSCVersion);
        zubwifi_getdscversion_callback(0, "1.02 build", 3);
        EXPECT_EQ(c.info.get("VERSION").toString(), "1.02 build");
    }
    {
        Catch c(MSG_WiFiCommonReply);
        zubwifi_commonresult_callback(10, 4);
        EXPECT_EQ(c.info.get("ERROR").toInt(), 10);
        EXPECT_EQ(c.info.get("PARAM").toInt(), 4);
    }
}

TEST(WiFiCallbacks, LiveViewBuffersCarryTheUserObject) {
    int owner = 0;
    const struct {
        const char* name;
        LVC_Callback callback;
    } kCases[] = {
        {MSG_WiFiLiveView, &lvc_callback},
        {MSG_WiFiLiveViewAudio, &lvc_callback_audio},
        {MSG_WiFiPlayBack, &playback_callback},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        // Listens to this row's name alone, so a callback that posts under another row's name
        // leaves info empty and fails the checks.
        Catch c(k.name);
        const uint8_t bytes[] = {1, 2, 3};
        k.callback(bytes, 3, &owner);
        EXPECT_EQ(*c.info.get("BUFF").bytes(), (Value::Bytes{1, 2, 3}));
        EXPECT_EQ(c.info.get("CBRPARAM").object<void>().get(), &owner) << "the object, no number";
        // Length 0 with a valid pointer still sets BUFF, as an empty value, unlike the null
        // pointers above, which leave their key out.
        k.callback(bytes, 0, &owner);
        ASSERT_NE(c.info.get("BUFF").bytes(), nullptr);
        EXPECT_TRUE(c.info.get("BUFF").bytes()->empty());
    }
}
