/*
 * Turns the bytes of a multipart HTTP response into single parts. readStream reads the status line
 * and response headers with GetHeaders(0), then alternates GetHeaders(1), which settles the
 * framing of the next part, with RecvContents, which reads its body. Product 0 checks the body
 * against the boundary and searches for the next one when they disagree; the others go by the
 * length alone. Lost ends the connection, while Failed does so at once except for product 2, which
 * may try again. beginConnection must run first on each new connection.
 */
#include "camera/liveview/MultipartReader.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace camera {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// Cuts the text to 120 characters and turns control and non-ASCII bytes into dots, so text from
// the network stays on one log line.
std::string printable(std::string_view text) {
    constexpr size_t kShown = 120;
    std::string out;
    for (char c : text.substr(0, kShown)) {
        out.push_back(c >= 0x20 && c < 0x7f ? c : '.');
    }
    if (text.size() > kShown) {
        out += "...";
    }
    return out;
}

// A decimal number of at most 18 digits, surrounding blanks allowed; -1 for anything else.
int64_t parseLength(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // Any 18 digits fit in int64_t, whose largest value has 19, so the loop below cannot overflow.
    if (text.empty() || text.size() > 18) {
        return -1;
    }
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Index of the first full delimiter in data, or size when none. partialStart gets the first
// index from which the rest of data could still begin a delimiter (size when none).
size_t findDelimiter(const uint8_t* data, size_t size, std::string_view delimiter,
                     size_t& partialStart) {
    partialStart = size;
    const void* hit = memmem(data, size, delimiter.data(), delimiter.size());
    if (hit != nullptr) {
        return static_cast<const uint8_t*>(hit) - data;
    }
    // Only a tail shorter than the delimiter can be an unfinished one: with 10 bytes of data and a
    // delimiter of 6 the scan starts at 5. The earliest match is taken, so no possible start is
    // lost.
    size_t from = size >= delimiter.size() ? size - delimiter.size() + 1 : 0;
    for (size_t i = from; i < size; ++i) {
        if (std::memcmp(data + i, delimiter.data(), size - i) == 0) {
            partialStart = i;
            break;
        }
    }
    return size;
}

void logHexDump(RepeatedLog& log, const uint8_t* data, size_t size) {
    constexpr size_t kShown = 32;
    std::string line;
    char hex[4];
    for (size_t i = 0; i < std::min(size, kShown); ++i) {
        std::snprintf(hex, sizeof hex, "%02x ", data[i]);
        line += hex;
    }
    log.line(line);
}

}  // namespace

MultipartReader::MultipartReader(int product, bool audio, SocketBuffer& buffer, RepeatedLog* log)
    : product_(product),
      audio_(audio),
      buffer_(buffer),
      log_(log != nullptr ? *log : RepeatedLog::passThrough()) {}

// Forgets what the last connection announced; a kept boundary or length would frame the new
// stream's parts wrongly.
void MultipartReader::beginConnection(bool dropFirstPart) {
    boundary_.clear();
    delimiter_.clear();
    contentLength_ = 0;
    hasContentLength_ = false;
    dropFirstPart_ = dropFirstPart;
    status_ = 0;
}

// Splits at the first run of delimiter characters and drops the whole run. The delimiters are a
// set, not a string to match: "boundary=abc" with " =" gives "boundary" and "abc". Without a
// delimiter the whole text is the key, and a leading one gives an empty key. Both results are
// views into text and live only as long as its bytes do.
std::pair<std::string_view, std::string_view> MultipartReader::GetKey(std::string_view text,
                                                                      std::string_view delimiters) {
    size_t end = text.find_first_of(delimiters);
    if (end == std::string_view::npos) {
        return {text, {}};
    }
    std::string_view key = text.substr(0, end);
    size_t rest = text.find_first_not_of(delimiters, end);
    return {key, rest == std::string_view::npos ? std::string_view{} : text.substr(rest)};
}

