/*
 * Keeps the simulated device's boxes and documents as folders and key=value text files under a
 * root: device.txt, box-<id>/box.txt, and box-<id>/doc-<8 hex digits>/document.txt with
 * page-<n>.tif or .jpg beside it. Nothing is cached: each query reads the files again, so files
 * changed by a test or by the add and delete methods are seen on the next call. Documents are
 * found by scanning the box folders in ascending id, and a folder without its .txt file is not
 * listed. Writers replace whole files.
 */
#include "tools/mfpsim/simulatorstore.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using KeyValues = std::map<std::string, std::string>;

// Reads "key=value" lines; lines without "=" are ignored.
std::optional<KeyValues> readKeyValues(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    KeyValues values;
    std::string line;
    while (std::getline(in, line)) {
        // Read in binary, so a CR before the LF is stripped here and files with CRLF line ends
        // read the same.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Split at the first '=', so a value may hold '='; a key given twice keeps its last value.
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            values[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

// Values may not hold line breaks; they are replaced by blanks.
std::string oneLine(std::string value) {
    std::replace(value.begin(), value.end(), '\n', ' ');
    std::replace(value.begin(), value.end(), '\r', ' ');
    return value;
}

bool writeKeyValues(const fs::path& path,
                    const std::vector<std::pair<std::string, std::string>>& values) {
    // Truncates, so the file holds only these keys; a failure to open or to write shows in the
    // stream state returned.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [key, value] : values) {
        out << key << '=' << oneLine(value) << '\n';
    }
    out.flush();
    return static_cast<bool>(out);
}

// At most 10 characters, summed in 64 bits so that ten decimal digits cannot overflow before the
// check: "4294967295" passes and "4294967296" fails. Base 10 refuses letters; base 16 takes either
// case.
std::optional<std::uint32_t> parseUnsigned(const std::string& text, int base = 10) {
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        }
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    if (value > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::int32_t intValue(const KeyValues& values, const std::string& key, std::int32_t fallback) {
    const auto it = values.find(key);
    if (it == values.end()) {
        return fallback;
    }
    try {
        // stol reads a leading number and throws when there is none or it is out of range, which
        // gives fallback; the result is cast to 32 bits.
        return static_cast<std::int32_t>(std::stol(it->second));
    } catch (...) {
        return fallback;
    }
}

std::string textValue(const KeyValues& values, const std::string& key) {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// Folder ids of the "box-<id>" folders under root, ascending.
std::vector<std::uint32_t> boxIds(const fs::path& root) {
    std::vector<std::uint32_t> ids;
    std::error_code ec;
    // A root that is missing or fails to read gives the ids found so far, possibly none.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("box-", 0) == 0 && it->is_directory(ec)) {
            // Names whose suffix is not a number, such as "box-x", are skipped.
            if (const auto id = parseUnsigned(name.substr(4))) {
                ids.push_back(*id);
            }
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<StoredDocument> readDocument(const fs::path& folder, std::uint32_t folderId) {
    const std::string name = folder.filename().string();
    // Twelve characters: "doc-" followed by eight hex digits, as fileIdHex writes them.
    if (name.rfind("doc-", 0) != 0 || name.size() != 12) {
        return std::nullopt;
    }
    const auto fileId = parseUnsigned(name.substr(4), 16);
    const auto values = readKeyValues(folder / "document.txt");
    if (!fileId || !values) {
        return std::nullopt;
    }
    StoredDocument document;
    document.fileId = *fileId;
    document.folderId = folderId;
    document.fileName = textValue(*values, "fileName");
    document.timestamp = textValue(*values, "timestamp");
    // A document without imageFormat counts as 1, which pageExtension treats as JPEG.
    document.imageFormat = intValue(*values, "imageFormat", 1);
    document.pages = intValue(*values, "pages", 0);
    document.xPixel = intValue(*values, "xPixel", 0);
    document.yPixel = intValue(*values, "yPixel", 0);
    document.xResolution = intValue(*values, "xResolution", 0);
    document.yResolution = intValue(*values, "yResolution", 0);
    document.attribute = static_cast<std::uint32_t>(intValue(*values, "attribute", 0));
    return document;
}

const char* pageExtension(int imageFormat) {
    // 0 means TIFF; every other value gives JPEG.
    return imageFormat == 0 ? ".tif" : ".jpg";
}

}  // namespace

std::string fileIdHex(std::uint32_t fileId) {
    char text[16];
    // Eight upper-case hex digits with leading zeros: 255 gives "000000FF"; 16 bytes hold them and
    // the terminator.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(fileId));
    return text;
}

SimulatorStore::SimulatorStore(fs::path root) : root_(std::move(root)) {}

std::string SimulatorStore::deviceName() const {
    const auto values = readKeyValues(root_ / "device.txt");
    const std::string name = values ? textValue(*values, "name") : std::string();
    // A missing file or an empty name gives the built-in default.
    return name.empty() ? std::string("Velnor MFP") : name;
}

bool SimulatorStore::sendsDeviceName() const {
    const auto values = readKeyValues(root_ / "device.txt");
    // True unless device.txt exists and sendsName is exactly "0".
    return !values || textValue(*values, "sendsName") != "0";
}

fs::path SimulatorStore::boxFolder(std::uint32_t folderId) const {
    return root_ / ("box-" + std::to_string(folderId));
}

std::vector<StoredBox> SimulatorStore::boxes() const {
    std::vector<StoredBox> result;
    for (std::uint32_t id : boxIds(root_)) {
        // A box folder without box.txt is not a box.
        if (auto box = findBox(id)) {
            result.push_back(std::move(*box));
        }
    }
    return result;
}

std::optional<StoredBox> SimulatorStore::findBox(std::uint32_t folderId) const {
    const auto values = readKeyValues(boxFolder(folderId) / "box.txt");
    if (!values) {
        return std::nullopt;
    }
    StoredBox box;
    box.folderId = folderId;
    box.name = textValue(*values, "name");
    box.attribute = static_cast<std::uint32_t>(intValue(*values, "attribute", 1));
    box.password = textValue(*values, "password");
    return box;
}

std::vector<StoredDocument> SimulatorStore::documents(std::uint32_t folderId) const {
    std::vector<StoredDocument> result;
    std::error_code ec;
    for (fs::directory_iterator it(boxFolder(folderId), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (auto document = readDocument(it->path(), folderId)) {
            result.push_back(std::move(*document));
        }
    }
    // Directory order is not defined, so documents are sorted by fileId.
    std::sort(result.begin(), result.end(),
              [](const StoredDocument& a, const StoredDocument& b) { return a.fileId < b.fileId; });
    return result;
}

std::optional<fs::path> SimulatorStore::documentFolder(std::uint32_t fileId) const {
    // Boxes are searched in ascending id and the first match wins, so a fileId stored in two boxes
    // resolves to the lower box.
    for (std::uint32_t id : boxIds(root_)) {
        const fs::path folder = boxFolder(id) / ("doc-" + fileIdHex(fileId));
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            return folder;
        }
    }
    return std::nullopt;
}

std::optional<StoredDocument> SimulatorStore::findDocument(std::uint32_t fileId) const {
    const auto folder = documentFolder(fileId);
    if (!folder) {
        return std::nullopt;
    }
    // The box id is taken back from the parent folder's name, after "box-".
    const auto folderId = parseUnsigned(folder->parent_path().filename().string().substr(4));
    return readDocument(*folder, folderId.value_or(0));
}

fs::path SimulatorStore::pagePath(const StoredDocument& document, int page) const {
    // Pages are numbered from 1; a page out of range gives an empty path.
    if (page < 1 || page > document.pages) {
        return {};
    }
    return boxFolder(document.folderId) / ("doc-" + fileIdHex(document.fileId)) /
           ("page-" + std::to_string(page) + pageExtension(document.imageFormat));
}

bool SimulatorStore::deleteDocument(std::uint32_t fileId) {
    const auto folder = documentFolder(fileId);
    if (!folder) {
        return false;
    }
    std::error_code ec;
    fs::remove_all(*folder, ec);
    // True only when the removal raised no error and the folder is gone.
    return !ec && !fs::exists(*folder, ec);
}

bool SimulatorStore::setDeviceName(const std::string& name, bool sendsName) {
    std::error_code ec;
    fs::create_directories(root_, ec);
    return !ec && writeKeyValues(root_ / "device.txt",
                                 {{"name", name}, {"sendsName", sendsName ? "1" : "0"}});
}

bool SimulatorStore::addBox(const StoredBox& box) {
    std::error_code ec;
    const fs::path folder = boxFolder(box.folderId);
    fs::create_directories(folder, ec);
    // An existing box's box.txt is overwritten.
    return !ec && writeKeyValues(folder / "box.txt", {{"name", box.name},
                                                      {"attribute", std::to_string(box.attribute)},
                                                      {"password", box.password}});
}

bool SimulatorStore::addDocument(const StoredDocument& document,
                                 const std::vector<std::string>& pageBytes) {
    std::error_code ec;
    // The box must exist already; this never creates one.
    if (!fs::is_directory(boxFolder(document.folderId), ec)) {
        return false;
    }
    const fs::path folder = boxFolder(document.folderId) / ("doc-" + fileIdHex(document.fileId));
    fs::create_directories(folder, ec);
    if (ec) {
        return false;
    }
    StoredDocument stored = document;
    // The page count comes from pageBytes, not from document.pages, and must be set before the
    // loop, since pagePath refuses a page beyond it.
    stored.pages = static_cast<int>(pageBytes.size());
    bool ok = writeKeyValues(folder / "document.txt",
                             {{"fileName", stored.fileName},
                              {"timestamp", stored.timestamp},
                              {"imageFormat", std::to_string(stored.imageFormat)},
                              {"pages", std::to_string(stored.pages)},
                              {"xPixel", std::to_string(stored.xPixel)},
                              {"yPixel", std::to_string(stored.yPixel)},
                              {"xResolution", std::to_string(stored.xResolution)},
                              {"yResolution", std::to_string(stored.yResolution)},
                              {"attribute", std::to_string(stored.attribute)}});
    for (int page = 1; ok && page <= stored.pages; ++page) {
        std::ofstream out(pagePath(stored, page), std::ios::binary | std::ios::trunc);
        const std::string& bytes = pageBytes[static_cast<size_t>(page - 1)];
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        ok = static_cast<bool>(out);
    }
    // On any failure the whole document folder is removed, so no half-written document is listed.
    if (!ok) {
        fs::remove_all(folder, ec);
    }
    return ok;
}
