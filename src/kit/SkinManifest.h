#pragma once
// The list of the program's skin images (resources/images/skin-manifest.txt): per line a file
// name, the control's size, the kind of image, a style and a symbol, and an optional quoted
// label. The skin tool draws the images from it; tests check the files against it. Malformed
// lines are rejected with a message naming the line. Usable from any thread.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <vector>

namespace kit {

class SkinManifest {
public:
    enum class Kind { Button, Check, Panel, Picture, Spinner, Knob };
    static constexpr int kMaxSide = 4096;

    struct Entry {
        QString name;
        int width = 0;
        int height = 0;
        Kind kind = Kind::Picture;
        QString style;
        QString symbol;  // "" for none
        QString label;
        // The size of the image file: five strips for buttons and checks, eight frames for the
        // spinner.
        QSize imageSize() const;
    };

    // Empty with a message when any line is malformed.
    static std::vector<Entry> parse(const QByteArray& text, QString* error);
    static std::vector<Entry> read(const QString& path, QString* error);
};

}  // namespace kit
