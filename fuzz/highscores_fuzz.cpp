// Any bytes as "stapelo.hsc": loaded and drawn into the title screen's panel. The table must be the
// file's first 160 bytes read record by record, and a file that holds anything is never written over.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/startup.h"
#include "assets/font.h"
#include "menu/highscores.h"
#include "platform/headless/headless.h"

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "highscores_fuzz: %s\n", what);
    std::abort();
}

std::string readFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file lives in the working directory: a folder of the fuzzer's own, with the Screen and a font.
OwnedImage setUp() {
    static char pattern[] = "/tmp/stapelo-fuzz-hsc-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    std::filesystem::current_path(pattern);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    });
    headlessReset();
    setupDisplay();
    return buildGameFont();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const OwnedImage font = setUp();  // kept for the whole run
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::filesystem::remove(HIGHSCORE_FILE);
    std::ofstream(HIGHSCORE_FILE, std::ios::binary) << bytes;
    const int liveBefore = liveImageCount();

    const HighscoreTable table = loadHighscoreTable();
    std::string expected = bytes.empty() ? readFile(HIGHSCORE_FILE) : bytes;  // an empty file gets the defaults
    check(!bytes.empty() || expected.size() == HIGHSCORE_FILE_SIZE, "an empty file was not given the defaults");
    expected.resize(std::max(expected.size(), HIGHSCORE_FILE_SIZE), '\0');
    for (int i = 0; i < HIGHSCORE_PLACES; ++i) {
        const char* record = expected.data() + i * HIGHSCORE_RECORD_SIZE;
        const std::string_view name(record, strnlen(record, HIGHSCORE_NAME_LENGTH));
        std::uint32_t points = 0;
        for (int b = 0; b < 4; ++b)
            points |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[HIGHSCORE_NAME_LENGTH + b]))
                      << (8 * b);
        check(entryName(table[i]) == name, "a name is not the record's bytes up to the first zero");
        check(table[i].points == points, "points are not the record's four bytes, little-endian");
    }

    showHighscores(font.get());
    check(bytes.empty() || readFile(HIGHSCORE_FILE) == bytes, "a file that held something was written over");
    check(std::distance(std::filesystem::directory_iterator("."), {}) == 1, "a temporary file was left behind");
    check(liveImageCount() == liveBefore, "an image was not released");
    return 0;
}
