// What a save of the highscore table costs: the plain write of a whole table beside the save that
// takes the file's lock, reads the table as it is and places a result in it. Both sync the file
// to the disk, which is most of either; they run in a folder of their own in the system's
// temporary folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "menu/highscores.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder as the working directory for the benchmark's run, removed afterwards.
struct BenchFolder {
    fs::path before = fs::current_path();
    fs::path folder = fs::temp_directory_path() / ("stapelo_bench_" + std::to_string(::getpid()));
    BenchFolder() {
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    ~BenchFolder() {
        fs::current_path(before);
        fs::remove_all(folder);
    }
};

void BM_SaveTable(benchmark::State& state) {
    const BenchFolder folder;
    const HighscoreTable table = loadHighscoreTable();
    for (auto _ : state) saveHighscoreTable(table);
}
BENCHMARK(BM_SaveTable)->Unit(benchmark::kMillisecond);

// Each result earns place 10 of the defaults, so every save writes.
void BM_SaveResultUnderTheLock(benchmark::State& state) {
    const BenchFolder folder;
    loadHighscoreTable();
    std::uint32_t points = 1001;
    for (auto _ : state) saveResult(points++, "Bank");
}
BENCHMARK(BM_SaveResultUnderTheLock)->Unit(benchmark::kMillisecond);

}  // namespace
