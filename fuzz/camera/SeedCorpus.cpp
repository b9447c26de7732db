// Writes the seed corpora of the camera fuzzers: the golden packets and discovery replies.
// Usage: camera_fuzz_seeds <packet-dir> <discovery-dir>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CameraSimulator.h"
#include "DiscoveryResponder.h"

using camerasim::CameraSimulator;

namespace {

void write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <packet-dir> <discovery-dir>\n", argv[0]);
        return 2;
    }
    const std::string packets = argv[1];
    const std::string replies = argv[2];
    std::vector<uint8_t> notify(8, 0);
    CameraSimulator::Put32(notify, 0, 4);
    const std::vector<std::vector<uint8_t>> golden = {
        CameraSimulator::Build(3002, camerasim::kSynNotify, 0,
                               {{0, notify}, {0, CameraSimulator::StatusElement({})}}),
        CameraSimulator::Build(1002, camerasim::kSynRequest, 0, {}),
        CameraSimulator::Build(1004, camerasim::kAckSuccess, 0, CameraSimulator::DefaultSettings()),
        CameraSimulator::Build(2002, camerasim::kSynHeartbeat, 0, {}),
        CameraSimulator::Build(3003, camerasim::kSynNotify, 0, {{0, notify}}),
    };
    int i = 0;
    for (const auto& g : golden) {
        std::vector<uint8_t> seed = {0};  // chunk selector: whole reads
        seed.insert(seed.end(), g.begin(), g.end());
        write(packets + "/golden" + std::to_string(i++), seed);
    }
    const std::vector<std::string> datagrams = {
        camerasim::DiscoveryResponder::Reply("QX-DUAL", "127.0.0.1", 9175),
        camerasim::DiscoveryResponder::Reply("QX", "127.0.0.1", 9175, "0"),
        "ZUBREPLY:a,1,,127.0.0.1",
    };
    i = 0;
    for (const auto& d : datagrams) {
        write(replies + "/reply" + std::to_string(i++), std::vector<uint8_t>(d.begin(), d.end()));
    }
    return 0;
}
