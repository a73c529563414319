// The HTTP-XML transport library: GetHTTPXML fills the program's table of entry points with
// the operations below. Every entry point catches everything: no exception leaves the library.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "family/tarvin/tarvin.h"
#include "family/tarvin/httpexchange.h"
#include "family/tarvin/jobdocument.h"
#include "family/tarvin/transferwatch.h"

// Gives the two exported entry points C linkage and default visibility, so the program can look
// them up by name; everything in the anonymous namespace is reached only through the filled table.
#define TARVIN_EXPORT extern "C" __attribute__((visibility("default")))

// The handle behind OpenConnection holds only the host text; each exchange builds its URL from it
// together with the caller's port and path.
struct Connection {
    static constexpr std::uint32_t kAlive = 0x436F6E6E;  // "Conn"
    // Set to kAlive when the handle is made and zeroed by CloseConnection just before delete;
    // usable() requires it, so each entry point that takes a connection refuses a handle with any
    // other marker.
    std::uint32_t marker = kAlive;
    std::string host;
};

namespace {

// Page files larger than this are refused.
constexpr std::uint64_t kMaxDownloadBytes = 512ull << 20;

bool usable(const Connection* connection) {
    return connection != nullptr && connection->marker == Connection::kAlive;
}

// Runs the body and turns any exception into the failure value.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) {
    // Each slot returns a plain value across a C boundary, so an exception such as std::bad_alloc
    // from building strings becomes the slot's failure value (0 or null) instead of leaving the
    // library.
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// nothrow new turns a lack of memory into null directly; when setElementNames rejects the table,
// the half-built document is freed, so the caller gets null and owns nothing.
JobDocument* NewJob(const char* const* elementNames) {
    return guarded<JobDocument*>(nullptr, [&]() -> JobDocument* {
        auto* document = new (std::nothrow) JobDocument;
        if (document != nullptr && !document->setElementNames(elementNames)) {
            delete document;
            return nullptr;
        }
        return document;
    });
}

// Deleting null does nothing, which gives the slot its null-is-ignored rule.
void FreeJob(JobDocument* document) {
    delete document;
}

int ClearJob(JobDocument* document) {
    return guarded(0, [&] {
        if (document == nullptr) {
            return 0;
        }
        document->clear();
        return 1;
    });
}

std::uint32_t EncodedJobSize(JobDocument* document) {
    return document == nullptr ? 0u : static_cast<std::uint32_t>(document->encoded.size());
}

// Both int arguments are ignored and path is only checked for null: the encoded bytes do not
// depend on it, and PostJob passes its own path when it sends.
int EncodeJobRequest(JobDocument* document, int, const char* path, int) {
    return guarded(
        0, [&] { return document != nullptr && path != nullptr && document->encode() ? 1 : 0; });
}

int CopyEncodedJob(JobDocument* document, char* buffer, std::uint32_t bufferSize,
                   std::uint32_t* written) {
    // *written is zeroed first, so a refusal always reports 0.
    if (written != nullptr) {
        *written = 0;
    }
    // A buffer one byte short fails as a whole rather than truncating: 300 encoded bytes into a
    // 299-byte buffer copy nothing. No terminator is written, so a buffer of exactly the encoded
    // size is enough.
    if (document == nullptr || buffer == nullptr || document->encoded.empty() ||
        document->encoded.size() > bufferSize) {
        return 0;
    }
    std::memcpy(buffer, document->encoded.data(), document->encoded.size());
    if (written != nullptr) {
        *written = static_cast<std::uint32_t>(document->encoded.size());
    }
    return 1;
}

int DecodeJobResponse(JobDocument* document, const char* bytes, std::uint32_t length) {
    return guarded(0, [&] {
        // A length of 0 still reaches decodeResponse, which fails it for lacking a root element
        // and so leaves the document without a response.
        return document != nullptr && bytes != nullptr && document->decodeResponse(bytes, length)
                   ? 1
                   : 0;
    });
}

int SetJobAttribute(JobDocument* document, const char* name, const char* value) {
    return guarded(0, [&] {
        return document != nullptr && name != nullptr && value != nullptr &&
                       document->setAttribute(name, value)
                   ? 1
                   : 0;
    });
}

int OpenElement(JobDocument* document, int elementId) {
    return guarded(0,
                   [&] { return document != nullptr && document->openElement(elementId) ? 1 : 0; });
}

int CloseElement(JobDocument* document) {
    return document != nullptr && document->closeElement() ? 1 : 0;
}

int AddTextElement(JobDocument* document, int elementId, const char* text) {
    return guarded(0, [&] {
        return document != nullptr && text != nullptr && document->addTextElement(elementId, text)
                   ? 1
                   : 0;
    });
}

// std::to_string gives plain decimal, so -5 becomes the element content "-5".
int AddNumberElement(JobDocument* document, int elementId, std::int32_t value) {
    return guarded(0, [&] {
        return document != nullptr && document->addTextElement(elementId, std::to_string(value))
                   ? 1
                   : 0;
    });
}

// The width argument is not used and to_string never pads: 7 becomes "7", not "00000007".
int AddNumberElementEx(JobDocument* document, int elementId, std::uint32_t value, int) {
    return guarded(0, [&] {
        return document != nullptr && document->addTextElement(elementId, std::to_string(value))
                   ? 1
                   : 0;
    });
}

JobNode* FirstNode(JobDocument* document, int filter) {
    return document == nullptr ? nullptr : document->firstNode(filter);
}

JobNode* NextNode(JobDocument* document, int filter) {
    return document == nullptr ? nullptr : document->nextNode(filter);
}

int NodeElementId(JobNode* node) {
    return node == nullptr ? -1 : node->elementId;
}

// For an element without content, pugixml's text().get() gives an empty string rather than null.
// The pointer aims into the parsed tree, so it lives only as long as that response.
const char* NodeText(JobNode* node) {
    return node == nullptr ? "" : node->element.text().get();
}

// parseSigned32 accepts blanks around the digits, so " 42 " gives 42, while "4x" and "2147483648"
// fail.
int NodeNumber(JobNode* node, std::int32_t* value) {
    return node != nullptr && value != nullptr && parseSigned32(node->element.text().get(), value)
               ? 1
               : 0;
}

// Parsed as in NodeNumber, but unsigned: "4294967295" succeeds and "4294967296" fails.
int NodeNumberEx(JobNode* node, std::uint32_t* value) {
    return node != nullptr && value != nullptr && parseUnsigned32(node->element.text().get(), value)
               ? 1
               : 0;
}

int SetCommandCode(JobDocument* document, std::uint32_t code) {
    if (document == nullptr) {
        return 0;
    }
    // Only stored; neither PostJob nor DownloadToFile reads it.
    document->commandCode = code;
    return 1;
}

std::uint32_t GetCommandCode(JobDocument* document) {
    return document == nullptr ? 0u : document->commandCode;
}

Connection* OpenConnection(const char* host) {
    return guarded<Connection*>(nullptr, [&]() -> Connection* {
        // makeUrl returns empty for an unusable host, so a probe with a fixed port 80 and the path
        // "/" tests the host alone. Nothing is connected here.
        if (host == nullptr || makeUrl(host, 80, "/", "").empty()) {
            return nullptr;
        }
        auto* connection = new (std::nothrow) Connection;
        if (connection != nullptr) {
            connection->host = host;
        }
        return connection;
    });
}

void CloseConnection(Connection* connection) {
    // A handle that fails usable(), null included, is left alone.
    if (usable(connection)) {
        connection->marker = 0;
        delete connection;
    }
}

int PostJob(Connection* connection, std::uint16_t port, const char* path, JobDocument* document) {
    return guarded(0, [&] {
        if (!usable(connection) || path == nullptr || document == nullptr) {
            return 0;
        }
        const std::string url = makeUrl(connection->host, port, path, "");
        // The request is encoded anew from the current tree on every post, so an earlier
        // EncodeJobRequest is not required; encode fails once the tree holds a parsed response, so
        // a second PostJob without ClearJob returns 0.
        if (url.empty() || !document->encode()) {
            return 0;
        }
        std::string response;
        const std::string request = document->encoded;
        const ExchangeResult result = postXml(url, request, &response, kMaxResponseBytes);
        if (!result.ok()) {
            document->decodeResponse("", 0);  // leaves no response behind
            return 0;
        }
        // A 200 answer that is not a single-root XML document still fails here, and decodeResponse
        // then leaves no response either.
        return document->decodeResponse(response.data(), response.size()) ? 1 : 0;
    });
}

// Removes the file, ignoring a file that is not there.
void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}

