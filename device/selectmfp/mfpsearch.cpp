/*
 * Asks the bound search agent for the MFPs it detects, using the port-taking entry point when the
 * agent has one and the default-port one otherwise. It copies each returned record's name and
 * address fields into the two lists, then hands the record block back to the agent.
 */
#include "device/selectmfp/mfpsearch.h"

#include "app/binding/applicationlibraries.h"
#include "device/textkey.h"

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
    // A null block adds nothing; the block is released only when the agent offers its release
    // entry point, and only after every record has been copied.
    if (records != nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) {
            names.append(FieldText(records[i].name, std::size(records[i].name)));
            addresses.append(FieldText(records[i].address, std::size(records[i].address)));
        }
        if (auto release = agent.SSAFreeMFPAddrW()) {
            release(records);
        }
    }
}
