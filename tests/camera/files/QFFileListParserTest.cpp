/*
 * Feeds hand-written XML lists to the parser and checks the records, the error text, the drop
 * count and the abort flag that come back. The third argument selects the kind of camera: 0 builds
 * the stored paths from FPATH alone, while 1 takes NAME as the path and FPATH as the access path.
 * The list URL supplies host, port and query for the file URLs. Damage inside the group sets the
 * error but keeps the properly closed records, whereas an unacceptable path drops its record
 * without an error.
 */
#include "camera/files/QFFileListParser.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "camera/files/QFFileInfoKeys.h"

namespace {

QFURL url(const char* text) {
    auto parsed = QFURL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(QFURL::fileURL("/"));
}

// Builds a complete document with one group. Cases about a cut or a wrong root spell out their own
// tags, because the closing tags added here would hide the cut.
std::string list(const std::string& files) {
    return "<?xml version=\"1.0\"?>\n<LIST><ALLFile>" + files + "</ALLFile></LIST>";
}

const QFURL kSingleList = url("http://127.0.0.1/?custom=1&usr=knx&pwd=12345678&S2V5");
const QFURL kFourKList = url("http://127.0.0.1:80/?custom=1");
const QFURL kDualList = url("http://127.0.0.1:8123/?cmd=filelist");

}  // namespace

// FPATH is joined to the folder of the list URL, here the root, so it gains a leading slash. NAME,
// WIDTH and THMPATH are in the record to show that kind 0 ignores them.
TEST(QFFileListParser, SingleLensRecordFollowsTheListPath) {
    auto result = QFFileListParser::parse(
        list("<File><NAME>ignored</NAME><FPATH>DCIM/100_0001/P1000001.JPG</FPATH>"
             "<SIZE>12ab</SIZE><TIMECODE>1380677834</TIMECODE><DCFINDEX>3</DCFINDEX>"
             "<WIDTH>10</WIDTH><THMPATH>/x</THMPATH></File>"),
        kSingleList, 0);
    EXPECT_EQ(result.error, "");
    ASSERT_EQ(result.files.size(), 1u);
    const auto& f = result.files[0];
    EXPECT_EQ(f.get(QFFileInfoPathKey).toString(), "/DCIM/100_0001/P1000001.JPG");
    EXPECT_EQ(f.get(QFFileInfoAcsPathKey).toString(), "/DCIM/100_0001/P1000001.JPG");
    EXPECT_EQ(f.get(QFFileInfoThmPathKey).toString(), "/DCIM/100_0001/P1000001.THM");
    EXPECT_EQ(f.get(QFFileInfoScnPathKey).toString(), "/DCIM/100_0001/P1000001.SCN");
    // No credentials in what is stored: the list's query less "custom=1&" leaves nothing else.
    EXPECT_EQ(f.get(QFFileInfoURLKey).toString(), "http://127.0.0.1/DCIM/100_0001/P1000001.JPG");
    EXPECT_EQ(f.get(QFFileInfoSizeKey).toInt(), 12);
    EXPECT_EQ(f.get(QFFileInfoIndexKey).toInt(), 3);
    EXPECT_FALSE(f.contains(QFFileInfoWidthKey));
    // Fixes the number of entries, so an ignored field that came to be stored under a further key
    // would show up as a ninth.
    EXPECT_EQ(f.size(), 8u);
}

// One URL has two texts: toString leaves the credentials out and requestString adds them. Code
// that stores or logs a URL has to use the first, and code that fetches needs the second.
TEST(QFFileListParser, SingleLensFileURLSendsTheListCredentials) {
    QFURL file = QFFileListParser::fileURLForCameraPath(kSingleList, "/DCIM/100/P1.JPG");
    EXPECT_EQ(file.toString(), "http://127.0.0.1/DCIM/100/P1.JPG");
    EXPECT_EQ(file.requestString(), "http://127.0.0.1/DCIM/100/P1.JPG?usr=knx&pwd=12345678&S2V5");
}

