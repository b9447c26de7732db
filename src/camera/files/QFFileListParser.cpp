/*
 * Reads a camera's XML file list into one dictionary for each usable File element, and saves what
 * it can from a document that breaks off. parse() loads the body with pugixml, walks the ALLFile
 * groups below LIST and passes the text of each field to a RecordBuilder, which picks keys by
 * product and checks the paths. A record with a refused path, or one not closed before the parse
 * error, is dropped and counted. Nothing is kept between calls. A result can hold both files and
 * an error, so callers have to look at both.
 */
#include "camera/files/QFFileListParser.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "camera/files/QFFileInfoKeys.h"

namespace {

// All text below a node, in document order, without recursion.
std::string textContent(const pugi::xml_node& node) {
    std::string out;
    pugi::xml_node current = node.first_child();
    // Goes down first, then sideways, then up: "x<b>y</b>z" gives "xyz". A node without children
    // yields an empty string, as the loop does not start.
    while (current && current != node) {
        if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata) {
            out += current.value();
        }
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        // Climbs until some ancestor has a next sibling. Testing for the start node first keeps
        // the walk from running on into that node's own siblings.
        while (current != node && !current.next_sibling()) {
            current = current.parent();
        }
        if (current != node) {
            current = current.next_sibling();
        }
    }
    return out;
}

std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern matches at each position, so the loop below would not end.
    if (from.empty()) {
        return text;
    }
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Steps over the inserted text so that it is not searched again; replacing "a" by "aa"
        // therefore ends.
        pos += to.size();
    }
    return text;
}

// The folder of a list URL's path: itself when it ends in "/", else without its last component.
std::string listFolder(const std::string& path) {
    if (path.empty()) {
        return "/";
    }
    if (path.ends_with("/")) {
        return path;
    }
    size_t slash = path.rfind('/');
    // "/a/list" gives "/a/", and a path without any slash gives the root.
    return slash == std::string::npos ? "/" : path.substr(0, slash + 1);
}

// Leaves exactly one slash at the joint: "/a//" and "//b" give "/a/b", and the root folder with
// "b" gives "/b". Empty text leaves a trailing slash, which isSafeCameraPath() refuses.
std::string joinPath(const std::string& folder, std::string_view text) {
    std::string left = folder;
    while (!left.empty() && left.back() == '/') {
        left.pop_back();
    }
    while (!text.empty() && text.front() == '/') {
        text.remove_prefix(1);
    }
    return left + "/" + std::string(text);
}

// Whether a File element of a broken document was closed before the parse error. Elements the
// parser went past (the element or an ancestor has a later sibling) were closed; of those on the
// document's last path, a File is closed when its own end tag "</File>" (blanks allowed before
// ">", so "</FileX>" does not count) lies between its start and the error. Only Files without
// File children get here, so such an end tag can only be theirs.
class CloseCheck {
public:
    // Keeps a view of the body and pointers to the document's nodes, so both must outlive this
    // object.
    CloseCheck(std::string_view body, const pugi::xml_document& document,
               const pugi::xml_parse_result& parsed)
        : body_(body), broken_(!parsed) {
        if (!broken_) {
            return;
        }
        // The parser's offset names the character where it stopped (at the end: the last one).
        errorOffset_ = parsed.offset < 0
                           ? 0
                           : std::min(body.size(), static_cast<size_t>(parsed.offset) + 1);
        // Elements that were still open at the error lie on the chain of last children. If Files A
        // and B stand in one group and the text breaks off inside B, the chain holds LIST,
        // ALLFile, B and B's last descendants, but not A.
        for (pugi::xml_node n = document.last_child(); n; n = n.last_child()) {
            lastPath_.insert(n.internal_object());
        }
    }