// A time-out counts as Failed only for product 2, whose loops then go on with the same connection;
// other receive failures give it up.
MultipartReader::Result MultipartReader::receiveFailure() const {
    if (product_ == 2 && buffer_.failure() == SocketBuffer::Failure::Timeout) {
        return Result::Failed;
    }
    return Result::Lost;
}

// Product 0 searches the whole parameter list, while the others look at the first parameter only,
// under a name that depends on the product. An absent or refused value leaves the current boundary
// as it was.
void MultipartReader::takeBoundary(std::string_view params) {
    std::string_view value;
    bool found = false;
    if (product_ == 0) {
        while (!params.empty() && !found) {
            // For "charset=x; boundary=abc" the first round takes "charset=x" and moves on, and
            // the second finds the name "boundary" with the value "abc".
            auto [param, rest] = GetKey(params, "; ");
            auto [name, paramValue] = GetKey(param, "=");
            if (equalsNoCase(name, "boundary")) {
                value = paramValue;
                found = true;
            }
            params = rest;
        }
    } else {
        auto [name, rest] = GetKey(params, " =");
        if (equalsNoCase(name, product_ == 1 ? "boundary" : "boundarydonotcross")) {
            value = GetKey(rest, " ").first;
            found = true;
        }
    }
    if (!found) {
        return;
    }
    if (value.empty() || value.size() > kMaxBoundaryBytes) {
        log_.format("Invalid boundary: <%s>.", printable(value).c_str());
        return;
    }
    boundary_ = std::string(value);
    // The leading LF ties a match to the start of a line, so the same text within a line of the
    // body does not count. For the boundary abc the delimiter has six bytes: LF, two dashes and
    // abc.
    delimiter_ = "\n--" + boundary_;
}

// Applies one header line and tells GetHeaders how to go on. Headers other than the two handled
// are passed over.
MultipartReader::LineAction MultipartReader::headerLine(std::string_view line) {
    auto [name, value] = GetKey(line, ": ");
    if (equalsNoCase(name, "Content-Length")) {
        int64_t length = parseLength(value);
        if (length < 0) {
            log_.format("Invalid Content-Length: <%s>.", printable(value).c_str());
            return LineAction::Fail;
        }
        if (length > kMaxPartBytes) {
            log_.format("Content-Length %lld is above the limit of %lld bytes.",
                        static_cast<long long>(length), static_cast<long long>(kMaxPartBytes));
            // GetHeaders turns Refuse into Lost, which ends the connection, whereas Fail still
            // lets product 2 try again.
            return LineAction::Refuse;
        }
        contentLength_ = length;
        hasContentLength_ = true;
        // Except for product 0, Content-Length ends the header block at once; whatever follows
        // that line is still unread when RecvContents starts.
        return product_ == 0 ? LineAction::Continue : LineAction::EndHeader;
    }
    if (equalsNoCase(name, "Content-Type")) {
        auto [type, params] = GetKey(value, "; ");
        if (startsWithNoCase(type, "multipart/")) {
            takeBoundary(params);
            return LineAction::Continue;
        }
        const bool wantsAudio = product_ != 0 && audio_;
        if (!equalsNoCase(type, wantsAudio ? "audio/g711-mlaw" : "image/jpeg")) {
            log_.format("Invalid Content-Type: <%s>.", printable(type).c_str());
            return LineAction::Fail;
        }
    }
    return LineAction::Continue;
}

