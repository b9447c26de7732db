// Moving files to the trash of a temporary data home, with a scripted failure.

#include "kit/Trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kit {
namespace {

// Points XDG_DATA_HOME at a temporary folder for the length of one test, so the files land in a
// trash below home_ and not in the user's own, then puts the variable back.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            // Copied into a string because the pointer from getenv may go stale once setenv
            // changes the variable.
            saved_ = old;
        }
        setenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8().constData(), 1);
        QDir(home_.path()).mkpath("data");
        QDir(home_.path()).mkpath("files");
    }
    void TearDown() override {
        // The scripted failure captures the test's locals by reference, so it must be cleared
        // before a later test could call it.
        Trash::setFailureForTesting({});
        if (saved_) {
            setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }
    QString makeFile(const QString& name) {
        const QString path = home_.path() + "/files/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return path;
    }

    QTemporaryDir home_;
    std::optional<std::string> saved_;
};

TEST_F(TrashTest, MovesRealFilesAndReportsTheFailures) {
    const QString a = makeFile("a.mp4");
    const QString b = makeFile("b.jpg");
    const QString c = makeFile("c.mp4");
    const QString missing = home_.path() + "/files/none.mp4";
    Trash::setFailureForTesting([&](const QString& path) { return path == b; });
    const QStringList moved = Trash::move({a, b, missing, c});
    // The batch goes on past the scripted failure at b and the file that never existed, and the
    // answer lists the moved paths in the order given.
    EXPECT_EQ(moved, (QStringList{a, c}));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_FALSE(QFile::exists(c));
    EXPECT_TRUE(QFile::exists(home_.path() + "/data/Trash/files/a.mp4"));
    EXPECT_TRUE(QFile::exists(home_.path() + "/data/Trash/files/c.mp4"));
}

}  // namespace
}  // namespace kit
