/*
 * Plays the camera's end of the control protocol on a loopback TCP port, with replies that a test
 * can script. A reader thread accepts one connection at a time, cuts the byte stream into packets,
 * records them and decides on the answers; a writer thread sends what is queued once its time has
 * come. Replies, pushed notices and raw bytes meet in one queue, filled through Enqueue, whose
 * entries carry the number of the connection they were made for. One mutex guards the shared
 * state, a second keeps the socket open while a packet is being sent, and where both are held the
 * second is taken first. An eventfd gets the reader out of poll for a reset or for shutdown.
 */
#include "CameraSimulator.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace camerasim {
namespace {

constexpr uint8_t kEndMarker[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
// These bound what a header may claim before the reader waits for the rest. The largest packet
// accepted is 64 + 24 * 64 + 1048576 + 8 = 1050184 bytes.
constexpr uint32_t kMaxElements = 64;
constexpr uint32_t kMaxPayload = 1u << 20;

std::vector<uint8_t> notifyElement(uint32_t para, uint32_t msg) {
    std::vector<uint8_t> e(8, 0);
    CameraSimulator::Put32(e, 0, para);
    CameraSimulator::Put32(e, 4, msg);
    return e;
}

}  // namespace

// Writes little-endian whatever the host's byte order, so 0x01020304 becomes 04 03 02 01. A buffer
// that is too short grows, with zeros in the gap, which means a wrong offset lengthens an element
// instead of failing.
void CameraSimulator::Put32(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
    if (b.size() < offset + 4) {
        b.resize(offset + 4, 0);
    }
    for (int i = 0; i < 4; ++i) {
        b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void CameraSimulator::Put64(std::vector<uint8_t>& b, size_t offset, uint64_t v) {
    Put32(b, offset, static_cast<uint32_t>(v));
    Put32(b, offset + 4, static_cast<uint32_t>(v >> 32));
}

// Bytes past the end read as 0, so callers can look into short or empty elements without a length
// check, but cannot tell a missing word from a zero one. The casts come before the shifts because
// a byte of 128 or more shifted by 24 would not fit a signed int.
uint32_t CameraSimulator::Get32(const std::vector<uint8_t>& b, size_t offset) {
    if (b.size() < offset + 4) {
        return 0;
    }
    return static_cast<uint32_t>(b[offset]) | static_cast<uint32_t>(b[offset + 1]) << 8 |
           static_cast<uint32_t>(b[offset + 2]) << 16 | static_cast<uint32_t>(b[offset + 3]) << 24;
}

// Lays out a 64-byte header, a 24-byte descriptor per element (offset, length, type), the element
// data and the end marker. The payload length counts the element data alone. For elements of 8 and
// 224 bytes the descriptors start at 64 and 88, the data at 112 with offsets 0 and 8, the payload
// is 232, and the packet is 112 + 232 + 8 = 352 bytes long.
std::vector<uint8_t> CameraSimulator::Build(uint32_t command, uint32_t code, uint32_t argument,
                                            const std::vector<Element>& elements) {
    uint32_t payload = 0;
    for (const Element& e : elements) {
        payload += static_cast<uint32_t>(e.bytes.size());
    }
    std::vector<uint8_t> out(64 + 24 * elements.size(), 0);
    Put32(out, 0, 33);
    Put32(out, 4, payload);
    Put32(out, 8, command);
    Put32(out, 12, code);
    Put32(out, 16, argument);
    Put32(out, 20, 1);
    Put32(out, 28, static_cast<uint32_t>(elements.size()));
    uint32_t offset = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        Put32(out, 64 + 24 * i, offset);
        Put32(out, 64 + 24 * i + 4, static_cast<uint32_t>(elements[i].bytes.size()));
        Put32(out, 64 + 24 * i + 8, elements[i].type);
        offset += static_cast<uint32_t>(elements[i].bytes.size());
    }
    for (const Element& e : elements) {
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    out.insert(out.end(), kEndMarker, kEndMarker + 8);
    return out;
}

// The version text is cut to 15 bytes so that byte 15 stays zero and ends the string before the
// word at 16. A totalRec of -1 goes out as 0xFFFFFFFF.
std::vector<uint8_t> CameraSimulator::StatusElement(const Status& status) {
    std::vector<uint8_t> e(224, 0);
    std::memcpy(e.data(), status.version.data(), std::min<size_t>(status.version.size(), 15));
    Put32(e, 16, status.opMode);
    Put32(e, 24, status.battery);
    Put32(e, 36, status.remCap);
    Put32(e, 88, static_cast<uint32_t>(status.totalRec));
    return e;
}

std::vector<Element> CameraSimulator::DefaultSettings() {
    std::vector<Element> s;
    // A wide value takes two words. Movie size needs this: bit 47 lands as 0x8000 in the word at
    // offset 20, while the 32-bit branch would cut it to 0.
    auto add = [&s](uint32_t type, size_t size, size_t offset, uint64_t value, bool wide) {
        Element e{type, std::vector<uint8_t>(size, 0)};
        if (wide) {
            Put64(e.bytes, offset, value);
        } else {
            Put32(e.bytes, offset, static_cast<uint32_t>(value));
        }
        s.push_back(std::move(e));
    };
    add(1, 144, 0, 0xFFFFFFFEu, false);  // EV -2
    add(7, 88, 0, 5, false);             // time-lapse 5 s: code 2
    add(8, 32, 8, 16, false);            // white balance: code 3
    add(10, 32, 8, 512, false);          // still size: code 10
    add(11, 48, 16, 1ULL << 47, true);   // movie size: code 1
    add(25, 4, 0, 1, false);             // burst
    add(26, 48, 16, 4, true);            // loop recording: code 2
    add(27, 4, 0, 1, false);             // motion detection on
    add(28, 4, 0, 6, false);             // view mode: code 1
    return s;
}

// Throws if the loopback port cannot be opened. Binding to port 0 lets the system pick a free one,
// and getsockname reads back which it was, so several simulators can run side by side.
CameraSimulator::CameraSimulator() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 4) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        throw std::runtime_error("camera simulator: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(addr.sin_port);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    setStatus(Status{});
    settings_ = DefaultSettings();
    setKey("0123456789ABCDEFtail");
    setProfile("SIM-NET", "sim-secret", 300);
    setFirmware("1.05", 1ULL << 30);
    // The threads start last because they use the descriptors and the default answers set up
    // above.
    reader_ = std::thread([this] { ReaderLoop(); });
    writer_ = std::thread([this] { WriterLoop(); });
}

// The flag is set under the lock so the writer cannot miss the notification between checking it
// and going to sleep. The notification wakes the writer and the eventfd wakes the reader; the
// descriptors are closed after both joins, so neither thread can be left polling a number that has
// been reused.
CameraSimulator::~CameraSimulator() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    const uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    reader_.join();
    writer_.join();
    CloseCurrent(false);
    close(listenFd_);
    close(wakeFd_);
}

// This reply stays in force for the command until it is replaced; replies from queueReply go ahead
// of it and are used up one per request.
void CameraSimulator::setReply(uint32_t command, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[command] = std::move(reply);
}

void CameraSimulator::queueReply(uint32_t command, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_[command].push_back(std::move(reply));
}

// Handle copies the observer under the lock and calls it after unlocking, so a call already under
// way can still reach the old observer after this returns.
void CameraSimulator::setRequestObserver(RequestObserver observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
}

// While silent, incoming packets are still recorded and counted, so the wait functions keep
// working; just the answers are left out.
void CameraSimulator::setSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}

