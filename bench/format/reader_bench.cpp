// Decoding speed of the largest backup files, with and without the diagnostic trace and the UTF-8
// texts.
// Run: build/release/bench/format/bench_reader

#include <benchmark/benchmark.h>

#include "format/backup_reader.h"
#include "support/backup_builder.h"

namespace {

using varnok::testing::BackupSpec;
using varnok::testing::Bytes;
using varnok::testing::MmsPart;

// Russian text with spaces, digits and punctuation, repeated to `units` code units.
std::u16string RussianText(std::size_t units) {
    const std::u16string sentence = u"Привет! Встречаемся в 7 у метро, Ёлка уже стоит. ";
    std::u16string text;
    while (text.size() < units)
        text += sentence;
    text.resize(units);
    return text;
}

Bytes LargestSms() {
    BackupSpec spec;
    spec.text = varnok::testing::Ucs2(RussianText(31950));
    return spec.Build();
}

// About 64,000 bytes in 50 parts, text and packed by turns.
Bytes LargestMms() {
    BackupSpec spec;
    spec.kind = 3;
    spec.text.clear();
    for (int i = 0; i < 50; ++i) {
        spec.parts.push_back(i % 2 == 0 ? MmsPart::Text(RussianText(300))
                                        : MmsPart::Packed(std::string(680, 'q')));
    }
    return spec.Build();
}

void Decode(benchmark::State& state, const Bytes& bytes, varnok::TraceMode trace,
            varnok::TextForms forms) {
    varnok::BackupReader reader;
    varnok::MessageView view;
    for (auto _ : state) {
        reader.DecodeRecord(bytes, view, trace, forms);
        benchmark::DoNotOptimize(view);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

// The Windows-1251 fields alone, with and without the trace: what the viewer's text export and
// `varnok-cli export` need.
void BM_Sms(benchmark::State& state) {
    Decode(state, LargestSms(), varnok::TraceMode::Skip, varnok::TextForms::Windows1251);
}
void BM_SmsTraced(benchmark::State& state) {
    Decode(state, LargestSms(), varnok::TraceMode::Build, varnok::TextForms::Windows1251);
}
void BM_Mms(benchmark::State& state) {
    Decode(state, LargestMms(), varnok::TraceMode::Skip, varnok::TextForms::Windows1251);
}
void BM_MmsTraced(benchmark::State& state) {
    Decode(state, LargestMms(), varnok::TraceMode::Build, varnok::TextForms::Windows1251);
}
// With the folder and the text in UTF-8 too, as `varnok-cli show` and the viewer read.
void BM_SmsUtf8(benchmark::State& state) {
    Decode(state, LargestSms(), varnok::TraceMode::Skip, varnok::TextForms::Utf8);
}
void BM_MmsUtf8(benchmark::State& state) {
    Decode(state, LargestMms(), varnok::TraceMode::Skip, varnok::TextForms::Utf8);
}

BENCHMARK(BM_Sms);
BENCHMARK(BM_SmsTraced);
BENCHMARK(BM_Mms);
BENCHMARK(BM_MmsTraced);
BENCHMARK(BM_SmsUtf8);
BENCHMARK(BM_MmsUtf8);

}  // namespace

BENCHMARK_MAIN();
