#include "cli/file_handling.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>

#include "cli/inputs.h"
#include "cli/progress_line.h"
#include "cli/translation.h"
#include "interop/matching/contact_identity.h"

namespace varnok::cli {

namespace {
std::string PassedOverReason(PassedOver reason) {
    return reason == PassedOver::ShortPath
               ? Tr("path of 3 characters or fewer")
               : Filled(Tr("%1 bytes or less"), {std::to_string(BackupReader::IgnoredFileSize)});
}

// What handling a file takes in memory for each byte its message's texts may take: the texts,
// the copy of them an output's record makes, and the output.
constexpr std::size_t kBytesHeldPerTextByte = 3;

// Texts of more bytes than this are not kept for the next file: they were a message of millions
// of characters, whose room in the pool ends with its file.
constexpr std::size_t kTextBytesKept = std::size_t{1} << 20;

}  // namespace

void GiveBackLargeTexts(MessageView& view) {
    for (std::string* text : {&view.Text, &view.TextUtf8}) {
        if (text->capacity() > kTextBytesKept)
            std::string().swap(*text);
    }
}

std::optional<RecordFacts> Decode(Worker& worker, const std::string& path, TextForms forms,
                                  FileReport& report, ItemRoom& room) {
    try {
        const RecordOutcome read = worker.reader.ShowBackupRecord(
            path, worker.view, TraceMode::Skip, forms,
            [&room](std::size_t bytes) { room.Take(kBytesHeldPerTextByte * bytes); });
        if (!read) {
            report.note =
                Filled(Tr("skipped %1: %2"), {Quoted(path), PassedOverReason(read.Reason())});
            return std::nullopt;
        }
        if (read->CutShort) {
            report.note = Filled(Tr("cut short %1: the file ends before what its lengths point "
                                    "to; only what there is was read (is it still being copied?)"),
                                 {Quoted(path)});
            report.failed = true;
        }
        return *read;
    } catch (const FileError& error) {
        report.note = error.what();
    } catch (const std::exception& error) {
        report.note = Filled(Tr("cannot decode %1: %2"), {Quoted(path), error.what()});
    }
    report.failed = true;
    return std::nullopt;
}

std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return Tr("out of memory");
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return Tr("unknown failure");
    }
}

namespace {

// The country codes that the files' addresses written with one carry.
interop::CountryCodeTally CountryCodesOf(const BackupFileList& files) {
    using Addresses = std::array<AnsiText, 2>;  // the sender's and the recipient's
    interop::CountryCodeTally tally;
    RunInOrder<Worker>(
        files.Count().Known(), UsableProcessors(), kMaxBytesHeld,
        [&files](Worker& worker, std::size_t i, ItemRoom& room) {
            FileReport ignored;
            const BackupFileEntry entry = files[i];
            if (!entry.IsFile() ||
                !Decode(worker, std::string(entry.path), TextForms::Windows1251, ignored, room)) {
                return Addresses{};
            }
            GiveBackLargeTexts(worker.view);
            return Addresses{worker.view.Sender, worker.view.Recipient};
        },
        [&tally](const Addresses& addresses) {
            for (const AnsiText& address : addresses)
                tally.Add(address);
        },
        [](std::size_t, const std::exception_ptr&) { return Addresses{}; },
        [](const Addresses& addresses) {
            return sizeof addresses + addresses[0].capacity() + addresses[1].capacity();
        });
    return tally;
}

std::string WhereTheRegionCameFrom(const interop::RegionChoice& choice,
                                   const interop::CountryCodeTally& tally) {
    switch (choice.source) {
        case interop::RegionSource::Given:
            return "--region";
        case interop::RegionSource::Backup: {
            const int code = *tally.MostCarried();
            return Filled(
                TrPlural("+%1 is the country code of %2 of the %3 number written with one",
                         "+%1 is the country code of %2 of the %3 numbers written with one",
                         tally.Total()),
                {std::to_string(code), WithThousands(tally.Count(code)),
                 WithThousands(tally.Total())});
        }
        case interop::RegionSource::Locale:
            return Tr("no number is written with a country code; the locale's country");
        case interop::RegionSource::Default:
            break;
    }
    return Tr("no number is written with a country code, and the locale names no country");
}

}  // namespace

bool SettleRegionReadsFiles(const MessageSelection& selection, bool comparesContacts,
                            bool verbose) {
    return !selection.GivenRegion() &&
           (verbose || comparesContacts || selection.ComparesContacts());
}

void SettleRegion(MessageSelection& selection, const BackupFileList& files, bool comparesContacts,
                  bool verbose, Streams& streams) {
    const bool given = selection.GivenRegion().has_value();
    if (!verbose && !SettleRegionReadsFiles(selection, comparesContacts, verbose))
        return;
    const interop::CountryCodeTally tally =
        given ? interop::CountryCodeTally{} : CountryCodesOf(files);
    const interop::RegionChoice choice = interop::ChooseRegion(selection.GivenRegion(), tally);
    selection.UseRegion(choice.region);
    if (verbose) {
        streams.Note(Filled(Tr("numbers without a country code are read as numbers of %1 (%2)"),
                            {choice.region, WhereTheRegionCameFrom(choice, tally)}));
    }
}

FoundSoFar FoundSoFarOn(Streams& streams) {
    ProgressLine* progress = streams.Progress();
    if (!progress)
        return {};
    return [progress](std::size_t found) { progress->Found(found); };
}

void CollectBackupFiles(BackupFileList& files, const std::vector<std::string>& arguments,
                        Arguments kinds, Streams& streams) {
    // A list that forgets holds its search back until the run passes its first entries: filled
    // before the run, it would wait for ever once it held a few chunks.
    if (files.Forgets())
        throw std::logic_error("a list filled before its run must keep its entries");
    FillBackupFileList(files, arguments, kinds, FoundSoFarOn(streams));
    if (files.Count().Failed())
        std::rethrow_exception(files.Count().Failure());
}

}  // namespace varnok::cli
