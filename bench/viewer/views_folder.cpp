/*
 * Builds the message folder that views_bench and orders_bench measure, and reads their shared
 * command line. Each file's content follows from its index and the file count alone, so equal
 * counts give equal messages and timings can be compared between runs.
 */
#include "bench/viewer/views_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/cli/backup_files.h"
#include "support/backup_builder.h"

namespace varnok::bench {

using namespace varnok::testing;

bool MakeViewsFolder(const std::filesystem::path& folder, long files) {
    // Nine people; the same number written as the phone and the user wrote it.
    const std::u16string parties[][3] = {
        {u"+79161110001", u"89161110001", u"+7 916 111-00-01"},
        {u"+79162220002", u"89162220002", u"+79162220002"},
        {u"+79163330003", u"8 916 333 00 03", u"+79163330003"},
        {u"+79164440004", u"89164440004", u"+79164440004"},
        {u"+79165550005", u"+7 (916) 555-00-05", u"89165550005"},
        {u"+79166660006", u"89166660006", u"+79166660006"},
        {u"+79167770007", u"89167770007", u"+79167770007"},
        {u"MTS", u"MTS", u"MTS"},
        {u"Beeline", u"BEELINE", u"Beeline"},
    };
    constexpr std::uint64_t kStart = 1136073600000;  // 2006-01-01
    constexpr std::uint64_t kSpan = 5ull * 365 * 86'400'000;
    for (long i = 0; i < files; ++i) {
        const auto& party = parties[i % 9];
        // The spelling moves on after each round of nine: files 0, 9 and 18 show the first party's
        // three spellings, and 27 starts over.
        const std::u16string& spelling = party[(i / 9) % 3];
        BackupSpec spec = ExchangedWith(spelling, i % 4 == 1);
        // Dividing first gives a whole step in milliseconds, 1,576,800 (about 26 minutes) for
        // 100,000 files, so times rise with the index. With no files the loop never reaches this
        // division.
        spec.timeStampMs =
            kStart + kSpan / static_cast<std::uint64_t>(files) * static_cast<std::uint64_t>(i);
        // Every text holds "семь", the word both benchmarks search for.
        spec.text = Ucs2(u"Сообщение номер " + std::u16string(1, u'0' + i % 10) +
                         u"\nвторая строка, встречаемся в семь");
        spec.readFlag = i % 7 == 0 ? 0 : 1;
        // File 12345 becomes 12/345.sms.
        const std::filesystem::path path =
            folder / std::to_string(i / 1000) / (std::to_string(i % 1000) + ".sms");
        std::filesystem::create_directories(path.parent_path());
        if (!bench::WriteBackupFile(path, spec.Build()))
            return false;
    }
    return true;
}

int ViewsFolderOfArguments(int argc, char** argv, const char* program, long defaultFiles,
                           std::filesystem::path& folder) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [FILES]\n", program);
        return 2;
    }
    folder = std::filesystem::absolute(argv[1]);
    const long files = argc > 2 ? std::strtol(argv[2], nullptr, 10) : defaultFiles;
    // An existing folder is used as it stands, whatever FILES says.
    if (!std::filesystem::exists(folder) && !MakeViewsFolder(folder, files)) {
        std::fprintf(stderr, "cannot make %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

}  // namespace varnok::bench
