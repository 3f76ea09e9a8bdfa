#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <memory>

// A fresh working directory with an empty Data folder for as long as it lives;
// the directory before comes back afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() : previous_(QDir::currentPath()) {
        ready_ = dir_.isValid() && QDir::setCurrent(dir_.path()) && QDir().mkdir("Data");
    }
    ~ScratchDirectory() { QDir::setCurrent(previous_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool ready() const { return ready_; }

private:
    QString previous_;
    QTemporaryDir dir_;
    bool ready_ = false;
};

// A fresh scratch directory in dir for the next test function; the last one goes
// first, with its way back. Says whether the new one is ready.
[[nodiscard]] inline bool RenewScratchDirectory(std::unique_ptr<ScratchDirectory>& dir) {
    dir.reset();
    dir = std::make_unique<ScratchDirectory>();
    return dir->ready();
}
