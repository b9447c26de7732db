// kitskin: draws every image of the skin manifest into a folder.
// Usage: kitskin <skin-manifest.txt> <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

#include "SkinPainter.h"
#include "kit/SkinManifest.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kitskin <skin-manifest.txt> <output folder>\n");
        return 2;
    }
    QString error;
    const auto entries = kit::SkinManifest::read(QString::fromLocal8Bit(argv[1]), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "kitskin: %s\n", error.toUtf8().constData());
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.exists()) {
        std::fprintf(stderr, "kitskin: no folder %s\n", argv[2]);
        return 1;
    }
    int failures = 0;
    for (const auto& entry : entries) {
        const QImage image = kitskin::SkinPainter::paint(entry);
        // Written through a temporary file, so a failed run leaves the previous image in place.
        QSaveFile file(out.filePath(entry.name));
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
            std::fprintf(stderr, "kitskin: cannot write %s\n", entry.name.toUtf8().constData());
            ++failures;
        }
    }
    std::printf("kitskin: %zu images\n", entries.size() - failures);
    return failures == 0 ? 0 : 1;
}