void CameraSimulator::setAskDeviceName(bool ask) {
    std::lock_guard<std::mutex> lock(mutex_);
    askDeviceName_ = ask;
}

// The writer reads these values when it starts a packet, so a change does not affect one being
// sent. A size of 0 sends without splitting, and the pause then has no effect.
void CameraSimulator::setChunkSize(size_t bytes, int pauseUs) {
    std::lock_guard<std::mutex> lock(mutex_);
    chunkSize_ = bytes;
    chunkPauseUs_ = pauseUs;
}

// Changes what later status requests are answered with but sends nothing. pushStatus does the
// reverse: it sends a status and leaves this stored one as it was.
void CameraSimulator::setStatus(const Status& status) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = StatusElement(status);
}

void CameraSimulator::setSettings(std::vector<Element> settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = std::move(settings);
}

void CameraSimulator::setKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    key_.assign(80, 0);
    std::memcpy(key_.data(), key.data(), std::min<size_t>(key.size(), 79));
}

// Both strings are cut one byte short of their fields, 31 of 32 for the name and 63 of 64 for the
// password, so a zero byte ends each of them.
void CameraSimulator::setProfile(const std::string& ssid, const std::string& password,
                                 int32_t powerSaveSec) {
    std::lock_guard<std::mutex> lock(mutex_);
    profile_.assign(228, 0);
    std::memcpy(profile_.data(), ssid.data(), std::min<size_t>(ssid.size(), 31));
    std::memcpy(profile_.data() + 32, password.data(), std::min<size_t>(password.size(), 63));
    Put32(profile_, 96, static_cast<uint32_t>(powerSaveSec));
    Put32(profile_, 160, 1);
}