TEST(QFFileListParser, SingleLensPathOfAFileListURLUsesItsFolder) {
    auto result = QFFileListParser::parse(list("<File><FPATH>P1.JPG</FPATH></File>"),
                                          url("http://127.0.0.1/SD/list.xml?custom=1&"), 0);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].get(QFFileInfoPathKey).toString(), "/SD/P1.JPG");
}

TEST(QFFileListParser, FourKRecordTakesEveryField) {
    auto result = QFFileListParser::parse(
        list("<File><NAME>DCIM\\100\\M1.MP4</NAME><FPATH>/DCIM/100/M1.MP4</FPATH>"
             "<THMPATH>/DCIM/100/M1.THM</THMPATH><SIZE> 4096</SIZE><TIMECODE>0</TIMECODE>"
             "<DCFINDEX>-2</DCFINDEX><VIEWMODE>1</VIEWMODE><IMGTYPE>3</IMGTYPE>"
             "<DURATION>12345</DURATION><WIDTH>3840</WIDTH><HEIGHT>1920</HEIGHT>"
             "<UNKNOWN>x</UNKNOWN></File>"
             "<File><NAME>A.JPG</NAME><FPATH>/A.JPG</FPATH></File>"),
        kFourKList, 1);
    ASSERT_EQ(result.files.size(), 2u);
    const auto& f = result.files[0];
    // Backslashes in NAME become slashes and no leading slash is added. FPATH gets no such
    // conversion: a backslash there drops the record, as BadInputTable shows.
    EXPECT_EQ(f.get(QFFileInfoPathKey).toString(), "DCIM/100/M1.MP4");
    EXPECT_EQ(f.get(QFFileInfoAcsPathKey).toString(), "/DCIM/100/M1.MP4");
    // The query is kept whole, unlike kind 0, and port 80 disappears because it is the http
    // default.
    EXPECT_EQ(f.get(QFFileInfoURLKey).toString(), "http://127.0.0.1/DCIM/100/M1.MP4?custom=1");
    EXPECT_EQ(f.get(QFFileInfoThmPathKey).toString(), "/DCIM/100/M1.THM");
    EXPECT_EQ(f.get(QFFileInfoScnPathKey).toString(), "");
    EXPECT_EQ(f.get(QFFileInfoSizeKey).toInt(), 4096);
    EXPECT_EQ(f.get(QFFileInfoIndexKey).toInt(), -2);
    EXPECT_EQ(f.get(QFFileInfoViewModeKey).toInt(), 1);
    EXPECT_EQ(f.get(QFFileInfoImgTypeKey).toInt(), 3);
    EXPECT_EQ(f.get(QFFileInfoDurationKey).toInt(), 12345);
    EXPECT_EQ(f.get(QFFileInfoWidthKey).toInt(), 3840);
    EXPECT_EQ(f.get(QFFileInfoHeightKey).toInt(), 1920);
    // Without SCNPATH: "" and no pixel size.
    const auto& g = result.files[1];
    EXPECT_EQ(g.get(QFFileInfoScnPathKey).toString(), "");
    // The keys are absent instead of holding 0, so a reader has to test for them.
    EXPECT_FALSE(g.contains(QFFileInfoWidthKey));
    EXPECT_FALSE(g.contains(QFFileInfoHeightKey));
}

// A relative FPATH is stored as it came, and the slash after the host appears only in the URL.
// Port 8123 must survive, or the file would be requested from port 80.
TEST(QFFileListParser, DualLensKeepsTheListPort) {
    auto result = QFFileListParser::parse(
        list("<File><NAME>P2.JPG</NAME><FPATH>DCIM/P2.JPG</FPATH><DCFINDEX>7</DCFINDEX></File>"),
        kDualList, 2);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].get(QFFileInfoAcsPathKey).toString(), "DCIM/P2.JPG");
    EXPECT_EQ(result.files[0].get(QFFileInfoURLKey).toString(),
              "http://127.0.0.1:8123/DCIM/P2.JPG?cmd=filelist");
}

