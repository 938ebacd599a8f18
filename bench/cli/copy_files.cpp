// What reading and writing the backup files costs with nothing else done: the yardstick that
// run_file_cost_bench.py holds `varnok-cli show` and `export` against. Lists the regular files
// beneath FROM (in one thread), then on THREADS threads opens, reads and closes each; given TO,
// writes each as well, as a new file at its place beneath TO (the folders made first).
//
// usage: bench_cli_copy_files THREADS FROM [TO]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool CopyFile(const std::string& from, const std::string* to, std::vector<char>& buffer) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::size_t length = 0;
    for (;;) {
        if (length == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t count = ::read(in, buffer.data() + length, buffer.size() - length);
        if (count <= 0)
            break;
        length += static_cast<std::size_t>(count);
    }
    ::close(in);
    if (!to)
        return true;
    const int out = ::open(to->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    const bool written = ::write(out, buffer.data(), length) == static_cast<ssize_t>(length);
    return ::close(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s THREADS FROM [TO]\n", argv[0]);
        return 2;
    }
    const unsigned threads = std::max(1l, std::strtol(argv[1], nullptr, 10));
    const fs::path from = argv[2];
    const bool writes = argc == 4;
    const fs::path to = writes ? fs::path(argv[3]) : fs::path();
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    if (writes)
        fs::create_directories(to);
    const std::size_t beneathAt = from.string().size();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        std::string path = entry.path().string();
        // The entry's type as the folder's listing gave it, without a look of its own.
        if (entry.is_directory()) {
            if (writes)
                fs::create_directory(to.string() + path.substr(beneathAt));
        } else if (entry.is_regular_file()) {
            if (writes)
                targets.push_back(to.string() + path.substr(beneathAt));
            sources.push_back(std::move(path));
        }
    }
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                std::vector<char> buffer(1 << 16);
                for (std::size_t i; (i = next.fetch_add(1)) < sources.size();) {
                    if (!CopyFile(sources[i], writes ? &targets[i] : nullptr, buffer))
                        failed = true;
                }
            });
        }
    }
    if (failed) {
        std::fprintf(stderr, "%s: a file could not be read or written\n", argv[0]);
        return 1;
    }
    return 0;
}