MultipartReader::Result MultipartReader::GetHeaders(int part) {
    const bool skipEmpty = product_ != 0;
    if (part == 0) {
        std::optional<std::string> statusLine = buffer_.GetLine(true, skipEmpty);
        if (!statusLine) {
            return receiveFailure();
        }
        // Kept when the status line cannot be parsed, so that the test for 200 fails.
        status_ = 999;
        const std::string& s = *statusLine;
        // The code is taken from positions 9 to 11, as in "HTTP/1.1 200 OK", hence the minimum of
        // 12 characters.
        if (s.rfind("HTTP/1.", 0) == 0 && s.size() >= 12 &&
            std::all_of(s.begin() + 9, s.begin() + 12,
                        [](char c) { return c >= '0' && c <= '9'; })) {
            status_ = (s[9] - '0') * 100 + (s[10] - '0') * 10 + (s[11] - '0');
        }
        log_.format("Status(%d)", status_);
        if (status_ != 200) {
            log_.format("statsu error <%3d>", status_);
            return Result::Failed;
        }
        for (;;) {
            std::optional<std::string> line = buffer_.GetLine(true, skipEmpty);
            if (!line) {
                return receiveFailure();
            }
            if (line->empty()) {
                break;
            }
            switch (headerLine(*line)) {
                case LineAction::Continue:
                    break;
                case LineAction::EndHeader:
                    return Result::Ok;
                case LineAction::Fail:
                    return Result::Failed;
                case LineAction::Refuse:
                    return Result::Lost;
            }
        }
        // With neither a boundary nor a length there is nothing to frame a part with.
        return !boundary_.empty() || hasContentLength_ ? Result::Ok : Result::Failed;
    }

    if (product_ == 0) {
        // Without a boundary no part headers are read, and the length from the response headers
        // frames the body.
        if (boundary_.empty()) {
            return Result::Ok;
        }
        // The length belongs to this part alone; an earlier part's must not frame it.
        hasContentLength_ = false;
        contentLength_ = 0;
        std::optional<std::string> first = buffer_.GetLine(false, false);
        if (!first) {
            return receiveFailure();
        }
        // The line must be exactly two dashes and the boundary. A closing boundary, which carries
        // two more dashes, is a mismatch too and so ends the stream.
        if (first->size() != boundary_.size() + 2 || first->compare(0, 2, "--") != 0 ||
            first->compare(2, std::string::npos, boundary_) != 0) {
            log_.format("Boundary expected, got <%s>.", printable(*first).c_str());
            boundary_.clear();
            delimiter_.clear();
            return Result::Failed;
        }
        for (;;) {
            std::optional<std::string> line = buffer_.GetLine(false, false);
            if (!line) {
                return receiveFailure();
            }
            // The blank line ends the part's headers. The body reader needs a length, so a part
            // without one fails.
            if (line->empty()) {
                return hasContentLength_ ? Result::Ok : Result::Failed;
            }
            switch (headerLine(*line)) {
                case LineAction::Continue:
                // headerLine does not answer this for product 0, whose header block runs to its
                // blank line.
                case LineAction::EndHeader:
                    break;
                case LineAction::Fail:
                    return Result::Failed;
                case LineAction::Refuse:
                    return Result::Lost;
            }
        }
    }

    // This length came with the response headers. RecvContents_KT420 clears it, so later parts
    // must bring their own.
    if (hasContentLength_) {
        return Result::Ok;
    }
    for (;;) {
        std::optional<std::string> line = buffer_.GetLine(false, true);
        if (!line) {
            return receiveFailure();
        }
        if (line->empty()) {
            return hasContentLength_ ? Result::Ok : Result::Failed;
        }
        switch (headerLine(*line)) {
            case LineAction::Continue:
                break;
            case LineAction::EndHeader:
                return Result::Ok;
            case LineAction::Fail:
                return Result::Failed;
            case LineAction::Refuse:
                return Result::Lost;
        }
    }
}

MultipartReader::Result MultipartReader::RecvContents(const Deliver& deliver) {
    return product_ == 0 ? RecvContents_KT410(deliver) : RecvContents_KT420(deliver);
}

// Of the bytes after the Content-Length line, 14 are read without a destination and length minus
// 12 are kept, length plus 2 in all: a length of 1012 takes 1014 bytes and delivers 1000.
MultipartReader::Result MultipartReader::RecvContents_KT420(const Deliver& deliver) {
    const int64_t length = contentLength_;
    const bool had = hasContentLength_;
    // Cleared first, so a refused part cannot be framed again by the same length.
    contentLength_ = 0;
    hasContentLength_ = false;
    // At 12 nothing would be left to keep, and below that the cast to size_t would wrap to a huge
    // count.
    if (!had || length <= 12) {
        log_.format("Part of %lld bytes refused.", static_cast<long long>(length));
        return Result::Failed;
    }
    if (!buffer_.read(nullptr, 14)) {
        return receiveFailure();
    }
    part_.clear();
    if (!appendPart(static_cast<size_t>(length - 12))) {
        return receiveFailure();
    }
    deliverPart(deliver);
    return Result::Ok;
}