void CameraSimulator::setFirmware(const std::string& version, uint64_t freeBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    firmware_.assign(24, 0);
    std::memcpy(firmware_.data(), version.data(), std::min<size_t>(version.size(), 15));
    Put64(firmware_, 16, freeBytes);
}

// Returns false when no connection is open. True means queued, not sent: the packet is dropped if
// the connection ends before it is due. A delayed packet does not hold up others, so a heartbeat
// due now overtakes a reply due in 500 ms.
bool CameraSimulator::Enqueue(std::vector<uint8_t> bytes, int delayMs, bool close) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (connectionFd_ < 0) {
            return false;
        }
        Write w;
        w.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
        // Rising numbers keep packets with the same due time in the order they were queued.
        w.order = ++writeOrder_;
        w.connection = connectionCount_;
        w.bytes = std::move(bytes);
        w.close = close;
        writes_.push_back(std::move(w));
    }
    changed_.notify_all();
    return true;
}

bool CameraSimulator::sendHeartbeat() {
    return Enqueue(Build(kGetMobileHeartbeat, kSynHeartbeat, 0, {}), 0);
}

bool CameraSimulator::askDeviceName() {
    return Enqueue(Build(kGetMobileDevName, kSynRequest, 0, {}), 0);
}

// Both elements have type 0, so the notify words must stay first and the status second for a
// receiver to tell them apart by position.
bool CameraSimulator::pushStatus(uint32_t para, const Status& status, int delayMs) {
    return Enqueue(Build(kNotifyStatus, kSynNotify, 0,
                         {{0, notifyElement(para, 0)}, {0, StatusElement(status)}}),
                   delayMs);
}

bool CameraSimulator::pushSystemMessage(uint32_t msg, int delayMs) {
    return Enqueue(Build(kNotifySystemMsg, kSynNotify, 0, {{0, notifyElement(0, msg)}}), delayMs);
}

