#pragma once
// The skin manifest of the source tree as image name -> drawn size, for the tests that walk a
// layout table or a list of pictures against it. A manifest that cannot be read fails the test.

#include <QHash>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include "kit/SkinManifest.h"

namespace viewertest {

inline QHash<QString, QSize> skinSizes() {
    QString error;
    const auto entries =
        kit::SkinManifest::read(QString(ZSS_RESOURCE_DIR) + "/images/skin-manifest.txt", &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QHash<QString, QSize> sizes;
    for (const auto& entry : entries) {
        sizes.insert(entry.name, QSize(entry.width, entry.height));
    }
    return sizes;
}

}  // namespace viewertest
