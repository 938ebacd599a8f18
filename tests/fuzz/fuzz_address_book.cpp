// libFuzzer target: any bytes as an address book. A crash, a sanitizer report, a read that does
// not end, or a card read without a name, without a number or with a text that is not UTF-8 is a
// finding; keep each one in tests/fuzz/address_book_corpus.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "format/conversions.h"
#include "interop/contacts/address_cards.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const varnok::interop::AddressCards read =
            varnok::interop::ReadAddressCards(std::span(data, size));
        for (const varnok::interop::AddressCard& card : read.cards) {
            bool fits = !card.name.empty() && !card.numbers.empty() && varnok::IsUtf8(card.name);
            for (const std::string& number : card.numbers)
                fits = fits && !number.empty() && varnok::IsUtf8(number);
            if (!fits) {
                std::fprintf(stderr, "a card read without a name or number, or not in UTF-8\n");
                std::abort();
            }
        }
    } catch (const varnok::Error&) {
        // No address book: said so, and nothing else.
    }
    return 0;
}