// Build cannot be used here, since its offsets count from the start of the data and follow the
// order of the elements. With one 4-byte setting the payload is 12: the setting's descriptor says
// offset 0 and length 4, yet its bytes lie at 120, after the notify words at 112.
bool CameraSimulator::pushParamChange(uint32_t para, const std::vector<Element>& settings) {
    // Layout: the notify words first in the element data; the setting descriptors come first
    // and count their offsets from just after the notify words; the notify's descriptor last.
    std::vector<uint8_t> data = notifyElement(para, 0);
    std::vector<Element> descriptorsOnly;
    uint32_t payload = 8;
    for (const Element& e : settings) {
        payload += static_cast<uint32_t>(e.bytes.size());
    }
    const size_t count = settings.size() + 1;
    std::vector<uint8_t> out(64 + 24 * count, 0);
    Put32(out, 0, 33);
    Put32(out, 4, payload);
    Put32(out, 8, kNotifyParaChange);
    Put32(out, 12, kSynNotify);
    Put32(out, 20, 1);
    Put32(out, 28, static_cast<uint32_t>(count));
    uint32_t offset = 0;
    for (size_t i = 0; i < settings.size(); ++i) {
        Put32(out, 64 + 24 * i, offset);
        Put32(out, 64 + 24 * i + 4, static_cast<uint32_t>(settings[i].bytes.size()));
        Put32(out, 64 + 24 * i + 8, settings[i].type);
        offset += static_cast<uint32_t>(settings[i].bytes.size());
    }
    // The notify's offset and type keep the zeros the buffer was filled with, so the length is the
    // one word to write.
    Put32(out, 64 + 24 * settings.size() + 4, 8);
    out.insert(out.end(), data.begin(), data.end());
    for (const Element& e : settings) {
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    out.insert(out.end(), kEndMarker, kEndMarker + 8);
    return Enqueue(std::move(out), 0);
}

bool CameraSimulator::sendPacket(uint32_t command, uint32_t code, uint32_t argument,
                                 const std::vector<Element>& elements) {
    return Enqueue(Build(command, code, argument, elements), 0);
}

// Adds no header or end marker, which lets a test send partial or malformed packets.
bool CameraSimulator::sendRaw(std::vector<uint8_t> bytes) {
    return Enqueue(std::move(bytes), 0);
}

bool CameraSimulator::pushLeaving() {
    return pushSystemMessage(kSystemMsgLeaving);
}

// Arms a single reset, counted from the start of a connection without heartbeat answers; 0 or less
// disarms it. The test is for equality, so if more than n packets have already been counted, it
// waits for a later connection to reach n.
void CameraSimulator::resetOnPacket(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    resetAtPacket_ = n;
}

// The reader does the closing, as it may be polling the socket; this call waits up to two seconds
// for it to clear the flag. Do not call it from the request observer, which runs on the reader
// thread and would be waiting for itself.
void CameraSimulator::resetConnection() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (connectionFd_ < 0) {
        return;
    }
    resetRequested_ = true;
    const uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    changed_.wait_for(lock, std::chrono::seconds(2), [this] { return !resetRequested_; });
}

std::vector<Packet> CameraSimulator::packets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_;
}

// A code of 0 matches packets with whatever code.
std::vector<Packet> CameraSimulator::packets(uint32_t command, uint32_t code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Packet> out;
    for (const Packet& p : packets_) {
        if (p.command == command && (code == 0 || p.code == code)) {
            out.push_back(p);
        }
    }
    return out;
}

// Packets recorded before the call count too, so call clearPackets first to wait for new ones.
// Returns false if the count is not reached in time.
bool CameraSimulator::waitForPackets(uint32_t command, uint32_t code, size_t count,
                                     int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        for (const Packet& p : packets_) {
            if (p.command == command && (code == 0 || p.code == code)) {
                ++n;
            }
        }
        return n >= count;
    });
}

// Counts connections accepted since the start, including those already closed. To wait for a
// reconnect, ask for one more than connections() gave before.
bool CameraSimulator::waitForConnections(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return connectionCount_ >= count; });
}

int CameraSimulator::connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connectionCount_;
}

std::vector<std::string> CameraSimulator::errors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
}

// Leaves the errors, the connection count and the packet count used by resetOnPacket as they are.
void CameraSimulator::clearPackets() {
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.clear();
}

