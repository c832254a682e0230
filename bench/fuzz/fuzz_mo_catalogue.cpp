// libFuzzer target for the .mo reader: any bytes, as a damaged or hostile catalogue in locale/
// could hold them, must give a catalogue or a MoError, never a crash, and never more text than the
// file holds.

#include "kivy_translate/mo_catalogue.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const MoCatalogue catalogue = MoCatalogue::parse(bytes);
        qsizetype text = 0;
        for (auto it = catalogue.messages().cbegin(); it != catalogue.messages().cend(); ++it) {
            if (it.key().isEmpty())
                __builtin_trap();  // the header is no message
            text += it.key().size() + it.value().size();
        }
        if (text > qsizetype(size))
            __builtin_trap();  // decoding never makes more characters than bytes
    } catch (const MoError &) {
    }
    return 0;
}
