// Whole frames as a player gets them: the program itself, `vorlo --headless`,
// on a copy of the demo (its title screen, and its first level entered with
// SPACE) and on an empty game. Each game runs at two frame counts so that
// start-up and shutdown cancel out: (time(N + F) - time(N)) / F is the cost
// of one frame, tick and draw, scripts included; the best of three runs of
// each count is taken. The report lists each in microseconds per frame and
// over the empty game's frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

const int SETTLE = 100;    // frames before those measured (a level has loaded by then)
const int FRAMES = 3000;   // frames measured

double RunSeconds(const std::string &dir, int frames, const std::string &input)
{
    std::vector<std::string> args = {VORLO_PROGRAM, "--headless", "--frames", std::to_string(frames), "--seed", "1"};
    if (!input.empty()) {
        args.push_back("--input");
        args.push_back(input);
    }
    args.push_back(dir);
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int status = 0;
    bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
               waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ran)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh copy of a game of the source tree, which the runs may write to.
std::string GameCopy(const char *what, const char *source)
{
    std::string dir = "/tmp/vorlo_frame_bench_" + std::string(what) + "_" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::copy(std::string(VORLO_SOURCE_DIR) + "/" + source, dir, fs::copy_options::recursive);
    std::ofstream(dir + "/error.log", std::ios::trunc);
    return dir;
}

void Frame(benchmark::State &state, const char *what, const char *source, const char *replay)
{
    std::string dir = GameCopy(what, source);
    std::string input;
    if (replay[0]) {
        input = dir + ".input";
        std::ofstream(input) << replay;
    }
    double base = 1e9, full = 1e9;
    bool ran = true;
    for (int i = 0; i < 3 && ran; i++) {
        double b = RunSeconds(dir, SETTLE, input), f = RunSeconds(dir, SETTLE + FRAMES, input);
        ran = b >= 0 && f >= 0;
        base = std::min(base, b);
        full = std::min(full, f);
    }
    if (!ran)
        state.SkipWithError("the program did not run to its end");   // the loop below is then skipped
    double frame = std::max(0.0, full - base) / FRAMES;
    for (auto _ : state)
        state.SetIterationTime(frame);
    fs::remove_all(dir);
    if (!input.empty())
        fs::remove(input);
}

void Frame_Empty(benchmark::State &state)
{
    Frame(state, "empty", "tests/games/default", "");
}
BENCHMARK(Frame_Empty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void Frame_TitleScreen(benchmark::State &state)
{
    Frame(state, "title", "games/demo", "");
}
BENCHMARK(Frame_TitleScreen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void Frame_DemoLevel(benchmark::State &state)
{
    Frame(state, "level", "games/demo", "2 press SPACE\n");
}
BENCHMARK(Frame_DemoLevel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
