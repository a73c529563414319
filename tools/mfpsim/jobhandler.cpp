/*
 * Turns job documents and page-download queries into the simulated device's answers. handleJob
 * logs each request, asks the misbehaviour rules for a decision and either answers from that
 * decision alone or passes it to answer(), which reads and changes the store under storeMutex_.
 * GETFILE and GETDATA work in order across calls through the channel's PageTransfer: GETFILE loads
 * and damages one page, then each GETDATA hands out the next chunk of it. handlePageDownload
 * serves the same page bytes in one reply, checking its query itself.
 */
#include "tools/mfpsim/jobhandler.h"

#include "tools/mfpsim/pagedamage.h"

#include <pugixml.hpp>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace {

// CODE values the response documents carry; kCodeLastChunk only ends the GETDATA that sends a
// page's final bytes.
constexpr int kCodeSuccess = 600;
constexpr int kCodeLastChunk = 603;
constexpr int kCodeUnknownCommand = 801;
constexpr int kCodeAuthentication = 807;
constexpr int kCodeNoFile = 808;
constexpr int kCodeNoSuchFile = 810;
constexpr int kCodeCannotDelete = 811;

// The elements under JOB/PARAM/STORAGE of a request.
struct JobRequest {
    std::string command;
    pugi::xml_node storage;
};

