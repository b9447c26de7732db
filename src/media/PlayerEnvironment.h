#pragma once
// What the player needs of the interface kit: the system capability checks and the warning
// dialog. The application installs the kit's implementation; until then the defaults answer as
// a current system does and warnings become log lines.
// Thread-safe to install and query.

#include <memory>
#include <string>

namespace media {

class PlayerEnvironment {
public:
    virtual ~PlayerEnvironment() = default;

    // Every movie this build can decode may be opened, whatever its size or codec.
    virtual bool canDecodeEveryMovie() const { return true; }
    // The writer finishes asynchronously.
    virtual bool writerFinishesAsynchronously() const { return true; }
    // Reader outputs are marked final during export.
    virtual bool marksReaderOutputsFinal() const { return true; }
    // The short pause an old system needed while opening a movie.
    virtual bool needsPauseWhileOpening() const { return false; }

    // The kit's warning dialog, wide form, message and optional file name; returns when the user
    // has confirmed.
    virtual void displayWarning(const std::string& message, const std::string& fileName);

    // The text of a localisation key ("IDS_…"); the key itself when there is none.
    virtual std::string localize(const std::string& key) const { return key; }

    static std::shared_ptr<PlayerEnvironment> current();
    // Null restores the defaults.
    static void install(std::shared_ptr<PlayerEnvironment> environment);
};

}  // namespace media
