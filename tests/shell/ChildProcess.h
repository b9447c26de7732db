#pragma once
// A program the test starts next to itself, as a person would start it beside the application:
// its standard output comes back through a pipe, and its first printed line says it is ready
// (the camera peer prints it once its settings are written, Xvfb prints its display number
// with -displayfd 1). Stopped with SIGTERM and reaped when this goes, and told to end when the
// test's process does (a case that ctest ended at its time-out), so none outlives its test.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace shell::program {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int out[2];
        if (argv.empty() || pipe(out) != 0) {
            return;
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Made from the main thread, which lives as long as the test's process.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) {
                _exit(127);
            }
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execvp(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        output_ = out[0];
        char c = 0;
        while (pid_ > 0 && read(output_, &c, 1) == 1) {
            if (c == '\n') {
                started_ = true;
                break;
            }
            firstLine_ += c;
        }
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) {
            close(output_);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }
    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    bool started_ = false;
    std::string firstLine_;
};

// tools/camerapeer writing the settings that point the program at it into configFolder.
inline std::vector<std::string> cameraPeerCommand(const std::string& binary, int camera,
                                                  const std::string& configFolder) {
    return {binary, "--camera", std::to_string(camera), "--config", configFolder};
}

}  // namespace shell::program