// Waits for a send in progress by taking connMutex_ first, so the writer cannot send to a
// descriptor that has been closed and reused. WriterLoop takes the two locks in the same order;
// swapping them in one place could deadlock. Does nothing if the connection is already closed.
void CameraSimulator::CloseCurrent(bool reset) {
    std::lock_guard<std::mutex> connLock(connMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (connectionFd_ < 0) {
        return;
    }
    if (reset) {
        // Lingering for zero seconds makes close abort the connection, so the peer sees a reset
        // instead of a normal end of stream.
        const linger hard{1, 0};
        setsockopt(connectionFd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(connectionFd_);
    connectionFd_ = -1;
    writes_.clear();
    // Cleared on a normal close as well, so a resetConnection waiting at that moment returns.
    resetRequested_ = false;
    changed_.notify_all();
}

void CameraSimulator::ReaderLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // The 200 ms limit makes the loop look at the stop flag again even without a wake-up.
        if (poll(fds, 2, 200) <= 0) {
            continue;
        }
        // Without a connection there is nothing to reset, so a request that arrived just after the
        // last one closed is marked as done to release its caller. A stop is noticed at the top of
        // the loop.
        if (fds[1].revents != 0) {
            uint64_t drained = 0;
            (void)!read(wakeFd_, &drained, sizeof drained);
            std::lock_guard<std::mutex> lock(mutex_);
            resetRequested_ = false;
            changed_.notify_all();
            continue;
        }
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const int on = 1;
        // Sends small pieces at once; otherwise TCP could merge the chunks that setChunkSize asks
        // for.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        {
            // Descriptor and number change together, because the writer compares the number to
            // decide whether a queued packet belongs to this connection.
            std::lock_guard<std::mutex> lock(mutex_);
            connectionFd_ = fd;
            ++connectionCount_;
            deviceNameAsked_ = false;
            connectionPackets_ = 0;
        }
        changed_.notify_all();
        if (!ServeConnection(fd)) {
            return;
        }
    }
}

// Returns true when the reader should accept the next connection and false when the simulator is
// stopping. The connection is closed on each way out.
bool CameraSimulator::ServeConnection(int fd) {
    // TCP keeps no packet boundaries, so the bytes collect here until a whole packet is present;
    // one read may also bring several.
    std::vector<uint8_t> pending;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, 200) < 0 && errno != EINTR) {
            CloseCurrent(false);
            return true;
        }
        if (fds[1].revents != 0) {
            uint64_t drained = 0;
            (void)!read(wakeFd_, &drained, sizeof drained);
            bool stop = false;
            bool reset = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop = stopping_;
                reset = resetRequested_;
            }
            if (stop) {
                CloseCurrent(false);
                return false;
            }
            if (reset) {
                CloseCurrent(true);
                return true;
            }
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        uint8_t chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            CloseCurrent(false);
            return true;
        }
        pending.insert(pending.end(), chunk, chunk + n);
        while (pending.size() >= 64) {
            Packet p;
            p.version = Get32(pending, 0);
            p.payloadLength = Get32(pending, 4);
            p.command = Get32(pending, 8);
            p.code = Get32(pending, 12);
            p.argument = Get32(pending, 16);
            p.word5 = Get32(pending, 20);
            p.word6 = Get32(pending, 24);
            p.elementCount = Get32(pending, 28);
            // Checked before the length is used. With a header like this the start of the next
            // packet is unknown, so the buffered bytes are dropped and the connection stays open.
            if (p.elementCount > kMaxElements || p.payloadLength > kMaxPayload) {
                std::lock_guard<std::mutex> lock(mutex_);
                errors_.push_back("oversized packet header");
                pending.clear();
                break;
            }
            const size_t total =
                64 + 24 * static_cast<size_t>(p.elementCount) + p.payloadLength + 8;
            // The header stays in the buffer and is parsed again after the next read. With one
            // element and a payload of 4, a packet needs 64 + 24 + 4 + 8 = 100 bytes.
            if (pending.size() < total) {
                break;
            }
            p.bytes.assign(pending.begin(), pending.begin() + static_cast<long>(total));
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(total));
            const size_t dataStart = 64 + 24 * static_cast<size_t>(p.elementCount);
            bool ok = std::memcmp(p.bytes.data() + total - 8, kEndMarker, 8) == 0;
            for (uint32_t i = 0; ok && i < p.elementCount; ++i) {
                Packet::Descriptor d{Get32(p.bytes, 64 + 24 * i), Get32(p.bytes, 68 + 24 * i),
                                     Get32(p.bytes, 72 + 24 * i)};
                // The sum is made in 64 bits: an offset of 0xFFFFFFFF with length 2 would wrap to
                // 1 in 32 bits and pass the check.
                if (static_cast<uint64_t>(d.offset) + d.length > p.payloadLength) {
                    ok = false;
                    break;
                }
                p.descriptors.push_back(d);
                p.elements.push_back(
                    {d.type,
                     std::vector<uint8_t>(p.bytes.begin() + dataStart + d.offset,
                                          p.bytes.begin() + dataStart + d.offset + d.length)});
            }
            if (!ok) {
                // The packet has already left the buffer, so parsing goes on with the one after
                // it. It is noted as an error but neither recorded in packets_ nor answered.
                std::lock_guard<std::mutex> lock(mutex_);
                errors_.push_back("malformed packet for command " + std::to_string(p.command));
                continue;
            }
            if (!Handle(std::move(p))) {
                CloseCurrent(true);
                return true;
            }
        }
    }
}