TEST(QFFileListParser, IntegersAndFatTimes) {
    // Leading blanks and a sign are accepted, reading stops at the first non-digit, text that has
    // no number at its start gives 0, and values beyond 64 bits stick at the nearest limit instead
    // of wrapping.
    const struct {
        const char* text;
        int64_t value;
    } kIntegers[] = {
        {"12ab", 12},
        {"", 0},
        {"  -5", -5},
        {"+7x", 7},
        {"\n\t42", 42},
        {"ab12", 0},
        {"-", 0},
        {"1 2", 1},
        {"00017", 17},
        {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
    };
    for (const auto& c : kIntegers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QFFileListParser::integerValue(c.text), c.value);
    }
    // The high 16 bits hold the date and the low 16 the time. 1380677834 splits into 21067 and
    // 30922. 21067 is 41 * 512 + 2 * 32 + 11, so the year is 1980 + 41 = 2021, month 2, day 11.
    // 30922 is 15 * 2048 + 6 * 32 + 10, so the time is 15:06 and 10 * 2 = 20 seconds.
    const time_t t = static_cast<time_t>(QFFileListParser::fatDateTime(1380677834));
    std::tm tm{};
    // The fields are wall-clock time without a zone, so they are read back in the local zone;
    // gmtime_r would shift the hour wherever that is not UTC.
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2021);
    EXPECT_EQ(tm.tm_mon + 1, 2);
    EXPECT_EQ(tm.tm_mday, 11);
    EXPECT_EQ(tm.tm_hour, 15);
    EXPECT_EQ(tm.tm_min, 6);
    EXPECT_EQ(tm.tm_sec, 20);
}

