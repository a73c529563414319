#pragma once
// Cancelling a transfer in progress. The transport's table of entry points has no way to stop a
// transfer once it runs; a transport library may export, beside GetHTTPXML,
//
//   extern "C" void SetTransferCancelFlag(const std::atomic<std::int32_t>* flag);
//
// which makes every transfer later started on the calling thread give up within about a second
// once *flag is non-zero (null: no flag for this thread). The export is looked up where the bound
// transport lives; a transport without it still works, its transfers just run to their own
// time limits.

#include <atomic>
#include <cstdint>

// The name of the optional export.
inline constexpr const char* kSetTransferCancelFlagExport = "SetTransferCancelFlag";
using SetTransferCancelFlagFunction = void (*)(const std::atomic<std::int32_t>* flag);

// Hands `flag` to the bound transport for the transfers of the calling thread while the object
// lives, and takes it back when it goes. Does nothing for a null flag or a transport that lacks
// the export. Not copyable; create and destroy it on the same thread.
class TransferCancelScope {
  public:
    explicit TransferCancelScope(const std::atomic<std::int32_t>* flag);
    ~TransferCancelScope();
    TransferCancelScope(const TransferCancelScope&) = delete;
    TransferCancelScope& operator=(const TransferCancelScope&) = delete;

    // True when the transport took the flag.
    bool active() const { return setFlag_ != nullptr; }

  private:
    SetTransferCancelFlagFunction setFlag_ = nullptr;
};

// The optional export of the bound transport, or null when there is none.
SetTransferCancelFlagFunction TransportCancelEntry();