    bool closed(const pugi::xml_node& file) const {
        if (!broken_) {
            return true;
        }
        if (lastPath_.count(file.internal_object()) == 0) {
            return true;
        }
        const ptrdiff_t start = file.offset_debug();
        // With no known position before the error, closing cannot be shown, so the record is given
        // up.
        if (start < 0 || static_cast<size_t>(start) >= errorOffset_) {
            return false;
        }
        return hasEndTag(body_.substr(static_cast<size_t>(start), errorOffset_ - start));
    }

private:
    // Markup inside a comment, a CDATA section or a processing instruction is text: an end tag
    // there closes nothing, and one of them left open runs to the end.
    static bool hasEndTag(std::string_view text) {
        constexpr std::string_view kClose = "</File";
        constexpr std::pair<std::string_view, std::string_view> kTextSpans[] = {
            {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
        size_t at = 0;
        while ((at = text.find('<', at)) != std::string_view::npos) {
            const std::string_view rest = text.substr(at);
            bool skipped = false;
            for (const auto& [open, close] : kTextSpans) {
                if (rest.starts_with(open)) {
                    // The search starts behind the opening mark so that the two cannot overlap: in
                    // "<!-->" the "-->" does not close the comment.
                    const size_t end = text.find(close, at + open.size());
                    // The span swallows the rest of the text, so no end tag can follow.
                    if (end == std::string_view::npos) {
                        return false;
                    }
                    at = end + close.size();
                    skipped = true;
                    break;
                }
            }
            if (skipped) {
                continue;
            }
            if (rest.starts_with(kClose)) {
                size_t i = at + kClose.size();
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                                           text[i] == '\n')) {
                    ++i;
                }
                // An end tag cut off before its ">" does not count, even when the name is
                // complete.
                if (i < text.size() && text[i] == '>') {
                    return true;
                }
            }
            // Steps past this "<"; otherwise find() would return the same place again.
            ++at;
        }
        return false;
    }

    std::string_view body_;
    bool broken_;
    size_t errorOffset_ = 0;
    std::unordered_set<pugi::xml_node_struct*> lastPath_;  // the last node and its ancestors
};

// Looks at direct children only and compares the name with its case.
bool hasFileChild(const pugi::xml_node& node) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && std::string_view(c.name()) == "File") {
            return true;
        }
    }
    return false;
}

// Gathers the fields of one File. Once a path is refused, unsafe stays set whatever fields follow,
// and parse() drops the whole record rather than one field of it.
struct RecordBuilder {
    const QFURL& listURL;
    int64_t product;
    platform::Dictionary record;
    bool unsafe = false;

    void field(std::string_view name, const std::string& text) {
        if (product == 0) {
            fieldProduct0(name, text);
        } else {
            fieldProduct12(name, text);
        }
    }

    // Here the path is relative to the folder of the list, even when it starts with "/", and the
    // two side files come from it by extension. A list at "/a/list" with FPATH "/b.jpg" gives
    // "/a/b.jpg", "/a/b.THM" and "/a/b.SCN". The check is made on the joined path.
    void fieldProduct0(std::string_view name, const std::string& text) {
        if (name == "FPATH") {
            std::string cameraPath = joinPath(listFolder(listURL.path()), text);
            if (text.empty() || !QFFileListParser::isSafeCameraPath(cameraPath, true)) {
                unsafe = true;
                return;
            }
            record.set(QFFileInfoPathKey, cameraPath);
            record.set(QFFileInfoAcsPathKey, cameraPath);
            record.set(QFFileInfoURLKey,
                       QFFileListParser::fileURLForCameraPath(listURL, cameraPath).toString());
            record.set(QFFileInfoThmPathKey, QFURL::replacingPathExtension(cameraPath, "THM"));
            record.set(QFFileInfoScnPathKey, QFURL::replacingPathExtension(cameraPath, "SCN"));
        } else {
            common(name, text);
        }
    }