// Broken structure sets the error, while a well-formed list with a bad record only raises the drop
// count. Skipped elements and a wrongly cased File tag do neither.
TEST(QFFileListParser, BadInputTable) {
    const std::string good = "<File><NAME>A.JPG</NAME><FPATH>/A.JPG</FPATH></File>";
    // The binary case passes its length, because its text begins with a zero byte and would
    // otherwise be taken as empty. A record without FPATH is kept. Parent segments are refused in
    // NAME too, where ..\..\x.JPG counts as a path up the tree. A thumbnail or screennail path
    // must start with a slash, since :8080/s.JPG put right after a host would change the port.
    const struct {
        const char* name;
        std::string body;
        size_t records;
        bool error;
        size_t dropped;
    } kCases[] = {
        {"lower-case root", "<list><ALLFile>" + good + "</ALLFile></list>", 0, true, 0},
        {"not XML", "HTTP error page", 0, true, 0},
        {"empty body", "", 0, true, 0},
        {"binary", std::string("\0\xff\xfe<", 4), 0, true, 0},
        {"cut in the middle of a record",
         "<LIST><ALLFile>" + good + "<File><NAME>B.JPG</NAME><FPATH>/DCI", 1, true, 1},
        {"mismatched end tag", "<LIST><ALLFile>" + good + "<File><NAME>C</FPATH></File>", 1, true,
         1},
        {"other elements skipped",
         "<LIST><Other>" + good + "</Other><ALLFile><Dir/>" + good + "</ALLFile></LIST>", 1, false,
         0},
        {"two groups",
         "<LIST><ALLFile>" + good + "</ALLFile><ALLFile>" + good + "</ALLFile></LIST>", 2, false,
         0},
        {"case of File", "<LIST><ALLFile><file><FPATH>/A</FPATH></file></ALLFile></LIST>", 0, false,
         0},
        {"record without FPATH", list("<File><SIZE>1</SIZE></File>"), 1, false, 0},
        {"parent segment", list("<File><NAME>A.JPG</NAME><FPATH>/../etc/A.JPG</FPATH></File>"), 0,
         false, 1},
        {"name up the tree", list("<File><NAME>..\\..\\x.JPG</NAME><FPATH>/x.JPG</FPATH></File>"),
         0, false, 1},
        {"name is a parent", list("<File><NAME>DCIM\\..</NAME><FPATH>/x.JPG</FPATH></File>"), 0,
         false, 1},
        {"thumbnail path without slash",
         list("<File><FPATH>/A.JPG</FPATH><THMPATH>@evil.host/t.THM</THMPATH></File>"), 0, false,
         1},
        {"screennail path with a port",
         list("<File><FPATH>/A.JPG</FPATH><SCNPATH>:8080/s.JPG</SCNPATH></File>"), 0, false, 1},
        {"control byte", list("<File><FPATH>/A&#x1;.JPG</FPATH></File>"), 0, false, 1},
        {"backslash in access path", list("<File><FPATH>/a\\b.JPG</FPATH></File>"), 0, false, 1},
        {"name ends in a slash", list("<File><NAME>DCIM/</NAME><FPATH>/a.JPG</FPATH></File>"), 0,
         false, 1},
        {"deep nesting in a field",
         list("<File><FPATH>/A.JPG</FPATH><SIZE>" +
              [] {
                  std::string s;
                  // With 5000 levels inside SIZE, a parser that recursed once per level would need
                  // a very deep stack. The record must still come back.
                  for (int i = 0; i < 5000; ++i) {
                      s += "<a>";
                  }
                  s += "9";
                  for (int i = 0; i < 5000; ++i) {
                      s += "</a>";
                  }
                  return s;
              }() +
              "</SIZE></File>"),
         1, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto result = QFFileListParser::parse(c.body, kFourKList, 1);
        EXPECT_EQ(result.files.size(), c.records);
        EXPECT_EQ(!result.error.empty(), c.error) << result.error;
        EXPECT_EQ(result.droppedRecords, c.dropped);
        EXPECT_FALSE(result.aborted);
    }
}

TEST(QFFileListParser, CutOffListsKeepEveryClosedRecord) {
    auto records = [](int count, bool closed) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += "<File><NAME>F" + std::to_string(i) + ".JPG</NAME><FPATH>/F" +
                   std::to_string(i) + ".JPG</FPATH>" + (closed ? "</File>" : "");
        }
        return out;
    };
    // None of these bodies closes ALLFile or LIST, so an error is expected throughout. A cut right
    // after an end tag loses nothing, hence 3 records and 0 dropped.
    const struct {
        const char* name;
        std::string body;
        size_t records;
        size_t dropped;
    } kCases[] = {
        {"large list cut in its last record",
         "<LIST><ALLFile>" + records(5000, true) + "<File><NAME>X.JPG</NAME><FPA", 5000, 1},
        // Each record that never closes is counted.
        {"large list of records that never close", "<LIST><ALLFile>" + records(5000, false), 0,
         5000},
        {"closed records, then unclosed ones",
         "<LIST><ALLFile>" + records(300, true) + records(300, false), 300, 300},
        {"cut right after a closing tag", "<LIST><ALLFile>" + records(3, true), 3, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto result = QFFileListParser::parse(c.body, kFourKList, 1);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(result.files.size(), c.records);
        EXPECT_EQ(result.droppedRecords, c.dropped);
        // Names count from F0, so the last of 5000 files is F4999.JPG. The case that expects no
        // files skips this, as back() on an empty vector is undefined.
        if (c.records > 0) {
            EXPECT_EQ(result.files.back().get(QFFileInfoPathKey).toString(),
                      "F" + std::to_string(c.records - 1) + ".JPG");
        }
    }
}