// Called by Handle with mutex_ held, so it must not take the lock itself. Commands not listed are
// answered without elements.
std::vector<Element> CameraSimulator::DefaultElements(uint32_t command) const {
    switch (command) {
        case kGetDscStatus:
            return {{0, status_}};
        case kGetDscParm:
            return settings_;
        case kGetDscKey:
            return {{0, key_}};
        case kGetPrivateProfile:
            return {{0, profile_}};
        case kGetUpdateFwInfor:
            return {{0, firmware_}};
        case kLiveStream: {
            std::vector<uint8_t> live(32, 0);
            Put32(live, 0, 1);
            return {{0, live}};
        }
        default:
            return {};
    }
}

// Records a packet and, if it is a request, queues the answer: first a queued reply, then the one
// from setReply, then the default. Returns false just for the reset armed by resetOnPacket, which
// tells the caller to abort the connection.
bool CameraSimulator::Handle(Packet packet) {
    Reply reply;
    bool askName = false;
    RequestObserver observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        packet.connection = connectionCount_;
        // Recorded before the decisions below, so a test can wait for requests that are answered
        // with silence or a reset.
        packets_.push_back(packet);
        changed_.notify_all();
        // Heartbeat answers come at the program's own pace: they are not counted.
        if (packet.command != kGetMobileHeartbeat) {
            ++connectionPackets_;
        }
        if (resetAtPacket_ > 0 && connectionPackets_ == resetAtPacket_) {
            resetAtPacket_ = 0;
            return false;
        }
        // The program's answers to heartbeats and notices arrive here too; they are recorded but
        // get no reply.
        if (packet.code != kSynRequest || silent_) {
            return true;
        }
        auto queued = queued_.find(packet.command);
        if (queued != queued_.end() && !queued->second.empty()) {
            reply = std::move(queued->second.front());
            queued->second.pop_front();
        } else if (auto set = replies_.find(packet.command); set != replies_.end()) {
            reply = set->second;
        } else if (packet.command == kSendAppStatus) {
            // Applies when nothing is scripted; a scripted reply to this command has to carry the
            // session code itself.
            reply.code = kAckSessionOk;
        }
        if (reply.silent) {
            return true;
        }
        const bool success = reply.code == kAckSuccess || reply.code == kAckSessionOk;
        // A refusal goes out without the default data, and a reply can also opt out through
        // defaultElements.
        if (reply.elements.empty() && reply.defaultElements && success) {
            reply.elements = DefaultElements(packet.command);
        }
        // Short elements read as 0 at offset 44 and so do not match. The name is then asked for at
        // most once per connection.
        const bool initStatus = packet.command == kSendAppStatus && !packet.elements.empty() &&
                                Get32(packet.elements[0].bytes, 0) == 2 &&
                                Get32(packet.elements[0].bytes, 44) == 1;
        if (initStatus && reply.code == kAckSessionOk && askDeviceName_ && !deviceNameAsked_) {
            deviceNameAsked_ = true;
            askName = true;
        }
        observer = observer_;
    }
    // Raw replies return here, so the observer is not told of them, nor of silent ones.
    if (!reply.raw.empty()) {
        Enqueue(std::move(reply.raw), reply.delayMs, reply.closeAfter);
        return true;
    }
    // When the name request follows, the closing is passed on to it; closing after this answer
    // would cut that request off.
    Enqueue(Build(packet.command, reply.code, reply.argument, reply.elements), reply.delayMs,
            reply.closeAfter && !askName);
    if (askName) {
        Enqueue(Build(kGetMobileDevName, kSynRequest, 0, {}), reply.delayMs, reply.closeAfter);
    }
    // Called without the lock so the observer may push notices, which take it. The answer is
    // already queued, so a notice pushed now with the same or a longer delay follows it.
    if (observer) {
        observer(packet, reply.code);
    }
    return true;
}