    // Serves any product other than 0. The shown path (NAME) and the path used for access (FPATH)
    // are separate fields here, and neither needs a leading slash.
    void fieldProduct12(std::string_view name, const std::string& text) {
        if (name == "NAME") {
            // Backslashes are turned before the check, which would refuse them: "A\B.JPG" becomes
            // "A/B.JPG". FPATH is not converted, so a backslash there drops the record.
            std::string display = replacingAll(text, "\\", "/");
            if (!QFFileListParser::isSafeCameraPath(display, false)) {
                unsafe = true;
                return;
            }
            record.set(QFFileInfoPathKey, display);
        } else if (name == "FPATH") {
            if (!QFFileListParser::isSafeCameraPath(text, false)) {
                unsafe = true;
                return;
            }
            record.set(QFFileInfoAcsPathKey, text);
            record.set(QFFileInfoURLKey,
                       QFFileListParser::fileURLForCameraPath(listURL, text).toString());
        } else if (name == "THMPATH" || name == "SCNPATH") {
            // An empty value is stored as it is and does not drop the record; any other value must
            // start with "/".
            if (!text.empty() && !QFFileListParser::isSafeCameraPath(text, true)) {
                unsafe = true;
                return;
            }
            record.set(name == "THMPATH" ? QFFileInfoThmPathKey : QFFileInfoScnPathKey, text);
        } else if (name == "VIEWMODE") {
            record.set(QFFileInfoViewModeKey, QFFileListParser::integerValue(text));
        } else if (name == "IMGTYPE") {
            record.set(QFFileInfoImgTypeKey, QFFileListParser::integerValue(text));
        } else if (name == "DURATION") {
            record.set(QFFileInfoDurationKey, QFFileListParser::integerValue(text));
        } else if (name == "WIDTH") {
            record.set(QFFileInfoWidthKey, QFFileListParser::integerValue(text));
        } else if (name == "HEIGHT") {
            record.set(QFFileInfoHeightKey, QFFileListParser::integerValue(text));
        } else {
            common(name, text);
        }
    }

    // Fields that both product forms share. A name not known here is ignored, so extra elements do
    // no harm to the record.
    void common(std::string_view name, const std::string& text) {
        if (name == "SIZE") {
            record.set(QFFileInfoSizeKey, QFFileListParser::integerValue(text));
        } else if (name == "TIMECODE") {
            record.set(QFFileInfoLastUpdateKey,
                       QFFileListParser::fatDateTime(QFFileListParser::integerValue(text)));
        } else if (name == "DCFINDEX") {
            record.set(QFFileInfoIndexKey, QFFileListParser::integerValue(text));
        }
    }
};

}  // namespace

// Reads a decimal number as far as it goes: blanks, one sign, then digits up to the first other
// character. " -12x" gives -12, text without digits gives 0, and a number out of range is held at
// the nearest limit.
int64_t QFFileListParser::integerValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    // A negative number may be larger by one, as the smallest int64_t is -2^63 and the largest is
    // 2^63 - 1.
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Tested before multiplying, so the sum cannot pass the limit. With 922337203685477580
        // read so far, a 7 still fits, since (limit - 7) / 10 is that same number; for an 8 the
        // quotient is one less, and the value is held at the limit.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        // A magnitude of 2^63 does not fit into int64_t before the sign is changed, so the minimum
        // is returned directly.
        return magnitude == limit ? std::numeric_limits<int64_t>::min()
                                  : -static_cast<int64_t>(magnitude);
    }
    return static_cast<int64_t>(magnitude);
}

// Unpacks the FAT date and time from the low 32 bits, the date in the upper half. 0x50CF63C5 holds
// year 40, month 6, day 15, hour 12, minute 30 and 5 double seconds: 2020-06-15 12:30:10. The time
// is read in this machine's time zone.
double QFFileListParser::fatDateTime(int64_t value) {
    const uint32_t t = static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xffffffffu);
    std::tm tm{};
    tm.tm_year = 1980 + static_cast<int>((t >> 25) & 127) - 1900;
    // struct tm counts months from 0. Fields out of range are carried over by mktime: the value 0
    // has month 0 and day 0 and becomes 1979-11-30.
    tm.tm_mon = static_cast<int>((t >> 21) & 15) - 1;
    tm.tm_mday = static_cast<int>((t >> 16) & 31);
    tm.tm_hour = static_cast<int>((t >> 11) & 31);
    tm.tm_min = static_cast<int>((t >> 5) & 63);
    tm.tm_sec = 2 * static_cast<int>(t & 31);
    // Lets the C library decide whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

QFURL QFFileListParser::fileURLForCameraPath(const QFURL& listURL, std::string_view path) {
    // The files share the list's origin and query, apart from the "custom=1&" part: "custom=1&x=2"
    // becomes "x=2". Joining to "/" gives the path its one leading slash when the camera sent none
    // or several.
    QFURL url =
        QFURL::withOrigin(listURL, joinPath("/", path),
                          replacingAll(listURL.query(), "custom=1&", ""), listURL.secretQuery());
    // The scheme's own port is not written out; any other (a test peer's) is kept.
    QFURL bare = url;
    // With the port cleared, effectivePort() gives the scheme's default to compare with. For http,
    // 80 is dropped and 8080 stays.
    bare.setPort(0);
    if (url.port() != 0 && bare.effectivePort() == url.port()) {
        url = bare;
    }
    return url;
}

