/*
 * Finds the transport's optional cancel export by looking up its name from the address of the
 * transport table's downloadToFile entry. TransferCancelScope uses it to hand the caller's flag to
 * the transport on construction and clear it with null on destruction.
 */
#include "device/transfercancel.h"

#include "device/devicelibraries.h"
#include "platform/dynlib.h"

SetTransferCancelFlagFunction TransportCancelEntry() {
    const HttpXmlTable* table = TransportTable();
    if (table == nullptr || table->downloadToFile == nullptr) {
        return nullptr;
    }
    const platform::SymbolLookup found = platform::findSymbolBeside(
        reinterpret_cast<const void*>(table->downloadToFile), kSetTransferCancelFlagExport);
    return reinterpret_cast<SetTransferCancelFlagFunction>(found.address);
}

TransferCancelScope::TransferCancelScope(const std::atomic<std::int32_t>* flag) {
    if (flag == nullptr) {
        return;
    }
    setFlag_ = TransportCancelEntry();
    if (setFlag_ != nullptr) {
        setFlag_(flag);
    }
}

// Clears only when the constructor installed a flag, so a scope built with a null flag or without
// the export leaves the thread's flag alone.
TransferCancelScope::~TransferCancelScope() {
    if (setFlag_ != nullptr) {
        setFlag_(nullptr);
    }
}
