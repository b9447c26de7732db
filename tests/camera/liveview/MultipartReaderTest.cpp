/*
 * Feeds byte strings to the multipart reader through a memory source and a socket buffer, then
 * compares the delivered parts, the log lines and the number of bytes consumed. Whole streams go
 * through parse, which runs the same loop as the receiver thread. The other tests call GetHeaders,
 * RecvContents or GetKey directly to pin down one step. Good streams come from the server's own
 * writer and bad ones are written out by hand. The product number selects the dialect, and
 * products differ in how a header ends, whether a body has a prefix and what follows an error.
 */
#include "camera/liveview/MultipartReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/liveview/LiveViewFixtures.h"
#include "camera/liveview/MemorySource.h"
#include "camera/liveview/SocketBuffer.h"
#include "liveviewserver/MultipartWriter.h"
#include "platform/Log.h"

namespace camera {
namespace {

using liveviewserver::MultipartWriter;
using testing::makePayload;

// What one parse left behind. The log is a copy, because the next parse clears the fixture's own
// list.
struct Parsed {
    std::vector<std::string> parts;
    std::vector<std::string> log;
    uint64_t consumed = 0;
};

class MultipartReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is global and holds a pointer to this fixture, so TearDown has to take it out
        // before the fixture is destroyed.
        platform::Log::setSinkForTesting(
            [this](std::string_view line) { log_.emplace_back(line); });
    }
    void TearDown() override { platform::Log::setSinkForTesting({}); }

    // Runs the receiver thread's per-connection loop over the bytes.
    Parsed parse(int product, bool audio, const std::string& bytes, size_t chunk = 0,
                 std::vector<size_t> splits = {}) {
        // One test calls parse many times on the same fixture; without this, a log line from an
        // earlier case could satisfy a later one.
        log_.clear();
        MemorySource source(bytes, chunk);
        source.setSplits(std::move(splits));
        SocketBuffer buffer(source);
        MultipartReader reader(product, audio, buffer);
        // Product 0 alone gets true here, in step with makeStream, which leaves its first part out
        // of the expected ones.
        reader.beginConnection(product == 0);
        Parsed out;
        // The stop callback never asks for a stop, so readStream returns only when the input ends
        // or the reader gives the connection up. A reader that spun on bad input would hang here.
        reader.readStream(
            [] { return false; },
            [&](std::vector<uint8_t>&& part) { out.parts.emplace_back(part.begin(), part.end()); });
        out.log = log_;
        out.consumed = buffer.consumedTotal();
        return out;
    }

