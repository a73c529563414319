#include "device/selectmfp/mfpsearch.h"

#include "app/binding/applicationlibraries.h"

namespace {

// A text of one of the record's zero-terminated UTF-16 fields, read no further than the field.
QString RecordText(const char16_t* field, std::size_t units) {
    std::size_t length = 0;
    while (length < units && field[length] != 0) {
        ++length;
    }
    return QString::fromUtf16(field, static_cast<qsizetype>(length));
}

}  // namespace

void SearchMfps(void* window, std::uint32_t port, QStringList& names, QStringList& addresses) {
    const CSearchAgentLibrary& agent = Libraries().searchAgent;
    std::uint32_t count = 0;
    MfpAddressRecord* records = nullptr;
    if (auto search = agent.SSAGetDetectedMFPAddrSpecifyPortW()) {
        records = search(window, 0, &count, 0, port);
    } else if (auto searchDefault = agent.SSAGetDetectedMFPAddrW()) {
        records = searchDefault(window, 0, &count, 0);
    } else {
        return;
    }
    if (records != nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) {
            names.append(RecordText(records[i].name, std::size(records[i].name)));
            addresses.append(RecordText(records[i].address, std::size(records[i].address)));
        }
        if (auto release = agent.SSAFreeMFPAddrW()) {
            release(records);
        }
    }
}