// Parses a child's text as a 32-bit unsigned number; a missing child, empty text or any non-digit
// (sign, space, hex) gives nullopt.
std::optional<std::uint32_t> unsignedChild(pugi::xml_node parent, const char* name) {
    const pugi::xml_node child = parent.child(name);
    if (!child) {
        return std::nullopt;
    }
    const std::string text = child.text().get();
    // At most 10 digits keeps std::stoull far below its own overflow, so only the range check
    // below can reject a digit string.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long long value = std::stoull(text);
    // A ten-digit value can still exceed 32 bits: "4294967296" passes the digit check and is
    // refused here.
    if (value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// A response document: JOB with CODE first.
class Response {
  public:
    // CODE is appended first, so it always precedes whatever add() puts under JOB.
    explicit Response(int code) {
        root_ = doc_.append_child("JOB");
        add("CODE", code);
    }
    pugi::xml_node root() { return root_; }
    // Numbers go out as decimal text; parent defaults to the JOB root, and a FOLDER or FILE node
    // can be passed to nest under it.
    void add(const char* name, long long value, pugi::xml_node parent = {}) {
        add(name, std::to_string(value), parent);
    }
    void add(const char* name, const std::string& text, pugi::xml_node parent = {}) {
        (parent ? parent : root_).append_child(name).text().set(text.c_str());
    }
    // Saved raw, with no indentation or newlines between elements.
    std::string text() const {
        std::ostringstream out;
        doc_.save(out, "", pugi::format_raw);
        return out.str();
    }

  private:
    pugi::xml_document doc_;
    pugi::xml_node root_;
};

std::string codeOnly(int code) {
    return Response(code).text();
}

// *ok is true when the whole file was read to its end and the path is non-empty; a file that fails
// to open leaves the stream failed without eof, so *ok is false.
std::string readFile(const std::filesystem::path& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *ok = static_cast<bool>(in) || in.eof();
    *ok = *ok && !path.empty();
    return bytes;
}

// The damage a page-body misbehaviour does; None for any other decision.
PageDamage PageDamageOf(const MisbehaviourDecision& decision) {
    switch (decision.kind) {
        case MisbehaviourKind::Html:
            return PageDamage::HtmlInstead;
        case MisbehaviourKind::Cut:
            return PageDamage::CutToThird;
        case MisbehaviourKind::Empty:
            return PageDamage::Emptied;
        case MisbehaviourKind::StripCount:
            // The strip count's size picks the damage: a value of 5 gives StripCountSmall, 100 or
            // more StripCountLarge.
            return decision.value < 100 ? PageDamage::StripCountSmall : PageDamage::StripCountLarge;
        case MisbehaviourKind::Garble:
            return PageDamage::StripGarbled;
        case MisbehaviourKind::Grey:
            return PageDamage::GreyJpeg;
        case MisbehaviourKind::Cmyk:
            return PageDamage::CmykJpeg;
        default:
            return PageDamage::None;
    }
}

// A body that starts like a response and then breaks off inside an element.
const char* kMalformedBody =
    "<?xml version=\"1.0\"?><JOB><CODE>600</CODE><FOLDER><FOLDERID>1</FOLDERNAME>";

}  // namespace

JobHandler::JobHandler(SimulatorStore& store, RequestLog& log, Misbehaviour& misbehaviour)
    : store_(store), log_(log), misbehaviour_(misbehaviour) {}

JobReply JobHandler::handleJob(const RequestOrigin& origin, const std::string& requestBody,
                               PageTransfer* transfer) {
    JobReply reply;
    pugi::xml_document request;
    // A body counts as a job document only when it parses and its root element is JOB; only then
    // is COMMAND read.
    const bool parsed = request.load_buffer(requestBody.data(), requestBody.size()) &&
                        request.document_element() &&
                        std::string(request.document_element().name()) == "JOB";
    if (parsed) {
        reply.command = request.document_element().child("COMMAND").text().get();
    }
    // Logged before any rule applies, so refused, stalled and unparsable requests are all
    // recorded, the last with an empty command.
    log_.record(origin.channel, origin.method, origin.target, reply.command, requestBody,
                origin.connection);

    // Rules are consulted even for an unparsed body, with an empty command, so a Refuse or Stall
    // can still answer it before the 400 below.
    const MisbehaviourDecision decision = misbehaviour_.decide(reply.command, false);
    switch (decision.kind) {
        // Refuse answers with a JOB document whose CODE is the rule's value; Status instead
        // changes the HTTP status and leaves the body empty.
        case MisbehaviourKind::Refuse:
            reply.body = codeOnly(decision.value);
            return reply;
        case MisbehaviourKind::Status:
            reply.httpStatus = decision.value;
            return reply;
        case MisbehaviourKind::Malformed:
            reply.body = kMalformedBody;
            return reply;
        case MisbehaviourKind::Stall:
            reply.misbehaviour = decision.kind;
            reply.stallSeconds = decision.value;
            return reply;
        case MisbehaviourKind::Drop:
        case MisbehaviourKind::Unsized:
            reply.misbehaviour = decision.kind;
            break;  // answered normally; the channel changes how it is sent
        default:
            break;  // answered normally; the answer changes (answer(), below)
    }
    // Reached only when no rule answered on its own; Drop and Unsized keep their mark on the reply
    // together with this 400.
    if (!parsed) {
        reply.httpStatus = 400;
        return reply;
    }
    // The decision goes along because Pages, XPixel, YPixel and the page-damage kinds alter the
    // normal answer.
    reply.body = answer(reply.command, requestBody, transfer, &reply.chunk, decision);
    return reply;
}

std::string JobHandler::answer(const std::string& command, const std::string& requestBody,
                               PageTransfer* transfer, std::string* chunk,
                               const MisbehaviourDecision& decision) {
    // handleJob already checked this body, so the parse succeeds and document_element() is the JOB
    // element.
    pugi::xml_document request;
    request.load_buffer(requestBody.data(), requestBody.size());
    const pugi::xml_node storage = request.document_element().child("PARAM").child("STORAGE");
    // Every branch below reads or changes the store, so the lock is held for the whole answer.
    std::lock_guard lock(storeMutex_);

    if (command == "LIST") {
        const auto folderId = unsignedChild(storage, "FOLDERID");
        // Without FOLDERID the reply lists the boxes, preceded by ROOTNAME only when the store
        // sends a device name.
        if (!folderId) {
            Response response(kCodeSuccess);
            if (store_.sendsDeviceName()) {
                response.add("ROOTNAME", store_.deviceName());
            }
            for (const StoredBox& box : store_.boxes()) {
                pugi::xml_node folder = response.root().append_child("FOLDER");
                response.add("FOLDERID", box.folderId, folder);
                response.add("FOLDERNAME", box.name, folder);
                response.add("ATTRIBUTE", box.attribute, folder);
            }
            return response.text();
        }
        // An unknown folder answers kCodeNoFile, the same code as a missing file.
        const auto box = store_.findBox(*folderId);
        if (!box) {
            return codeOnly(kCodeNoFile);
        }
        // A box with bit 0x10 set in its attribute needs a PASSWORD child equal to its stored
        // password; a missing child fails just as a wrong one does.
        if ((box->attribute & 0x10) != 0 &&
            (!storage.child("PASSWORD") ||
             box->password != storage.child("PASSWORD").text().get())) {
            return codeOnly(kCodeAuthentication);
        }
        Response response(kCodeSuccess);
        for (const StoredDocument& document : store_.documents(*folderId)) {
            pugi::xml_node file = response.root().append_child("FILE");
            response.add("FOLDERID", document.folderId, file);
            response.add("FOLDERNAME", box->name, file);
            response.add("FILEID", document.fileId, file);
            response.add("FILENAME", document.fileName, file);
            response.add("TIMESTAMP", document.timestamp, file);
            // A Pages rule changes only the count reported here; GETIMAGEINFO and GETFILE still
            // check pages against the stored document.
            response.add("PAGES",
                         decision.kind == MisbehaviourKind::Pages ? decision.value : document.pages,
                         file);
            response.add("IMAGEFORMAT", document.imageFormat, file);
            response.add("ATTRIBUTE", document.attribute, file);
        }
        return response.text();
    }
    if (command == "DELETE") {
        const auto fileId = unsignedChild(storage, "FILEID");
        if (!fileId || !store_.findDocument(*fileId)) {
            return codeOnly(kCodeNoSuchFile);
        }
        // A document that exists but could not be deleted answers kCodeCannotDelete rather than
        // kCodeNoSuchFile.
        return codeOnly(store_.deleteDocument(*fileId) ? kCodeSuccess : kCodeCannotDelete);
    }
    if (command == "GETIMAGEINFO") {
        const auto fileId = unsignedChild(storage, "FILEID");
        const auto page = unsignedChild(storage, "PAGE");
        const auto document = fileId ? store_.findDocument(*fileId) : std::nullopt;
        // Pages are numbered from 1: for a 3-page document PAGE 0 and PAGE 4 both answer
        // kCodeNoFile.
        if (!document || !page || *page < 1 ||
            *page > static_cast<std::uint32_t>(document->pages)) {
            return codeOnly(kCodeNoFile);
        }
        Response response(kCodeSuccess);
        // An XPixel or YPixel rule replaces the number with the rule's text as it stands, which
        // need not be numeric.
        if (decision.kind == MisbehaviourKind::XPixel) {
            response.add("XPIXEL", decision.text);
        } else {
            response.add("XPIXEL", document->xPixel);
        }
        if (decision.kind == MisbehaviourKind::YPixel) {
            response.add("YPIXEL", decision.text);
        } else {
            response.add("YPIXEL", document->yPixel);
        }
        response.add("XRESOLUTION", document->xResolution);
        response.add("YRESOLUTION", document->yResolution);
        return response.text();
    }
    // The transfer is reset first, so a GETFILE that fails leaves nothing selected and a following
    // GETDATA answers kCodeNoFile; without a transfer GETFILE falls through to
    // kCodeUnknownCommand.
    if (command == "GETFILE" && transfer != nullptr) {
        *transfer = PageTransfer{};
        const auto fileId = unsignedChild(storage, "FILEID");
        const auto page = unsignedChild(storage, "PAGENUMBER");
        const auto document = fileId ? store_.findDocument(*fileId) : std::nullopt;
        if (!document || !page || *page < 1 ||
            *page > static_cast<std::uint32_t>(document->pages)) {
            return codeOnly(kCodeNoFile);
        }
        bool ok = false;
        // Page bytes are read straight from the store's file for that page, checked against the
        // same 1-based range as GETIMAGEINFO.
        transfer->bytes = readFile(store_.pagePath(*document, static_cast<int>(*page)), &ok);
        if (!ok) {
            transfer->bytes.clear();
            return codeOnly(kCodeNoFile);
        }
        // Damage is applied once here, so every GETDATA chunk of this page comes from the damaged
        // bytes.
        transfer->bytes = DamagedPage(std::move(transfer->bytes), PageDamageOf(decision));
        transfer->selected = true;
        return codeOnly(kCodeSuccess);
    }
    if (command == "GETDATA" && transfer != nullptr) {
        if (!transfer->selected) {
            return codeOnly(kCodeNoFile);
        }
        // Hands out at most kDataChunkBytes from the current offset: a 150000-byte page goes out
        // as 65536, 65536 and 18928 bytes.
        const size_t size = std::min(kDataChunkBytes, transfer->bytes.size() - transfer->offset);
        *chunk = transfer->bytes.substr(transfer->offset, size);
        transfer->offset += size;
        // The chunk that reaches the end answers kCodeLastChunk and clears the transfer, so
        // another GETDATA needs a new GETFILE.
        const bool last = transfer->offset >= transfer->bytes.size();
        Response response(last ? kCodeLastChunk : kCodeSuccess);
        response.add("DATASIZE", static_cast<long long>(size));
        if (last) {
            *transfer = PageTransfer{};
        }
        return response.text();
    }
    // Also answers GETFILE and GETDATA when the channel passed no transfer.
    return codeOnly(kCodeUnknownCommand);
}

PageReply JobHandler::handlePageDownload(const std::string& target,
                                         const std::map<std::string, std::string>& query,
                                         const std::string& connection) {
    // Logged before the rules apply, with no command or body, so refused and stalled downloads are
    // recorded too.
    log_.record("http", "GET", target, "", "", connection);
    PageReply reply;
    const MisbehaviourDecision decision = misbehaviour_.decide("", true);
    // Unlike the job channel, Refuse here also becomes an HTTP status, with the rule's value and
    // no body.
    if (decision.kind == MisbehaviourKind::Refuse || decision.kind == MisbehaviourKind::Status) {
        reply.httpStatus = decision.value;
        return reply;
    }
    if (decision.kind == MisbehaviourKind::Stall) {
        reply.misbehaviour = decision.kind;
        reply.stallSeconds = decision.value;
        return reply;
    }
    if (decision.kind == MisbehaviourKind::Drop || decision.kind == MisbehaviourKind::Unsized) {
        reply.misbehaviour = decision.kind;
    }
    // Drop, Unsized and Trickle only mark the reply and fall through, so the page is still read
    // and the server changes how it is sent; a non-positive rate becomes 1 byte per second.
    if (decision.kind == MisbehaviourKind::Trickle) {
        reply.misbehaviour = decision.kind;
        reply.trickleBytesPerSecond = decision.value > 0 ? decision.value : 1;
    }

    const auto fileIdText = query.find("FileID");
    const auto pageText = query.find("PageNumber");
    // FileID must be exactly 8 uppercase hex digits and PageNumber 1 to 9 decimal digits, so
    // neither conversion below can overflow: "0000001A" becomes file 26.
    if (fileIdText == query.end() || pageText == query.end() || fileIdText->second.size() != 8 ||
        fileIdText->second.find_first_not_of("0123456789ABCDEF") != std::string::npos ||
        pageText->second.empty() || pageText->second.size() > 9 ||
        pageText->second.find_first_not_of("0123456789") != std::string::npos) {
        reply.httpStatus = 400;
        return reply;
    }
    const auto fileId = static_cast<std::uint32_t>(std::stoul(fileIdText->second, nullptr, 16));
    const int page = std::stoi(pageText->second);
    // Locked only for the store lookups and the read; the checks above need no store.
    std::lock_guard lock(storeMutex_);
    const auto document = store_.findDocument(fileId);
    if (!document || page < 1 || page > document->pages) {
        reply.httpStatus = 404;
        return reply;
    }
    bool ok = false;
    reply.bytes = readFile(store_.pagePath(*document, page), &ok);
    if (!ok) {
        reply.bytes.clear();
        reply.httpStatus = 404;
        return reply;
    }
    reply.bytes = DamagedPage(std::move(reply.bytes), PageDamageOf(decision));
    // Image format 0 is served as TIFF and every other value as JPEG.
    reply.contentType = document->imageFormat == 0 ? "image/tiff" : "image/jpeg";
    return reply;
}