    // Looks for a piece of a line, so a table row needs only the words that matter to it.
    bool logged(const Parsed& p, std::string_view text) {
        for (const auto& line : p.log) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> log_;
};

// A well-formed stream together with the parts a reader should deliver from it.
struct Stream {
    std::string bytes;
    std::vector<std::string> expected;
    std::vector<size_t> delimiterOffsets;
};

Stream makeStream(int dialect, bool audio, int parts) {
    MultipartWriter w(dialect);
    w.response();
    Stream s;
    const char* type = audio ? "audio/g711-mlaw" : "image/jpeg";
    for (int i = 0; i < parts; ++i) {
        // Each part differs in size and content: four parts have 40, 77, 114 and 151 bytes, each
        // with its own seed. A part that is lost, repeated or out of order therefore shows in the
        // comparison.
        std::string payload = makePayload(40 + 37 * i, 100 * dialect + i);
        w.part(type, payload);
        // Product 0 never delivers the first part after a connect.
        if (dialect != 0 || i > 0) {
            s.expected.push_back(payload);
        }
    }
    s.bytes = w.bytes();
    s.delimiterOffsets = w.delimiterByteOffsets();
    return s;
}

TEST_F(MultipartReaderTest, EveryDialectDeliversPartsUnchangedAtEverySplit) {
    const struct {
        int product;
        bool audio;
    } kCases[] = {{0, false}, {1, false}, {1, true}, {2, false}, {2, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE("product " + std::to_string(c.product) + (c.audio ? " audio" : " video"));
        Stream s = makeStream(c.product, c.audio, 4);
        Parsed whole = parse(c.product, c.audio, s.bytes);
        EXPECT_EQ(whole.parts, s.expected);
        EXPECT_EQ(parse(c.product, c.audio, s.bytes, 1).parts, s.expected) << "1-byte pieces";
        // Cuts the input in two at each inner position, so every line end, delimiter, length and
        // prefix is at some point divided between two reads. Cuts at 0 or at the full size would
        // divide nothing.
        for (size_t at = 1; at < s.bytes.size(); ++at) {
            Parsed split = parse(c.product, c.audio, s.bytes, 0, {at});
            if (split.parts != s.expected) {
                ADD_FAILURE() << "split at byte " << at;
                // One failing position is enough; the ones after it would mostly repeat the same
                // message.
                break;
            }
        }
    }
}

// The declared length counts the 12-byte prefix but not the line end before it. So 1014 declared
// bytes give 1014 - 12 = 1002 bytes of picture, and 2 + 1014 = 1016 bytes leave the buffer.
TEST_F(MultipartReaderTest, PrefixedPartOf1014BytesGives1002AndConsumes1016) {
    for (int product : {1, 2}) {
        SCOPED_TRACE(product);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n";
        const std::string cl = "Content-Length: 1014\r\n";
        std::string body(1016, 'b');
        std::string prefix = "\r\n" + std::string(12, 'p');
        // The first 14 bytes are the line end and the prefix, which is why the expected picture
        // starts at offset 14. The line end also closes the header, and it is still unread when
        // GetHeaders returns.
        body.replace(0, 14, prefix);
        // The extra bytes stand for the next header. Reading even one of them would make the
        // consumed count larger than 1016.
        const std::string input = head + cl + body + "NEXT";
        MemorySource source(input);
        SocketBuffer buffer(source);
        MultipartReader reader(product, false, buffer);
        reader.beginConnection(false);
        ASSERT_EQ(reader.GetHeaders(0), MultipartReader::Result::Ok);
        // A pending length makes this call succeed without reading a further header, so the count
        // taken next really is the start of the body.
        ASSERT_EQ(reader.GetHeaders(1), MultipartReader::Result::Ok) << "length still pending";
        const uint64_t bodyStart = buffer.consumedTotal();
        std::vector<uint8_t> part;
        ASSERT_EQ(reader.RecvContents([&](std::vector<uint8_t>&& p) { part = std::move(p); }),
                  MultipartReader::Result::Ok);
        EXPECT_EQ(part.size(), 1002u);
        EXPECT_EQ(std::string(part.begin(), part.end()), body.substr(14, 1002));
        EXPECT_EQ(buffer.consumedTotal() - bodyStart, 1016u);
        // The length is used up with its part. If it stayed set, the next GetHeaders would take it
        // as pending and the following header would be read as a body.
        EXPECT_FALSE(reader.hasContentLength());
    }
}

// Product 0 accepts the parameter name in any case, keeps leading dashes in the value and stops at
// a semicolon. Product 1 allows spaces around the equals sign and ends the value at a space. The
// name boundarydonotcross counts for product 2 but not for product 1, and as a mere value it
// counts for neither.
TEST_F(MultipartReaderTest, BoundaryForms) {
    const struct {
        int product;
        const char* contentType;
        const char* boundary;
    } kCases[] = {
        {0, "multipart/x-mixed-replace; boundary=frame", "frame"},
        {0, "multipart/x-mixed-replace; charset=x; boundary=--frame", "--frame"},
        {0, "Multipart/X-Mixed-Replace; BOUNDARY=frame; q=1", "frame"},
        {0, "multipart/x-mixed-replace;boundary=frame", "frame"},
        {0, "multipart/x-mixed-replace; name=frame", ""},
        {0, "multipart/x-mixed-replace; boundary=", ""},
        {1, "multipart/x-mixed-replace; boundary=frame", "frame"},
        {1, "multipart/x-mixed-replace; boundary = frame more", "frame"},
        {1, "multipart/x-mixed-replace; boundarydonotcross=frame", ""},
        {2, "multipart/x-mixed-replace; boundarydonotcross=frame", "frame"},
        {2, "multipart/x-mixed-replace;boundary=boundarydonotcross", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.product) + " " + c.contentType);
        // Products 1 and 2 skip one empty line per read, so their header ends at two.
        std::string text = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + c.contentType +
                           "\r\n\r\n" + (c.product != 0 ? "\r\n" : "");
        MemorySource source(text);
        SocketBuffer buffer(source);
        MultipartReader reader(c.product, false, buffer);
        reader.beginConnection(false);
        auto result = reader.GetHeaders(0);
        EXPECT_EQ(reader.boundary(), c.boundary);
        // These headers carry no length, so the boundary is the only thing that can make them
        // usable: the result is Ok exactly when one was found.
        EXPECT_EQ(result == MultipartReader::Result::Ok, *c.boundary != '\0');
    }
}

// The delimiters are a set of characters, not a string to match. The key ends at the first of them
// and the whole run is skipped, so ":::  " counts as one separator. Later ones stay in the rest,
// as in "b=c". Without a delimiter the whole text is the key.
TEST_F(MultipartReaderTest, GetKeySkipsEveryDelimiterAfterTheKey) {
    const struct {
        const char* text;
        const char* delimiters;
        const char* key;
        const char* rest;
    } kCases[] = {
        {"Content-Length: 12", ": ", "Content-Length", "12"},
        {"Content-Length:::  12 x", ": ", "Content-Length", "12 x"},
        {"NoDelimiter", ": ", "NoDelimiter", ""},
        {"Trailing:  ", ": ", "Trailing", ""},
        {"", ": ", "", ""},
        {"a=b=c", "=", "a", "b=c"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto [key, rest] = MultipartReader::GetKey(c.text, c.delimiters);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(rest, c.rest);
    }
}

// A line that starts with a space belongs to the header line before it. Read separately, the
// boundary parameter would be lost and the header would have neither boundary nor length.
TEST_F(MultipartReaderTest, ResponseHeaderLinesMayContinue) {
    std::string text =
        "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;\r\n boundary=frame\r\n\r\n";
    MemorySource source(text);
    SocketBuffer buffer(source);
    MultipartReader reader(0, false, buffer);
    reader.beginConnection(true);
    EXPECT_EQ(reader.GetHeaders(0), MultipartReader::Result::Ok);
    EXPECT_EQ(reader.boundary(), "frame");
}

// Bad input of every kind: the reader logs, delivers only what is whole, and never spins.
TEST_F(MultipartReaderTest, BadInputTable) {
    const std::string ok0 =
        "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; "
        "boundary=zssframe\r\n\r\n";
    // Product 0 drops the first part after a connect, so this one is never expected. Rows that
    // test a later part put it in front; otherwise the part under test would be the one dropped.
    const std::string first0 =
        "--zssframe\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n"
        "\r\nAAAA\r\n";
    const std::string good0 =
        "--zssframe\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n"
        "\r\nGOOD\r\n";
    const std::string ok1 =
        "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace; "
        "boundary=zssframe\r\n\r\n";
    // The length is passed as text and apart from the bytes, so a row can declare a length that is
    // malformed or does not fit what follows.
    auto part1 = [](const std::string& length, const std::string& bytes) {
        return "--zssframe\r\nContent-Type: image/jpeg\r\nContent-Length: " + length + "\r\n\r\n" +
               bytes + "\r\n";
    };
    // Products 1 and 2 count this prefix in the length: "16" means 12 prefix bytes and 4 bytes of
    // content, and "12" leaves no content at all.
    const std::string prefix(12, 'p');
    // These two sizes lie on either side of what the buffer can hold: 70000 bytes without a line
    // end are refused, while the next line, 60010 bytes with its name and line end, still passes.
    const std::string noLineEnd(70000, 'x');
    const std::string longLine = "X-Long: " + std::string(60000, 'y') + "\r\n";

    const struct {
        const char* name;
        int product;
        bool audio;
        std::string input;
        std::vector<std::string> parts;
        // Null means that the log is not checked, not that it has to stay empty.
        const char* logLine;
    } kCases[] = {
        {"empty input", 0, false, "", {}, nullptr},
        {"status 404",
         0,
         false,
         "HTTP/1.1 404 Not Found\r\n\r\n" + first0 + good0,
         {},
         "Status(404)"},
        {"status 404, product 1", 1, false, "HTTP/1.1 404 Not Found\r\n\r\n", {}, "Status(404)"},
        {"not http", 0, false, "ICY 200 OK\r\n\r\n", {}, "Status(999)"},
        {"short status line", 0, false, "HTTP/1.1 2\r\n\r\n", {}, "Status(999)"},
        {"letters for status", 0, false, "HTTP/1.1 2x0 OK\r\n\r\n", {}, "Status(999)"},
        {"no boundary, no length",
         0,
         false,
         "HTTP/1.1 200 OK\r\nContent-Type: multipart/x\r\n\r\n",
         {},
         nullptr},
        {"wrong type",
         0,
         false,
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n",
         {},
         "Invalid Content-Type: <text/html>."},
        {"audio on product 0",
         0,
         true,
         ok0 + "--zssframe\r\nContent-Type: audio/g711-mlaw\r\nContent-Length: 4\r\n\r\nAAAA\r\n",
         {},
         "Invalid Content-Type: <audio/g711-mlaw>."},
        {"video part on the audio client",
         1,
         true,
         ok1 + part1("16", prefix + "VVVV"),
         {},
         "Invalid Content-Type: <image/jpeg>."},
        {"bad length text",
         0,
         false,
         ok0 + "--zssframe\r\nContent-Type: image/jpeg\r\nContent-Length: 4x\r\n\r\nAAAA\r\n",
         {},
         "Invalid Content-Length: <4x>."},
        {"negative length",
         1,
         false,
         ok1 + part1("-20", prefix + "VVVV"),
         {},
         "Invalid Content-Length: <-20>."},
        {"huge length text",
         1,
         false,
         ok1 + part1("999999999999999999999", prefix),
         {},
         "Invalid Content-Length"},
        {"length above the limit",
         1,
         false,
         ok1 + part1("10000001", prefix),
         {},
         "above the limit"},
        {"length above the limit, product 0",
         0,
         false,
         ok0 + first0 + "--zssframe\r\nContent-Length: 10000001\r\n\r\n",
         {},
         "above the limit"},
        {"length at the limit is read",
         1,
         false,
         ok1 + part1("10000000", prefix + "short"),
         {},
         nullptr},
        {"line without end fills the buffer", 0, false, ok0 + noLineEnd, {}, "Line too long"},
        {"long line that fits",
         0,
         false,
         ok0 + first0 + good0.substr(0, 12) + longLine + good0.substr(12),
         {"GOOD"},
         nullptr},
        {"wrong boundary line",
         0,
         false,
         ok0 + first0 + "--other\r\n" + good0,
         {},
         "Boundary expected, got <--other>."},
        {"part without length",
         0,
         false,
         ok0 + first0 + "--zssframe\r\nContent-Type: image/jpeg\r\n\r\nGOOD\r\n",
         {},
         nullptr},
        {"part cut short by the next boundary",
         0,
         false,
         ok0 + first0 + "--zssframe\r\nContent-Length: 10\r\n\r\nABC\r\n" + good0,
         {"GOOD"},
         "Part cut short"},
        {"junk after a body",
         0,
         false,
         ok0 + first0 + "--zssframe\r\nContent-Length: 4\r\n\r\nGOODjunk\r\n" + good0,
         {"GOOD", "GOOD"},
         "No linefeed.."},
        {"prefixed part too small",
         1,
         false,
         ok1 + part1("12", prefix),
         {},
         "Part of 12 bytes refused."},
        {"product 2 passes a small part over",
         2,
         false,
         ok1 + part1("12", prefix) + part1("16", prefix + "NEXT"),
         {"NEXT"},
         "Part of 12 bytes refused."},
        {"product 2 reads status lines until one is right",
         2,
         false,
         "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" + ok1 + part1("16", prefix + "AFTR"),
         {"AFTR"},
         "Status(404)"},
        {"product 2 body cut off", 2, false, ok1 + part1("1000", prefix + "short"), {}, nullptr},
        {"binary garbage",
         2,
         false,
         std::string("\0\xff\r\n\n\n\x01--", 9) + noLineEnd,
         {},
         nullptr},
        {"empty part between boundaries",
         0,
         false,
         ok0 + first0 + "--zssframe\r\nContent-Length: 0\r\n\r\n\r\n" + good0,
         {"GOOD"},
         nullptr},
        {"empty part without a boundary",
         0,
         false,
         "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n\r\n",
         {},
         nullptr},
        {"one-byte parts that claim almost ten megabytes",
         0,
         false,
         ok0 + first0 +
             [] {
                 std::string parts;
                 // Together these parts claim 200 x 9999999, almost two billion bytes, but bring
                 // one byte each. Every one has to be given up at the next boundary for the good
                 // part after them to arrive.
                 for (int i = 0; i < 200; ++i) {
                     parts += "--zssframe\r\nContent-Length: 9999999\r\n\r\nX\r\n";
                 }
                 return parts;
             }() +
             good0,
         {"GOOD"},
         "Part cut short at 2 of 9999999 bytes."},
        {"claimed length, then the stream ends",
         1,
         false,
         ok1 + part1("9999999", prefix + "a"),
         {},
         nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Parsed p = parse(c.product, c.audio, c.input);
        // The whole list is compared, so a part that was cut short but delivered anyway fails the
        // row just as a missing one does.
        EXPECT_EQ(p.parts, c.parts);
        if (c.logLine != nullptr) {
            EXPECT_TRUE(logged(p, c.logLine)) << "no log line with: " << c.logLine;
        }
        // Every case ends by itself (no spin) and never reads past the input.
        EXPECT_LE(p.consumed, c.input.size());
    }
}

// 2000000000 still fits a signed 32-bit integer, so it is the size limit that refuses it and not a
// failed conversion. BadInputTable places that limit: 10000000 is accepted and 10000001 is not.
TEST_F(MultipartReaderTest, OversizePartIsRefusedAtItsHeader) {
    std::string text =
        "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 2000000000\r\n";
    MemorySource source(text);
    SocketBuffer buffer(source);
    MultipartReader reader(1, false, buffer);
    reader.beginConnection(false);
    // Refused while the header is read, so no part buffer is ever made for it.
    EXPECT_EQ(reader.GetHeaders(0), MultipartReader::Result::Lost);
    // No length may stay pending after the refusal, or a later RecvContents would have a size to
    // work with.
    EXPECT_FALSE(reader.hasContentLength());
}

}  // namespace
}  // namespace camera
