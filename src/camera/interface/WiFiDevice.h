#pragma once
// What the facade knows of the one camera: whether the flat interface is set up, the request
// code it posted last (by which it judges every answer), the link, product, control port and
// address, the camera key, the live-view handle and the recording flag.
// Thread rule: none of its own; WiFiInterface touches it only on its serial queue.

#include <cstdint>
#include <optional>
#include <string>

struct LiveViewContext;

class WiFiDevice {
public:
    WiFiDevice() { resetDevice(); }
    WiFiDevice(const WiFiDevice&) = delete;
    WiFiDevice& operator=(const WiFiDevice&) = delete;

    // Everything back to "no camera", except the recording flag.
    void resetDevice();

    // Standard Base64 of the text up to its NUL into out (4 characters per 3 bytes, rounded
    // up, plus a NUL). Answers 0.
    static int makeBase64Base(const char* input, char* out);

    bool isInit() const { return initFlag_; }
    void setInitFlag(bool v) { initFlag_ = v; }
    int64_t process() const { return process_; }
    void setProcess(int64_t v) { process_ = v; }
    bool isLink() const { return link_; }
    void setLink(bool v) { link_ = v; }
    int64_t product() const { return product_; }
    void setProduct(int64_t v) { product_ = v; }
    uint16_t port() const { return port_; }
    void setPort(uint16_t v) { port_ = v; }
    // The address as dotted text: the record's own 16-byte buffer, always NUL-terminated.
    const char* pIP() const { return ip_; }
    // Copies at most 15 bytes; the rest of the buffer is zeroed.
    void setIP(const char* text, size_t length);
    const std::optional<std::string>& dscKey() const { return dscKey_; }
    void setDscKey(std::optional<std::string> key) { dscKey_ = std::move(key); }
    LiveViewContext* lvc() const { return lvc_; }
    void setLvc(LiveViewContext* handle) { lvc_ = handle; }
    bool isRec() const { return recording_; }
    void setRecording(bool v) { recording_ = v; }

private:
    bool initFlag_ = false;
    int64_t process_ = -1;
    bool link_ = false;
    int64_t product_ = -1;
    uint16_t port_ = 0;
    char ip_[16] = {};
    std::optional<std::string> dscKey_;
    LiveViewContext* lvc_ = nullptr;
    bool recording_ = false;
};