// Moves count bytes into part_, receiving only when the buffer is empty. On false, the bytes moved
// so far stay in part_ until it is next cleared.
bool MultipartReader::appendPart(size_t count) {
    while (count > 0) {
        if (buffer_.available() == 0 && !buffer_.receiveMore()) {
            return false;
        }
        const size_t n = std::min(count, buffer_.available());
        appendBuffered(n);
        count -= n;
    }
    return true;
}

void MultipartReader::appendBuffered(size_t count) {
    if (count > 0) {
        // Copied before consuming, because data() starts behind these bytes afterwards.
        part_.insert(part_.end(), buffer_.data(), buffer_.data() + count);
        buffer_.consume(count);
    }
}

void MultipartReader::deliverPart(const Deliver& deliver) {
    deliver(std::move(part_));
    part_.clear();  // a moved-from vector is valid but unspecified
}

// Accepts LF or CRLF and consumes nothing when other bytes come.
bool MultipartReader::readLineFeed() {
    for (;;) {
        const size_t avail = buffer_.available();
        const uint8_t* d = buffer_.data();
        if (avail >= 1 && d[0] == '\n') {
            buffer_.consume(1);
            return true;
        }
        if (avail >= 2 && d[0] == '\r' && d[1] == '\n') {
            buffer_.consume(2);
            return true;
        }
        // An empty buffer or a lone CR is still undecided, so only those cases wait for more
        // bytes.
        if (avail >= 2 || (avail == 1 && d[0] != '\r')) {
            return false;
        }
        if (!buffer_.receiveMore()) {
            return false;
        }
    }
}

// Finds the way back to the framing when a part does not end where its length said. Gives false
// when no boundary is known or the stream ends first.
bool MultipartReader::SearchNextBoundary() {
    if (delimiter_.empty()) {
        log_.line("Recv fail");
        return false;
    }
    size_t skipped = 0;
    for (;;) {
        size_t partial = 0;
        size_t at = findDelimiter(buffer_.data(), buffer_.available(), delimiter_, partial);
        if (at < buffer_.available()) {
            // Stop after the LF so the next line read is the boundary line.
            buffer_.consume(at + 1);
            skipped += at + 1;
            log_.format("SearchNextBoundary is success. skip %zu bytes", skipped);
            return true;
        }
        // Drops what cannot belong to a delimiter and keeps the tail that might, so a delimiter
        // split across two receives is still found. Without such a tail, partial equals the
        // available size and the buffer is emptied.
        buffer_.consume(partial);
        skipped += partial;
        if (!buffer_.receiveMore()) {
            log_.line("Recv fail");
            return false;
        }
    }
}

