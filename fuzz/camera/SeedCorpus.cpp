// Writes the seed corpora of the camera fuzzers: the golden packets and discovery replies, and,
// when their folders are given, live-view streams of every dialect and camera file lists, from
// small well-formed ones to the large cut-off and hostile ones (hundreds of KB) the fuzzers must
// be able to grow from.
// Usage: camera_fuzz_seeds <packet-dir> <discovery-dir> [<multipart-dir> <filelist-dir>]

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CameraSimulator.h"
#include "DiscoveryResponder.h"
#include "liveviewserver/MultipartWriter.h"

using camerasim::CameraSimulator;

namespace {

// Creates or overwrites the file at path. The folder must already exist, because ofstream does not
// create directories.
void write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A seed is its fuzzer's selector byte and then the input.
void writeSeed(const std::string& path, uint8_t selector, const std::string& input) {
    std::vector<uint8_t> seed = {selector};
    seed.insert(seed.end(), input.begin(), input.end());
    write(path, seed);
}

// Live-view selector: product = byte % 3, audio = bit 2, piece size = byte >> 3 (0: whole).
void writeMultipartSeeds(const std::string& dir) {
    // Only the two-byte start and end markers are real JPEG; the 600 bytes between them are
    // filler, 604 bytes in all.
    const std::string jpeg = std::string("\xFF\xD8") + std::string(600, 'j') + "\xFF\xD9";
    for (int product = 0; product < 3; ++product) {
        liveviewserver::MultipartWriter w(product);
        w.response();
        for (int i = 0; i < 4; ++i) {
            w.part("image/jpeg", jpeg);
        }
        // The product number alone serves as the selector: for 0 to 2 the audio bit is clear and
        // byte >> 3 is 0, so the stream is read as video in whole pieces.
        writeSeed(dir + "/video" + std::to_string(product), static_cast<uint8_t>(product),
                  w.bytes());
        if (product != 0) {
            liveviewserver::MultipartWriter a(product);
            a.response().part("audio/g711-mlaw", std::string(320, '\x7f'));
            // Both values have bit 2 set for audio and still give the right product: 4 % 3 = 1 and
            // 5 % 3 = 2. Their upper bits are zero, so reads are whole.
            writeSeed(dir + "/audio" + std::to_string(product),
                      static_cast<uint8_t>(product == 1 ? 4 : 5), a.bytes());
        }
    }
    // Thousands of one-byte parts that each announce almost ten megabytes.
    liveviewserver::MultipartWriter claims(0);
    claims.response();
    for (int i = 0; i < 4500; ++i) {
        claims.partWithLength("image/jpeg", "X", "9999999");
    }
    writeSeed(dir + "/claims0", 0, claims.bytes());
    liveviewserver::MultipartWriter empty(0);
    // A part with a declared length of 0 is followed by a normal one, so the reader has to get
    // past the empty part to reach the picture.
    empty.response().partWithLength("image/jpeg", "", "0").part("image/jpeg", jpeg);
    writeSeed(dir + "/empty0", 0, empty.bytes());
    // Selector 1 means product 1, video, whole reads. The 2000 bytes after the error response
    // contain no part header.
    writeSeed(dir + "/garbage-after-404", 1,
              "HTTP/1.1 404 Not Found\r\n\r\n" + std::string(2000, '\x01'));
}

// File-list selector: product = byte % 3, abort after (byte >> 2) % 16 checks (0: never).
void writeFileListSeeds(const std::string& dir) {
    // Builds count numbered file records. With closed false the </File> end tag is left out, so
    // each record starts while the one before it is still open.
    auto records = [](int count, bool closed) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += "<File><NAME>DCIM\\100\\F" + std::to_string(i) +
                   ".JPG</NAME><FPATH>/DCIM/100/F" + std::to_string(i) +
                   ".JPG</FPATH><SIZE>1234</SIZE><TIMECODE>1380677834" + "</TIMECODE><DCFINDEX>" +
                   std::to_string(i) + "</DCFINDEX>" + (closed ? "</File>" : "");
        }
        return out;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LIST><ALLFile>";
    const std::string tail = "</ALLFile></LIST>";
    // The three selectors differ only in the product: 0x42 is 66 and 66 % 3 = 0, 0x40 is 64 and
    // gives 1, 0x41 is 65 and gives 2. Shifted right by 2 each gives 16, and 16 % 16 = 0, so none
    // of these seeds asks for an abort.
    const uint8_t product0 = 0x42;
    const uint8_t product1 = 0x40;
    const uint8_t product2 = 0x41;
    writeSeed(dir + "/small0", product0, head + records(3, true) + tail);
    writeSeed(dir + "/small1", product1,
              head + "<File><NAME>DCIM\\A.MP4</NAME><FPATH>/DCIM/A.MP4</FPATH><THMPATH>/T.THM" +
                  "</THMPATH><SCNPATH>/S.JPG</SCNPATH><VIEWMODE>2</VIEWMODE><IMGTYPE>1</IMGTYPE>" +
                  "<DURATION>1000</DURATION><WIDTH>3840</WIDTH><HEIGHT>1920</HEIGHT></File>" +
                  tail);
    writeSeed(dir + "/small2", product2, head + records(3, true) + tail);
    // The text stops inside the opening FPATH tag of the last record, after 3000 complete ones,
    // and the closing tail is left off.
    writeSeed(dir + "/cut-in-last", product2,
              head + records(3000, true) + "<File><NAME>DCIM\\X.JPG</NAME><FPA");
    writeSeed(dir + "/never-closed", product1, head + records(3000, false));
}

}  // namespace

int main(int argc, char** argv) {
    // The two optional folders come as a pair: two or four arguments are accepted, and any other
    // count prints the usage and returns 2.
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr,
                     "usage: %s <packet-dir> <discovery-dir> [<multipart-dir> <filelist-dir>]\n",
                     argv[0]);
        return 2;
    }
    if (argc == 5) {
        writeMultipartSeeds(argv[3]);
        writeFileListSeeds(argv[4]);
    }
    const std::string packets = argv[1];
    const std::string replies = argv[2];
    // An eight-byte element with the value 4 put at offset 0 and the other bytes left zero; two of
    // the packets below share it.
    std::vector<uint8_t> notify(8, 0);
    CameraSimulator::Put32(notify, 0, 4);
    // The position in this list becomes the number in the file name, golden0 to golden4, so
    // reordering the entries changes which packet a name stands for.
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
        // The packet fuzzer uses its first byte as the read size and starts the stream at the
        // second, so without this byte the packet would lose its first one.
        std::vector<uint8_t> seed = {0};  // chunk selector: whole reads
        seed.insert(seed.end(), g.begin(), g.end());
        write(packets + "/golden" + std::to_string(i++), seed);
    }
    const std::vector<std::string> datagrams = {
        camerasim::DiscoveryResponder::Reply("QX-DUAL", "127.0.0.1", 9175),
        camerasim::DiscoveryResponder::Reply("QX", "127.0.0.1", 9175, "0"),
        "ZUBREPLY:a,1,,127.0.0.1",
    };
    // Numbering restarts so that the replies are named from reply0.
    i = 0;
    for (const auto& d : datagrams) {
        // No selector byte goes in front here, because the discovery fuzzer passes its input to
        // the parser from the first byte.
        write(replies + "/reply" + std::to_string(i++), std::vector<uint8_t>(d.begin(), d.end()));
    }
    return 0;
}