// Refuses empty paths, a trailing "/", control bytes, backslashes and the segments "." and "..".
// Names that merely contain dots, such as "..a", pass, and so does a doubled slash.
bool QFFileListParser::isSafeCameraPath(std::string_view path, bool requireLeadingSlash) {
    if (path.empty() || (requireLeadingSlash && path.front() != '/') || path.back() == '/') {
        return false;
    }
    // Read as unsigned, because bytes of 0x80 and above in UTF-8 names could otherwise be negative
    // and count as control bytes.
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '\\') {
            return false;
        }
    }
    size_t start = 0;
    // Each round takes the text up to the next slash. The last segment sets start beyond the size,
    // which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

QFFileListParser::Result QFFileListParser::parse(std::string_view body, const QFURL& listURL,
                                                 int64_t product,
                                                 const std::function<bool()>& shouldAbort) {
    Result result;
    // Asked before each group, each element inside a group and each field, so a long list stops
    // soon. Records finished by then stay in the result; without a callback nothing aborts.
    auto abortNow = [&] {
        if (shouldAbort && shouldAbort()) {
            result.aborted = true;
        }
        return result.aborted;
    };

    pugi::xml_document document;
    pugi::xml_parse_result parsed =
        document.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_auto);
    // An error does not end the work: pugixml keeps the tree it built up to that point, and the
    // records in it are still read.
    if (!parsed) {
        result.error =
            std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset);
    }
    const CloseCheck closeCheck(body, document, parsed);
    pugi::xml_node root = document.document_element();
    if (!root || std::string_view(root.name()) != "LIST") {
        // The parser's own message is kept when there is one, since it tells more than the missing
        // root.
        if (result.error.empty()) {
            result.error = root ? "root element is not LIST" : "no root element";
        }
        return result;
    }

    for (pugi::xml_node group = root.first_child(); group; group = group.next_sibling()) {
        if (group.type() != pugi::node_element) {
            continue;
        }
        if (abortNow()) {
            return result;
        }
        if (std::string_view(group.name()) != "ALLFile") {
            continue;
        }
        // A File that holds File elements was never closed before the next one began: it is
        // dropped and the Files inside it are read as the records that follow it. Walked with a
        // stack of next siblings, so deep nesting costs no recursion.
        std::vector<pugi::xml_node> next{group.first_child()};
        while (!next.empty()) {
            // Copied, not referenced: the push_back() below may move the vector's storage.
            const pugi::xml_node file = next.back();
            if (!file) {
                next.pop_back();
                continue;
            }
            // The next sibling is stored before going down, so the walk resumes behind this
            // element once the inner level is done.
            next.back() = file.next_sibling();
            if (file.type() != pugi::node_element) {
                continue;
            }
            if (abortNow()) {
                return result;
            }
            if (std::string_view(file.name()) != "File") {
                continue;
            }
            // If File A holds a NAME and the Files B and C, A counts as dropped, its NAME is
            // passed over, and B and C become records.
            if (hasFileChild(file)) {
                ++result.droppedRecords;
                next.push_back(file.first_child());
                continue;
            }
            RecordBuilder builder{listURL, product, {}, false};
            // Gives the record this key even when the camera sends no such field; a later field
            // replaces the empty text.
            builder.record.set(QFFileInfoScnPathKey, "");
            for (pugi::xml_node field = file.first_child(); field; field = field.next_sibling()) {
                if (field.type() != pugi::node_element) {
                    continue;
                }
                if (abortNow()) {
                    return result;
                }
                builder.field(field.name(), textContent(field));
            }
            // A File cut off by the error may hold only part of its fields, or half a number, so
            // it is not passed on as a record.
            if (builder.unsafe || !closeCheck.closed(file)) {
                ++result.droppedRecords;
                continue;
            }
            result.files.push_back(std::move(builder.record));
        }
    }
    return result;
}