// Reads one body framed by length and, when known, boundary. Dropped and short parts also give Ok,
// without a delivery, as long as the next boundary line can be reached.
MultipartReader::Result MultipartReader::RecvContents_KT410(const Deliver& deliver) {
    const size_t length = static_cast<size_t>(std::max<int64_t>(contentLength_, 0));
    // Used up by this part even if reading it fails.
    const bool dropThis = dropFirstPart_;
    dropFirstPart_ = false;
    // The announced length is only a claim: the part grows with the bytes that really come.
    part_.clear();

    if (delimiter_.empty()) {
        if (!appendPart(length)) {
            return receiveFailure();
        }
        if (!dropThis && length > 0) {
            deliverPart(deliver);
        }
        if (!readLineFeed()) {
            log_.line("No linefeed..");
            // With no delimiter the search fails at once, so a missing line end gives Lost
            // although the part may already have been delivered.
            return SearchNextBoundary() ? Result::Ok : Result::Lost;
        }
        return Result::Ok;
    }

    bool incomplete = false;
    for (;;) {
        const uint8_t* d = buffer_.data();
        const size_t avail = buffer_.available();
        const size_t copied = part_.size();
        // No round appends more than need, so the part never outgrows length and this subtraction
        // cannot wrap.
        const size_t need = length - copied;
        size_t partial = 0;
        size_t at = findDelimiter(d, avail, delimiter_, partial);
        if (at < avail) {
            // The boundary comes before the announced end: with a length of 100, 60 bytes copied
            // and the delimiter at 30, the part stops at 90 and is not delivered. The buffer is
            // left at the delimiter's LF, which readLineFeed then takes.
            if (at < need) {
                log_.format("Part cut short at %zu of %zu bytes.", copied + at, length);
                buffer_.consume(at);
                incomplete = true;
                break;
            }
            appendBuffered(need);
            // A gap of 1 leaves room for the CR before the delimiter's LF and is not logged.
            // Larger gaps are, and the surplus bytes are left to readLineFeed and
            // SearchNextBoundary.
            if (at - need > 1) {
                log_.format("missing size = %zu, i = %zu", at - need, length + (at - need));
            }
            break;
        }
        // All bytes still needed lie before any possible delimiter start, so the body is complete
        // without waiting for the boundary.
        if (partial >= need) {
            appendBuffered(need);
            break;
        }
        // The tail that might begin a delimiter stays in the buffer; if later bytes prove it to be
        // body, a following round takes it.
        appendBuffered(partial);
        if (!buffer_.receiveMore()) {
            // The stream ended: what is held may still make up the body.
            if (part_.size() + buffer_.available() < length) {
                return receiveFailure();
            }
            log_.format("EOC:No boundary?? size=%zu, total=%zu", length,
                        part_.size() + buffer_.available());
            logHexDump(log_, buffer_.data(), buffer_.available());
            // The held tail now counts as body: with a length of 100, 97 bytes copied and 4 held,
            // three are appended and one stays behind.
            appendBuffered(length - part_.size());
            break;
        }
    }

    if (!incomplete && !dropThis && length > 0) {
        deliverPart(deliver);
    }
    if (!readLineFeed()) {
        log_.line("No linefeed..");
        return SearchNextBoundary() ? Result::Ok : Result::Lost;
    }
    return Result::Ok;
}

// Runs until a stop is asked for or the connection is given up. There is no result: the caller
// sees from the delivered parts whether the stream worked.
void MultipartReader::readStream(const StopRequested& stopRequested, const Deliver& deliver) {
    if (product_ == 2) {
        for (;;) {
            if (stopRequested()) {
                return;
            }
            // Product 2 gets further tries on the same connection after a time-out or a bad
            // response. A try that consumed nothing without timing out could repeat without end,
            // so it ends the reading.
            const uint64_t before = buffer_.consumedTotal();
            Result result = GetHeaders(0);
            if (result == Result::Ok) {
                break;
            }
            if (result == Result::Lost || (buffer_.consumedTotal() == before &&
                                           buffer_.failure() != SocketBuffer::Failure::Timeout)) {
                return;
            }
        }
    } else if (GetHeaders(0) != Result::Ok) {
        log_.line("Response header error, retry...");
        return;
    }

    int stalls = 0;  // failed rounds in a row that consumed nothing
    while (!stopRequested()) {
        const uint64_t before = buffer_.consumedTotal();
        Result result = GetHeaders(1);
        if (result == Result::Ok) {
            result = RecvContents(deliver);
            if (result != Result::Ok && product_ != 2) {
                log_.line("no more contents, retry...");
                return;
            }
        } else if (product_ != 2) {
            log_.line("Multipart header error, retry...");
            return;
        }
        if (result == Result::Lost) {
            return;
        }
        // Product 2 passes failures over, but never spins on a connection that gives nothing.
        if (result == Result::Failed && buffer_.consumedTotal() == before &&
            buffer_.failure() != SocketBuffer::Failure::Timeout) {
            // One such round is let pass and the second in a row ends the stream; a round that
            // succeeds, consumes bytes or times out sets the count back.
            if (++stalls >= 2) {
                return;
            }
        } else {
            stalls = 0;
        }
    }
}

}  // namespace camera
