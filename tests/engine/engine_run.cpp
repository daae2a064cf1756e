// Test harness for engine-level runs of the vorlo program.
#include "tests/engine/engine_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Captured stdin, stdout and stderr live in root_, beside the game directory dir_ rather than
// inside it, so they never mix with the files the game writes.
EngineGame::EngineGame(const char *fixture)
{
    // mkdtemp needs a writable NUL-terminated buffer whose last six characters are XXXXXX and
    // replaces them in place, hence the copy into a vector.
    std::string tmpl = (fs::temp_directory_path() / "vorlo_game_XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    // Every later path depends on root_, so a failed mkdtemp aborts the test process.
    if (!mkdtemp(buf.data()))
        abort();
    root_ = buf.data();
    dir_ = root_ + "/game";
    // Every game has the pictures start-up loads (the cursor, and the palette
    // of 8-bit screens); a fixture may bring its own.
    const std::string games = std::string(VORLO_SOURCE_DIR) + "/tests/games/";
    // The recursive copy of default creates dir_; the fixture is copied second with
    // overwrite_existing so its files replace default ones of the same name, where a plain copy
    // would throw on them.
    fs::copy(games + "default", dir_, fs::copy_options::recursive);
    if (fixture)
        fs::copy(games + fixture, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

EngineGame::~EngineGame()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void EngineGame::Write(const std::string &name, const std::string &text) const
{
    fs::path p = Path(name);
    // Parent directories are created so names like "sub/file.txt" work; the temporary ofstream is
    // flushed and closed at the end of the statement.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string.
static std::string ReadWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string EngineGame::Read(const std::string &name) const
{
    return ReadWhole(Path(name));
}

bool EngineGame::Exists(const std::string &name) const
{
    return fs::exists(Path(name));
}

std::vector<std::string> EngineGame::Lines(const std::string &name) const
{
    std::vector<std::string> lines;
    std::istringstream in(Read(name));
    std::string line;
    while (std::getline(in, line)) {
        // A trailing carriage return is dropped so files with CRLF line ends give the same lines
        // as LF files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

pid_t EngineGame::Start(const std::vector<std::string> &args, bool withDir) const
{
    std::vector<std::string> argv = {VORLO_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    if (withDir)
        argv.push_back(dir_);
    // The child redirects its streams, moves to root_, sets the environment and execs; the parent
    // returns the pid at once and collects it with Wait.
    pid_t pid = fork();
    if (pid == 0) {
        // SetInputFile takes precedence over the stdin file that Run and RunBare write; when
        // neither opens, /dev/null keeps descriptor 0 valid.
        int in = open((inputFile_.empty() ? root_ + "/stdin" : inputFile_).c_str(), O_RDONLY);
        if (in < 0)
            in = open("/dev/null", O_RDONLY);
        int out = open((root_ + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((root_ + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The engine's working directory is root_, not the game directory.
        if (chdir(root_.c_str()) != 0)
            _exit(127);
        // setenv runs only in the child, so the test process's environment is unchanged.
        for (const auto &[name, value] : env_)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char *> cargs;
        for (auto &a : argv)
            cargs.push_back(const_cast<char *>(a.c_str()));
        cargs.push_back(nullptr);
        // execv does not search PATH, so VORLO_BIN must be a path; a failed exec or chdir ends the
        // child with 127.
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    return pid;
}

EngineRun EngineGame::Wait(pid_t pid) const
{
    EngineRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal exit gives its code, a signal 128 plus its number, like a shell: SIGKILL (9) gives
    // 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The output files are read only after waitpid, so they hold everything the run wrote.
    run.out = ReadWhole(root_ + "/stdout");
    run.err = ReadWhole(root_ + "/stderr");
    return run;
}

EngineRun EngineGame::Run(const std::vector<std::string> &args, const std::string &input) const
{
    // The input is written before the child starts, and an empty input truncates the previous
    // run's text; it is ignored when SetInputFile named a file.
    std::ofstream(root_ + "/stdin", std::ios::binary) << input;
    return Wait(Start(args));
}

int FindLine(const std::vector<std::string> &lines, const std::string &text, int from)
{
    // A negative from is treated as 0.
    for (int i = from < 0 ? 0 : from; i < (int)lines.size(); i++)
        if (lines[i].find(text) != std::string::npos)
            return i;
    return -1;
}

std::vector<std::string> LinesWith(const EngineGame &game, const char *file, const std::string &text)
{
    std::vector<std::string> found;
    for (const std::string &line : game.Lines(file))
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

EngineRun EngineGame::RunBare(const std::vector<std::string> &args) const
{
    // Standard input is emptied, and withDir false leaves the game directory off the command line.
    std::ofstream(root_ + "/stdin", std::ios::binary) << "";
    return Wait(Start(args, false));
}

// A trailing newline adds no empty last line, but blank lines inside stay: "a\n\nb\n" gives "a",
// "", "b". Unlike Lines, carriage returns are kept.
std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}
