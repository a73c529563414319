/*
 * Turns rule texts into MisbehaviourRule values and decides, for each request, which rule applies.
 * setRules parses every text before touching the list, then swaps the new list in under the mutex.
 * decide walks the list in order under the same mutex, matches each target against the request and
 * counts the request against the rule's skip. Each rule's seen count therefore starts at 0
 * whenever the rules are replaced.
 */
#include "tools/mfpsim/misbehaviour.h"

#include <cstdlib>

namespace {

// At most 9 digits, so atoi cannot overflow an int (999999999 fits); a sign or any other character
// is refused.
std::optional<int> parseNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    return std::atoi(text.c_str());
}

// An integer text as a device might send it: an optional minus and up to 12 digits.
bool isIntegerText(const std::string& text) {
    // digits is how many leading characters to pass over: 1 for a minus. "-" alone and "" fail,
    // while "-2147483648" passes, so the text may exceed what an int holds.
    const size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > digits && text.size() - digits <= 12 &&
           text.find_first_not_of("0123456789", digits) == std::string::npos;
}

}  // namespace

std::optional<MisbehaviourRule> parseMisbehaviourRule(const std::string& text) {
    MisbehaviourRule rule;
    std::string body = text;
    // The skip is cut off first, so it may follow any kind: "refuse:LIST:5@2" gives skip 2 and
    // leaves body "refuse:LIST:5".
    if (const auto at = body.find('@'); at != std::string::npos) {
        const auto skip = parseNumber(body.substr(at + 1));
        if (!skip) {
            return std::nullopt;
        }
        rule.skip = *skip;
        body.resize(at);
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const auto colon = body.find(':', start);
        // When colon is npos, colon - start takes the rest of the text as the last part.
        parts.push_back(body.substr(start, colon - start));
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    // Two or three parts with a non-empty target are needed: "drop::" fails and so does "a:b:c:d".
    if (parts.size() < 2 || parts.size() > 3 || parts[1].empty()) {
        return std::nullopt;
    }
    const std::string& kind = parts[0];
    if (kind == "refuse") {
        rule.kind = MisbehaviourKind::Refuse;
    } else if (kind == "status") {
        rule.kind = MisbehaviourKind::Status;
    } else if (kind == "stall") {
        rule.kind = MisbehaviourKind::Stall;
        // Defaults, replaced when the rule gives a third part.
        rule.value = 120;
    } else if (kind == "drop") {
        rule.kind = MisbehaviourKind::Drop;
    } else if (kind == "malformed") {
        rule.kind = MisbehaviourKind::Malformed;
    } else if (kind == "unsized") {
        rule.kind = MisbehaviourKind::Unsized;
    } else if (kind == "html") {
        rule.kind = MisbehaviourKind::Html;
    } else if (kind == "cut") {
        rule.kind = MisbehaviourKind::Cut;
    } else if (kind == "empty") {
        rule.kind = MisbehaviourKind::Empty;
    } else if (kind == "stripcount") {
        rule.kind = MisbehaviourKind::StripCount;
    } else if (kind == "garble") {
        rule.kind = MisbehaviourKind::Garble;
    } else if (kind == "grey") {
        rule.kind = MisbehaviourKind::Grey;
    } else if (kind == "cmyk") {
        rule.kind = MisbehaviourKind::Cmyk;
    } else if (kind == "trickle") {
        rule.kind = MisbehaviourKind::Trickle;
        rule.value = 8;
    } else if (kind == "xpixel" || kind == "ypixel") {
        rule.kind = kind == "xpixel" ? MisbehaviourKind::XPixel : MisbehaviourKind::YPixel;
        // Returns here so the value stays text and never goes through parseNumber, which would
        // refuse a minus.
        if (parts.size() != 3 || !isIntegerText(parts[2])) {
            return std::nullopt;
        }
        rule.target = parts[1];
        rule.text = parts[2];
        return rule;
    } else if (kind == "pages") {
        rule.kind = MisbehaviourKind::Pages;
    } else {
        return std::nullopt;
    }
    rule.target = parts[1];
    // These kinds have no default value, so a rule such as "refuse:all" is rejected.
    const bool needsValue = rule.kind == MisbehaviourKind::Refuse ||
                            rule.kind == MisbehaviourKind::Status ||
                            rule.kind == MisbehaviourKind::StripCount ||
                            rule.kind == MisbehaviourKind::Pages;
    if (parts.size() == 3) {
        const auto value = parseNumber(parts[2]);
        if (!value) {
            return std::nullopt;
        }
        rule.value = *value;
    } else if (needsValue) {
        return std::nullopt;
    }
    return rule;
}

bool Misbehaviour::setRules(const std::vector<std::string>& texts) {
    std::vector<ActiveRule> parsed;
    for (const auto& text : texts) {
        const auto rule = parseMisbehaviourRule(text);
        if (!rule) {
            return false;
        }
        parsed.push_back({*rule, 0});
    }
    std::lock_guard lock(mutex_);
    rules_ = std::move(parsed);
    return true;
}

void Misbehaviour::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

MisbehaviourDecision Misbehaviour::decide(const std::string& command, bool isPageDownload) {
    std::lock_guard lock(mutex_);
    for (auto& active : rules_) {
        const std::string& target = active.rule.target;
        const bool matches = target == "all" || (isPageDownload && target == "loadimg") ||
                             (!isPageDownload && (target == "scanbox" || target == command));
        if (!matches) {
            continue;
        }
        // A matching rule still within its skip answers normally and ends the search, so later
        // rules do not see this request. With skip 2 the first two matches get None and the third
        // gets the rule's kind.
        if (active.seen++ < active.rule.skip) {
            return {};
        }
        return {active.rule.kind, active.rule.value, active.rule.text};
    }
    return {};
}
