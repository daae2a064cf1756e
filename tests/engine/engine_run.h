// Runs the built vorlo program on a game directory copied to a temporary
// directory, and reads back what it left: exit status, standard output and
// error, log files and saved files.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct EngineRun {
    int status = -1;        // exit status, or 128 + signal
    std::string out;        // standard output
    std::string err;        // standard error
};

class EngineGame {
public:
    // A game directory with the default pictures of tests/games/default
    // (default_cursor.pcx, default_palette.pcx), and a copy of
    // tests/games/<fixture> when one is named.
    explicit EngineGame(const char *fixture = nullptr);
    ~EngineGame();
    EngineGame(const EngineGame &) = delete;
    EngineGame &operator=(const EngineGame &) = delete;

    const std::string &Dir() const { return dir_; }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    void Write(const std::string &name, const std::string &text) const;
    std::string Read(const std::string &name) const;
    bool Exists(const std::string &name) const;
    std::vector<std::string> Lines(const std::string &name) const;

    // An environment variable for the runs (TZ=UTC for the time functions).
    void SetEnv(const std::string &name, const std::string &value) { env_.emplace_back(name, value); }
    // Standard input from this file (a device or a FIFO too) in place of Run's input text.
    void SetInputFile(const std::string &path) { inputFile_ = path; }

    // Runs vorlo with the arguments, the game directory last, to the end.
    EngineRun Run(const std::vector<std::string> &args, const std::string &input = "") const;
    // The same without the game directory (for command-line errors).
    EngineRun RunBare(const std::vector<std::string> &args) const;
    // Starts vorlo without waiting; Wait collects it.
    pid_t Start(const std::vector<std::string> &args, bool withDir = true) const;
    EngineRun Wait(pid_t pid) const;

private:
    std::string root_;   // temporary root: the game directory and captured output
    std::string dir_;
    std::vector<std::pair<std::string, std::string>> env_;
    std::string inputFile_;
};

// The lines of a text (standard output, a log file), without their line ends.
std::vector<std::string> SplitLines(const std::string &text);

// Index of the first line at or after `from` that contains `text`, or -1.
int FindLine(const std::vector<std::string> &lines, const std::string &text, int from = 0);

// The lines of a log file of the game that contain the text.
std::vector<std::string> LinesWith(const EngineGame &game, const char *file, const std::string &text);
