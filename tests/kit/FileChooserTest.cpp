// The file chooser's requests as the tests' script sees them, and its answers.

#include "kit/FileChooser.h"

#include <vector>

#include <gtest/gtest.h>

namespace kit {
namespace {

// The script captures the answer by reference, so changing the list changes what later requests
// get. Two paths are offered each time: requests for a single item take the first, and the
// multiple open returns both. An empty list acts as a cancel, which gives nullopt for folder and
// save and an empty list for open.
TEST(FileChooser, ScriptAnswersEachKindOfRequest) {
    std::vector<FileChooser::Request> requests;
    QStringList answer{"/tmp/one.mp4", "/tmp/two.mp4"};
    FileChooser::setScriptForTesting([&](const FileChooser::Request& r) {
        requests.push_back(r);
        return answer;
    });
    EXPECT_EQ(FileChooser::chooseFolder(nullptr, "Folder", "/tmp"), "/tmp/one.mp4");
    EXPECT_EQ(FileChooser::chooseOpen(nullptr, "Open", "/tmp", "Movies (*.mp4)", false),
              QStringList{"/tmp/one.mp4"});
    EXPECT_EQ(FileChooser::chooseOpen(nullptr, "Open", "/tmp", "", true), answer);
    EXPECT_EQ(FileChooser::chooseSave(nullptr, "Save", "/tmp/out.mp4", ""), "/tmp/one.mp4");
    answer.clear();  // a cancel
    EXPECT_EQ(FileChooser::chooseFolder(nullptr, "Folder", "/tmp"), std::nullopt);
    EXPECT_TRUE(FileChooser::chooseOpen(nullptr, "Open", "/tmp", "", true).isEmpty());
    EXPECT_EQ(FileChooser::chooseSave(nullptr, "Save", "/tmp/out.mp4", ""), std::nullopt);
    // Removes the script before the locals it refers to go out of scope.
    FileChooser::setScriptForTesting({});

    // Four answered requests and three cancelled ones: a cancelled request reaches the script too.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[0].kind, FileChooser::Kind::Folder);
    EXPECT_EQ(requests[1].kind, FileChooser::Kind::Open);
    EXPECT_EQ(requests[1].filter, "Movies (*.mp4)");
    EXPECT_FALSE(requests[1].multiple);
    EXPECT_TRUE(requests[2].multiple);
    EXPECT_EQ(requests[3].kind, FileChooser::Kind::Save);
    EXPECT_EQ(requests[3].start, "/tmp/out.mp4");
}

}  // namespace
}  // namespace kit
