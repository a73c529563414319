/*
 * Implements a still-image service and its device over one file-level script. The service lists
 * the scripted devices and creates a device object only for a listed name. The device records each
 * lock, escape and written command in the script and serves reads from script.readable. Each write
 * moves the next queued reply into readable, so a reply becomes readable only after the command
 * that prompts it. Both object kinds count themselves in liveObjects from construction to their
 * last Release, so a test can see objects left unreleased. ResetScriptedSti replaces the whole
 * script, its counters included.
 */
#include "tests/support/scriptedstidevice.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Shared by every object made here and by the test through ScriptedSti; no lock guards it.
ScriptedStiDevice script;

class ScriptedDevice : public IStiDevice {
  public:
    ScriptedDevice() { ++script.liveObjects; }
    std::uint32_t AddRef() override { return ++references_; }
    // Objects start with one reference for their creator; the Release that brings the count to
    // zero deletes the object and removes it from liveObjects.
    std::uint32_t Release() override {
        const std::uint32_t left = --references_;
        if (left == 0) {
            --script.liveObjects;
            delete this;
        }
        return left;
    }
    StiResult LockDevice(std::uint32_t) override {
        ++script.locks;
        return sti::kOk;
    }
    StiResult UnLockDevice() override {
        ++script.unlocks;
        return sti::kOk;
    }
    StiResult Escape(std::uint32_t function, const void* in, std::uint32_t inSize, void*,
                     std::uint32_t, std::uint32_t* outUsed) override {
        if (outUsed != nullptr) {
            *outUsed = 0;
        }
        // Only the command escape is scripted; any other function is refused without being
        // recorded.
        if (function != sti::kCommandEscape) {
            return sti::kNotImplemented;
        }
        script.escapes.emplace_back(static_cast<const char*>(in), inSize);
        return script.escapeResult;
    }
    StiResult RawWriteCommand(const void* data, std::uint32_t size, void*) override {
        script.writes.emplace_back(static_cast<const char*>(data), size);
        // Replies accumulate in readable when the program writes several commands before it reads.
        if (!script.replies.empty()) {
            script.readable += script.replies.front();
            script.replies.pop_front();
        }
        return sti::kOk;
    }
    StiResult RawReadData(void* buffer, std::uint32_t* size, void*) override {
        // At most the caller's size is taken from the front of readable. A shorter read returns
        // end of data with the count actually given: with 10 bytes readable and 16 asked, the
        // result is 10 and kEndOfData; with 16 readable and 10 asked, it is 10 and kOk, leaving 6.
        const std::uint32_t count =
            static_cast<std::uint32_t>(std::min<std::size_t>(*size, script.readable.size()));
        std::memcpy(buffer, script.readable.data(), count);
        script.readable.erase(0, count);
        const bool whole = count == *size;
        *size = count;
        return whole ? sti::kOk : sti::kEndOfData;
    }

  private:
    ~ScriptedDevice() override = default;
    std::uint32_t references_ = 1;
};

class ScriptedStillImage : public IStillImage {
  public:
    ScriptedStillImage() { ++script.liveObjects; }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --references_;
        if (left == 0) {
            --script.liveObjects;
            delete this;
        }
        return left;
    }
    StiResult GetDeviceList(std::uint32_t, std::uint32_t, std::uint32_t* count,
                            void** buffer) override {
        // The records are kept in the service object, so the buffer handed out stays valid until
        // the next list call or the last release.
        records_.assign(script.devices.size(), STI_DEVICE_INFORMATIONW{});
        for (std::size_t i = 0; i < script.devices.size(); ++i) {
            STI_DEVICE_INFORMATIONW& record = records_[i];
            record.dwSize = sizeof record;
            const std::u16string& name = script.devices[i].internalName;
            // At most 127 units are copied, the terminator included when it fits within them.
            std::copy_n(name.c_str(), std::min<std::size_t>(name.size() + 1, 127),
                        record.szDeviceInternalName);
            // Points into the script, so the description stays valid only until the script is
            // reset.
            record.pszDeviceDescription = script.devices[i].description.c_str();
        }
        *count = static_cast<std::uint32_t>(records_.size());
        *buffer = records_.empty() ? nullptr : records_.data();
        return sti::kOk;
    }
    StiResult CreateDevice(const char16_t* internalName, std::uint32_t, IStiDevice** device,
                           void*) override {
        *device = nullptr;
        for (const auto& listed : script.devices) {
            // The whole name is compared; an unlisted name gives kNotFound and a null device.
            if (listed.internalName == internalName) {
                *device = new ScriptedDevice;
                return sti::kOk;
            }
        }
        return sti::kNotFound;
    }
    StiResult GetDeviceValue(const char16_t* internalName, const char16_t* valueName,
                             std::uint32_t* type, void* data, std::uint32_t* size) override {
        for (const auto& listed : script.devices) {
            if (listed.internalName != internalName ||
                std::u16string(valueName) != u"MatchingDeviceId") {
                continue;
            }
            const std::uint32_t bytes =
                static_cast<std::uint32_t>((listed.matchingDeviceId.size() + 1) * 2);
            if (type != nullptr) {
                *type = sti::kRegistryText;
            }
            // A null buffer only asks for the size.
            if (data == nullptr) {
                *size = bytes;
                return sti::kOk;
            }
            // Copies as many whole units as fit, cutting the id short to keep a terminator. A
            // 5-byte buffer gives 2 units, one character and the terminator, and reports 4 bytes;
            // a buffer under 2 bytes is refused.
            const std::uint32_t units = std::min(bytes, *size) / 2;
            if (units == 0) {
                return sti::kInvalidArgument;
            }
            auto* out = static_cast<char16_t*>(data);
            std::copy_n(listed.matchingDeviceId.c_str(), units - 1, out);
            out[units - 1] = u'\0';
            *size = units * 2;
            return sti::kOk;
        }
        return sti::kNotFound;
    }

  private:
    ~ScriptedStillImage() override = default;
    std::uint32_t references_ = 1;
    std::vector<STI_DEVICE_INFORMATIONW> records_;
};

}  // namespace

int ScriptedStiDevice::countCommands(const std::string& command) const {
    // Matches the whole COMMAND element, so a command whose name merely begins with another is not
    // counted for it.
    const std::string needle = "<COMMAND>" + command + "</COMMAND>";
    return static_cast<int>(std::count_if(writes.begin(), writes.end(), [&](const auto& write) {
        return write.find(needle) != std::string::npos;
    }));
}

ScriptedStiDevice& ScriptedSti() {
    return script;
}

void ResetScriptedSti() {
    // Devices, replies, logs and counters are replaced together.
    script = ScriptedStiDevice{};
}

StiResult ScriptedStiCreateInstance(void*, std::uint32_t version, IStillImage** stillImage, void*) {
    // A null out pointer or any version other than kVersion is refused.
    if (stillImage == nullptr || version != sti::kVersion) {
        return sti::kInvalidArgument;
    }
    *stillImage = new ScriptedStillImage;
    return sti::kOk;
}

std::string UsbReply(const std::string& xml, const std::string& raw) {
    // The prefix is the XML's length in 4 bytes, least significant first: a 300-byte XML gives 2C
    // 01 00 00. The raw bytes are not counted in it.
    const auto length = static_cast<std::uint32_t>(xml.size());
    std::string reply(4, '\0');
    for (int i = 0; i < 4; ++i) {
        reply[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return reply + xml + raw;
}

std::string UsbJob(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><JOB>" + inner + "</JOB>";
}
