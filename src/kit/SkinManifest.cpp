/*
 * Reads a text list of skin images into entries, one per line, and stops at the first line it
 * can't accept. read loads the file and hands its bytes to parse, which skips blank and comment
 * lines, cuts off the quoted label, splits the rest at spaces and checks the fields. On failure
 * the result is empty and the error text is set; on success parse clears the error text, so
 * callers can tell an empty list from a failed one.
 */
#include "kit/SkinManifest.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

namespace kit {
namespace {

constexpr qint64 kMaxManifestBytes = 1024 * 1024;

bool kindFromName(const QString& word, SkinManifest::Kind* kind) {
    static const struct {
        const char* name;
        SkinManifest::Kind kind;
    } kKinds[] = {
        {"button", SkinManifest::Kind::Button},   {"check", SkinManifest::Kind::Check},
        {"panel", SkinManifest::Kind::Panel},     {"picture", SkinManifest::Kind::Picture},
        {"spinner", SkinManifest::Kind::Spinner}, {"knob", SkinManifest::Kind::Knob},
    };
    for (const auto& k : kKinds) {
        if (word == k.name) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

}  // namespace

QSize SkinManifest::Entry::imageSize() const {
    switch (kind) {
        case Kind::Button:
        case Kind::Check:
            return QSize(width, height * 5);
        case Kind::Spinner:
            return QSize(width, height * 8);
        default:
            return QSize(width, height);
    }
}

std::vector<SkinManifest::Entry> SkinManifest::parse(const QByteArray& text, QString* error) {
    // No slash is allowed, so a name can't lead into another directory.
    static const QRegularExpression namePattern("^[A-Za-z0-9_@.\\-]+\\.png$");
    std::vector<Entry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        // Returns an empty list, dropping the entries gathered so far; the line number in the
        // message counts from 1.
        auto fail = [&](const QString& why) {
            *error = QString("line %1: %2").arg(i + 1).arg(why);
            return std::vector<Entry>();
        };
        QString head = line;
        QString label;
        const int quote = line.indexOf('"');
        if (quote >= 0) {
            // The label must close the line and hold no further quote. With "OK" the length from
            // the first quote to the end is 4, so the two characters between are kept; a lone
            // quote gives 1 and is refused.
            if (!line.endsWith('"') || line.size() - quote < 2 ||
                line.indexOf('"', quote + 1) != line.size() - 1) {
                return fail("unterminated label");
            }
            label = line.mid(quote + 1, line.size() - quote - 2);
            head = line.left(quote).trimmed();
        }
        const QStringList words = head.split(' ', Qt::SkipEmptyParts);
        if (words.size() < 4 || words.size() > 6) {
            return fail("expected: name width height kind [style] [symbol]");
        }
        Entry entry;
        entry.name = words[0];
        if (!namePattern.match(entry.name).hasMatch() || entry.name.startsWith('.')) {
            return fail("bad image name");
        }
        bool okW = false;
        bool okH = false;
        entry.width = words[1].toInt(&okW);
        entry.height = words[2].toInt(&okH);
        if (!okW || !okH || entry.width < 1 || entry.height < 1 || entry.width > kMaxSide ||
            entry.height > kMaxSide) {
            return fail("bad size");
        }
        if (!kindFromName(words[3], &entry.kind)) {
            return fail("unknown kind " + words[3]);
        }
        // The limit of 8192 is for the whole strip, so a button may be 1638 high (8190) but not
        // 1639 (8195), and a spinner at most 1024.
        if (entry.imageSize().height() > kMaxSide * 2) {
            return fail("image too tall");
        }
        entry.style = words.size() > 4 ? words[4] : QString("plain");
        // A dash fills the symbol's place and means none.
        entry.symbol = words.size() > 5 && words[5] != "-" ? words[5] : QString();
        entry.label = label;
        entries.push_back(entry);
    }
    error->clear();
    return entries;
}

std::vector<SkinManifest::Entry> SkinManifest::read(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot open " + path;
        return {};
    }
    if (file.size() > kMaxManifestBytes) {
        *error = path + " is too large";
        return {};
    }
    return parse(file.readAll(), error);
}

}  // namespace kit