int DownloadToFile(Connection* connection, std::uint16_t port, const char* path,
                   JobDocument* document, const char* filePath, int) {
    return guarded(0, [&] {
        if (!usable(connection) || path == nullptr || document == nullptr || filePath == nullptr ||
            *filePath == '\0') {
            return 0;
        }
        const std::string target = filePath;
        // The query comes from the document's attributes in the order set: FileID=7 and then
        // page=2 give "?FileID=7&page=2". The elements and the command code are not sent, and the
        // trailing int is ignored.
        const std::string url = makeUrl(connection->host, port, path, document->attributeQuery());
        if (url.empty()) {
            return 0;
        }
        // The body goes to a temporary file beside the target, which is renamed over it only
        // when the whole body is there: a failed download never leaves a file that looks whole.
        std::vector<char> temporary(target.begin(), target.end());
        const char suffix[] = ".XXXXXX";
        // sizeof counts the terminator, so the name keeps the null byte mkstemp needs:
        // "/tmp/p1.jpg" becomes "/tmp/p1.jpg.XXXXXX", whose six X's mkstemp replaces in place.
        temporary.insert(temporary.end(), suffix, suffix + sizeof suffix);
        const int fd = ::mkstemp(temporary.data());
        if (fd < 0) {
            // Without a temporary file nothing can be downloaded; the target is still removed, so
            // no older file is left at filePath after a 0.
            removeFile(target);
            return 0;
        }
        ::fchmod(fd, 0644);
        std::uint64_t written = 0;
        const ExchangeResult result = downloadTo(url, fd, kMaxDownloadBytes, &written);
        // close can report a write error that was deferred; that counts as a failed download as
        // well.
        const bool closed = ::close(fd) == 0;
        // The temporary file sits beside the target, so rename stays within one filesystem and
        // replaces the target in one step.
        if (result.ok() && closed && ::rename(temporary.data(), target.c_str()) == 0) {
            return 1;
        }
        // On any failure both go: the partial temporary file and any older file at the target.
        removeFile(temporary.data());
        removeFile(target);
        return 0;
    });
}

}  // namespace

