// The upload network tests run under a QGuiApplication (the desktop URL handler is Qt's) with
// their own settings folder; the main queue stays the built-in one, drained by the tests.
#include <QGuiApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "SnsTestSupport.h"
#include "output/sns/SNSDesktopBrowser.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    snstest::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    SNSDesktopBrowser::install();
    return RUN_ALL_TESTS();
}