// A File start inside an open record gives up the open one and begins a new one: with A, an
// unclosed B, C and D, the files are A, C and D and the count is 1. The error is set even where
// list() closes the outer tags, because the missing end tag leaves the document ill-formed.
TEST(QFFileListParser, AnUnclosedRecordIsDroppedAndCountedAndTheRecordsAfterItAreRead) {
    auto record = [](const std::string& name, const std::string& close) {
        return "<File><NAME>" + name + ".JPG</NAME><FPATH>/" + name + ".JPG</FPATH>" + close;
    };
    const std::string a = record("A", "</File>");
    const std::string d = record("D", "</File>");
    // End tags match by their whole name, so FileX closes nothing, but blanks before the bracket
    // are allowed. If an end tag inside CDATA, a comment or a processing instruction counted, a
    // truncated path such as /DCIM/IMG_00 would be stored as if it were a real file.
    const struct {
        const char* name;
        std::string body;
        std::vector<std::string> names;
        size_t dropped;
    } kCases[] = {
        {"one unclosed record between closed ones", list(a + record("B", "") + record("C", "</File>") + d),
         {"A.JPG", "C.JPG", "D.JPG"}, 1},
        {"two unclosed records in a row", list(a + record("B", "") + record("C", "") + d),
         {"A.JPG", "D.JPG"}, 2},
        {"an unclosed record first", list(record("B", "") + a + d), {"A.JPG", "D.JPG"}, 1},
        {"a longer end tag closes nothing", "<LIST><ALLFile>" + a + record("B", "</FileX>"),
         {"A.JPG"}, 1},
        {"a longer end tag at the cut", "<LIST><ALLFile>" + a + record("B", "</Files"), {"A.JPG"},
         1},
        {"blanks before the end tag's bracket", "<LIST><ALLFile>" + a + record("B", "</File \n>"),
         {"A.JPG", "B.JPG"}, 0},
        // Markup in a comment or a CDATA section is text: it closes nothing.
        {"an end tag in CDATA before a cut in FPATH",
         "<LIST><ALLFile>" + a +
             "<File><NAME>B.JPG<![CDATA[</File>]]></NAME><FPATH>/DCIM/100MEDIA/IMG_00",
         {"A.JPG"}, 1},
        {"an end tag in a comment before a cut in FPATH",
         "<LIST><ALLFile>" + a +
             "<File><NAME>B.JPG</NAME><!-- </File> --><FPATH>/DCIM/100MEDIA/IMG_00",
         {"A.JPG"}, 1},
        {"an end tag in a processing instruction",
         "<LIST><ALLFile>" + a + "<File><NAME>B.JPG</NAME><?x </File> ?><FPATH>/DCIM/IMG_00",
         {"A.JPG"}, 1},
        {"a cut inside a comment that holds an end tag",
         "<LIST><ALLFile>" + a + "<File><NAME>B.JPG</NAME><FPATH>/B.JPG</FPATH><!-- </File>",
         {"A.JPG"}, 1},
        {"a real end tag after a comment, then the cut",
         "<LIST><ALLFile>" + a + record("B", "<!-- </File> --></File>"), {"A.JPG", "B.JPG"}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto result = QFFileListParser::parse(c.body, kFourKList, 1);
        EXPECT_FALSE(result.error.empty());
        std::vector<std::string> names;
        for (const auto& file : result.files) {
            names.push_back(file.get(QFFileInfoPathKey).toString());
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(result.droppedRecords, c.dropped);
    }
}

// The callback is polled during the parse, and a true answer stops it. Records finished by then
// are returned, and the one being read is left out.
TEST(QFFileListParser, AbortWhileTheThirdRecordIsReadKeepsTheFirstTwo) {
    std::string files;
    for (int i = 0; i < 5; ++i) {
        files += "<File><NAME>F" + std::to_string(i) + ".JPG</NAME><FPATH>/F" + std::to_string(i) +
                 ".JPG</FPATH></File>";
    }
    const std::string body = "<LIST><ALLFile>" + files + "</ALLFile></LIST>";
    // Checks: 1 before ALLFile; per record 1 before File + 2 before its fields. The third
    // record's first field check is number 1 + 3 + 3 + 2 = 9.
    int checks = 0;
    auto result = QFFileListParser::parse(body, kFourKList, 1, [&checks] { return ++checks >= 9; });
    EXPECT_TRUE(result.aborted);
    ASSERT_EQ(result.files.size(), 2u);
    EXPECT_EQ(result.files[0].get(QFFileInfoPathKey).toString(), "F0.JPG");
    EXPECT_EQ(result.files[1].get(QFFileInfoPathKey).toString(), "F1.JPG");
}
