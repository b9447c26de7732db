// The upload tests with widgets run under a QApplication on the offscreen platform, with the main
// queue bound to Qt, their own settings folder and the desktop URL handler as the browser.
#include <QApplication>

#include <cstdlib>

#include <gtest/gtest.h>

#include "SnsTestSupport.h"
#include "kit/MainQueueQtExecutor.h"
#include "output/sns/SNSDesktopBrowser.h"
#include "platform/Paths.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    snstest::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    platform::Paths::setResourceDirectoryForTesting(ZSS_RESOURCE_DIR);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    kit::MainQueueQtExecutor::bind();
    SNSDesktopBrowser::install();
    const int result = RUN_ALL_TESTS();
    kit::MainQueueQtExecutor::unbind();
    return result;
}