void CameraSimulator::WriterLoop() {
    for (;;) {
        Write next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                if (stopping_) {
                    return;
                }
                // The queue is in order of arrival, so the earliest due packet is searched for on
                // each pass, with the order number deciding ties.
                auto first = std::min_element(
                    writes_.begin(), writes_.end(), [](const Write& a, const Write& b) {
                        return a.due != b.due ? a.due < b.due : a.order < b.order;
                    });
                if (first == writes_.end()) {
                    changed_.wait(lock);
                    continue;
                }
                if (first->due > std::chrono::steady_clock::now()) {
                    // A copy: the wait reads the deadline again after unlocking, and an Enqueue
                    // meanwhile can move the queue's elements.
                    const auto due = first->due;
                    // A notification ends the wait early, and the search starts over in case a
                    // packet with an earlier time has been queued.
                    changed_.wait_until(lock, due);
                    continue;
                }
                next = std::move(*first);
                writes_.erase(first);
                break;
            }
        }
        // Taken after mutex_ is released, to keep the order used by CloseCurrent, and held until
        // the packet is sent.
        std::lock_guard<std::mutex> connLock(connMutex_);
        int fd = -1;
        size_t chunk = 0;
        int pauseUs = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The connection may have ended or been replaced since the packet was taken from the
            // queue; old bytes must not reach the new one.
            if (next.connection != connectionCount_ || connectionFd_ < 0) {
                continue;
            }
            fd = connectionFd_;
            chunk = chunkSize_;
            pauseUs = chunkPauseUs_;
        }
        size_t done = 0;
        while (done < next.bytes.size()) {
            // With a chunk size of 100, a 352-byte packet goes out as 100, 100, 100 and 52.
            const size_t want =
                chunk == 0 ? next.bytes.size() - done : std::min(chunk, next.bytes.size() - done);
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
            // SIGPIPE would end the whole process.
            const ssize_t n = send(fd, next.bytes.data() + done, want, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
            if (chunk != 0 && pauseUs > 0) {
                usleep(static_cast<useconds_t>(pauseUs));
            }
        }
        if (next.close) {
            // The reader sees the end of the stream and closes its side.
            shutdown(fd, SHUT_RDWR);
        }
    }
}

}  // namespace camerasim