// Optional export, looked up by name beside GetHTTPXML: every transfer later started on the
// calling thread is given up within about a second once *flag is non-zero; null clears the
// thread's flag. The flag must outlive the transfers made while it is set.
TARVIN_EXPORT void SetTransferCancelFlag(const std::atomic<std::int32_t>* flag) {
    // The flag is stored per thread, and each TransferWatch reads it when it is made, so only
    // transfers started on this thread afterwards see a change.
    setThreadCancelFlag(flag);
}

TARVIN_EXPORT int GetHTTPXML(HttpXmlTable* table, std::uint32_t tableSize) {
    return guarded(0, [&] {
        // The exact size check refuses a table laid out for another pointer width (224 against 448
        // bytes). initialiseHttp runs on every call, which it allows.
        if (table == nullptr || tableSize != kHttpXmlTableBytes || !initialiseHttp()) {
            return 0;
        }
        // The table is built in a zeroed local and copied in one assignment, so unset slots stay
        // null and an exception before the copy leaves *table untouched.
        HttpXmlTable filled{};
        filled.newJob = NewJob;
        filled.freeJob = FreeJob;
        filled.clearJob = ClearJob;
        filled.encodedJobSize = EncodedJobSize;
        filled.encodeJobRequest = EncodeJobRequest;
        filled.copyEncodedJob = CopyEncodedJob;
        filled.decodeJobResponse = DecodeJobResponse;
        filled.setJobAttribute = SetJobAttribute;
        filled.openElement = OpenElement;
        filled.closeElement = CloseElement;
        filled.addTextElement = AddTextElement;
        filled.addNumberElement = AddNumberElement;
        filled.addNumberElementEx = AddNumberElementEx;
        filled.firstNode = FirstNode;
        filled.nextNode = NextNode;
        filled.nodeElementId = NodeElementId;
        filled.nodeText = NodeText;
        filled.nodeNumber = NodeNumber;
        filled.nodeNumberEx = NodeNumberEx;
        filled.setCommandCode = SetCommandCode;
        filled.getCommandCode = GetCommandCode;
        filled.openConnection = OpenConnection;
        filled.closeConnection = CloseConnection;
        filled.downloadToFile = DownloadToFile;
        filled.postJob = PostJob;
        *table = filled;
        return 1;
    });
}
