// Times RegexObject over a chapter index read from a file, with the chapter-link pattern and
// every group of every match read, as the reader lists an index. Prints the median time of one
// search in milliseconds and the number of matches; bench/regex_vs_python.py runs it beside
// Python's re on the same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "text/code_page.h"
#include "text/regex_object.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INDEX_FILE [RUNS]\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const int runs = argc > 2 ? std::stoi(argv[2]) : 50;
    const moying::Text pattern = moying::Utf8ToGbk("<dd><a href=#引号(.*?)#引号>(.*?)</a></dd>");

    std::vector<double> times;
    int matches = 0;
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        moying::RegexObject regex;
        regex.Search(pattern, page, false, true, true, true);
        matches = regex.MatchCount();
        for (int i = 1; i <= matches; ++i) {
            bytes += regex.SubMatchText(i, 1).size() + regex.SubMatchText(i, 2).size();
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    std::printf("%.4f %d %zu\n", times[static_cast<std::size_t>(runs / 2)], matches, bytes);
    return 0;
}
