/*
 * Converts a SettingsModel to and from JSON. SettingsToJson walks the model's controls, writes
 * each under its page object by control kind, then adds the fields outside the control list:
 * output times, forwarding target, bus set points, Contact ID channels and the two CID grids.
 * SettingsFromJson walks the input's pages and matches each key first to a control of that page,
 * then to those extra fields. A Reader gathers every problem instead of stopping at the first.
 * When any problem was found, a SettingsJsonError listing them all is thrown; otherwise recipient
 * lists are refreshed and dependencies applied for the device type. SettingsFromJsonText parses
 * the text first and tracks the key path so that a parse error names where it happened.
 */
#include "config/settings_json.h"

#include <algorithm>
#include <map>

#include "foundation/strings.h"

namespace morvane {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

const char* const kBusPage = "BUS panel";
const char* const kCidPage = "CID/SMS";
const char* const kMonitorPage = "Távfelügyelet";
const char* const kOtherPage = "Egyéb";

// Bit i becomes the number i+1, so mask 0x05 gives [1,3] and mask 0 gives an empty list.
ordered_json MaskToJson(uint8_t mask) {
    ordered_json a = ordered_json::array();
    for (int i = 0; i < 8; ++i)
        if (mask & (1u << i)) a.push_back(i + 1);
    return a;
}

// Each check records a "where: what" problem and returns false, leaving its output untouched, so
// callers simply skip the store.
class Reader {
public:
    std::vector<std::string> problems;

    void Problem(const std::string& where, const std::string& what) { problems.push_back(where + ": " + what); }

    bool Int(const json& v, const std::string& where, int lo, int hi, int& out) {
        // Only JSON integers pass, so 3.0 is refused; unsigned values above 2^62 are also refused
        // before get<long long>.
        if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<unsigned long long>() > (1ull << 62))) {
            Problem(where, "expected an integer");
            return false;
        }
        const auto n = v.get<long long>();
        // The range is inclusive: with lo 3 and hi 180, the value 181 gives "outside 3..180".
        if (n < lo || n > hi) {
            Problem(where, "outside " + std::to_string(lo) + ".." + std::to_string(hi));
            return false;
        }
        out = int(n);
        return true;
    }

    bool Text(const json& v, const std::string& where, std::string& out) {
        if (!v.is_string()) {
            Problem(where, "expected a text");
            return false;
        }
        out = v.get<std::string>();
        return true;
    }

    // Each element must be an integer 1..8 and sets bit n-1, so [1,3] gives 0x05 and a repeated
    // number sets the same bit again. The first bad element stops the read without touching out;
    // an empty list gives 0.
    bool Mask(const json& v, const std::string& where, uint8_t& out) {
        if (!v.is_array()) {
            Problem(where, "expected a list of phone numbers 1..8");
            return false;
        }
        uint8_t mask = 0;
        for (const json& e : v) {
            int n = 0;
            if (!Int(e, where, 1, 8, n)) return false;
            mask |= uint8_t(1u << (n - 1));
        }
        out = mask;
        return true;
    }
};

// Stores only a value that passed its check, so a bad value leaves the model's previous value
// while the problem is recorded.
void ReadControl(Reader& r, SettingsModel& m, const SettingControl& c, const json& v, const std::string& where) {
    const std::string key = c.Key();
    switch (c.kind) {
    case ControlKind::kSpin: {
        int n = 0;
        if (r.Int(v, where, c.minValue, c.maxValue, n)) m.SetValue(key, n);
        break;
    }
    case ControlKind::kCheck:
        if (v.is_boolean())
            m.SetChecked(key, v.get<bool>());
        else
            r.Problem(where, "expected true or false");
        break;
    case ControlKind::kChoice: {
        int n = 0;
        // A choice takes -1 up to its item count minus one; with 4 items that is -1..3.
        if (r.Int(v, where, -1, int(c.items.size()) - 1, n)) m.SetValue(key, n);
        break;
    }
    case ControlKind::kEditChoice:
    case ControlKind::kText:
    case ControlKind::kPhone: {
        std::string t;
        if (r.Text(v, where, t)) m.SetText(key, t);
        break;
    }
    case ControlKind::kList: {
        uint8_t mask = 0;
        if (r.Mask(v, where, mask)) m.SetMask(key, mask);
        break;
    }
    }
}

// Rows are placed by their "row" number 1..kCidRows, not by list position. A bad row is reported
// and skipped while the other rows are still read. Without masks, as for the zone grid, an SMSst7
// key counts as unknown.
void ReadGrid(Reader& r, const json& v, const std::string& where, CidGrid& grid, EventSmsMask* masks) {
    if (!v.is_array()) {
        r.Problem(where, "expected a list of rows");
        return;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        const json& row = v[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!row.is_object()) {
            r.Problem(at, "expected a row object");
            continue;
        }
        int n = 0;
        // A missing "row" is reported here; a present but bad one was already reported by Int.
        if (!row.contains("row") || !r.Int(row["row"], at + "/row", 1, kCidRows, n)) {
            if (!row.contains("row")) r.Problem(at, "missing \"row\"");
            continue;
        }
        // A later row with the same number overwrites the fields an earlier one set.
        for (const auto& [k, val] : row.items()) {
            if (k == "row") continue;
            if (k == "code") {
                r.Text(val, at + "/code", grid[n].code);
            } else if (k == "name") {
                r.Text(val, at + "/name", grid[n].name);
            } else if (k == "SMSst7" && masks) {
                uint8_t mask = 0;
                if (r.Mask(val, at + "/SMSst7", mask)) (*masks)[n] = mask;
            } else {
                r.Problem(at + "/" + k, "unknown key");
            }
        }
    }
}

}  // namespace

// The message puts each problem on its own indented line, and the list itself is kept for callers.
SettingsJsonError::SettingsJsonError(std::vector<std::string> problems)
    : std::runtime_error([&] {
          std::string s = "settings JSON:";
          for (const std::string& p : problems) s += "\n  " + p;
          return s;
      }()),
      problems_(std::move(problems)) {}

// Pages appear in the order their first control is met, since ordered_json keeps insertion order.
ordered_json SettingsToJson(const SettingsModel& m) {
    ordered_json out = ordered_json::object();
    for (const SettingControl& c : m.Controls()) {
        ordered_json& page = out[c.page];
        switch (c.kind) {
        case ControlKind::kSpin:
        case ControlKind::kChoice:
            page[c.name] = c.value;
            break;
        case ControlKind::kCheck:
            page[c.name] = c.value != 0;
            break;
        case ControlKind::kEditChoice:
        case ControlKind::kText:
            page[c.name] = c.text;
            break;
        case ControlKind::kPhone:
            // Trailing spaces are trimmed on output only; reading back stores the text as given.
            page[c.name] = TrimRight(c.text);
            break;
        case ControlKind::kList:
            page[c.name] = MaskToJson(uint8_t(c.value));
            break;
        }
    }
    // Output n goes to page "OUTn", counting from 1, from index n-1.
    for (int n = 1; n <= SettingsModel::kOutputs; ++n)
        out["OUT" + std::to_string(n)]["OutputTime"] = m.OutputTime[size_t(n - 1)];
    out[kOtherPage]["ForwardingTarget"] = m.ForwardingTarget;
    for (int i = 0; i < SettingsModel::kBusChannels; ++i)
        out[kBusPage]["SetPoint" + std::to_string(i + 1)] = m.SetPoint[size_t(i)];
    for (const auto& [name, field] : ContactIdChannelFields()) out[kMonitorPage][name] = m.Cid.channels.*field;
    ordered_json zones = ordered_json::array(), events = ordered_json::array();
    for (int r = 1; r <= kCidRows; ++r) {
        const CidRow& z = m.Cid.zones[r];
        // Only rows with content are written, each with its row number, so reading back puts them
        // in the same rows. An event row is also written when only its SMS mask is set.
        if (!z.code.empty() || !z.name.empty()) zones.push_back({{"row", r}, {"code", z.code}, {"name", z.name}});
        const CidRow& e = m.Cid.events[r];
        if (!e.code.empty() || !e.name.empty() || m.Cid.smsMask[r] != 0)
            events.push_back({{"row", r}, {"code", e.code}, {"name", e.name}, {"SMSst7", MaskToJson(m.Cid.smsMask[r])}});
    }
    out[kCidPage]["StringGrid2"] = zones;
    out[kCidPage]["StringGrid3"] = events;
    return out;
}

std::string SettingsToJsonText(const SettingsModel& model) { return SettingsToJson(model).dump(2); }

SettingsModel SettingsFromJson(const json& in, int deviceType) { return SettingsFromJson(in, deviceType, SettingsModel()); }

// The model is taken by value, so any key missing from the JSON keeps the value of the start
// model.
SettingsModel SettingsFromJson(const json& in, int deviceType, SettingsModel m) {
    Reader r;
    // Only this failure is thrown at once; every other problem is gathered.
    if (!in.is_object()) throw SettingsJsonError({"the settings must be a JSON object of pages"});

    std::map<std::string, std::map<std::string, const SettingControl*>> pages;
    for (const SettingControl& c : m.Controls()) pages[c.page][c.name] = &c;

    for (const auto& [pageName, page] : in.items()) {
        // These two pages are accepted even without controls because they carry only extra fields.
        const bool extraPage = pageName == kBusPage || pageName == kCidPage;
        auto pit = pages.find(pageName);
        if (pit == pages.end() && !extraPage) {
            r.Problem(pageName, "unknown page");
            continue;
        }
        if (!page.is_object()) {
            r.Problem(pageName, "expected an object of controls");
            continue;
        }
        for (const auto& [key, v] : page.items()) {
            const std::string where = pageName + "/" + key;
            // A control of the same name takes precedence over the extra keys below.
            if (pit != pages.end()) {
                auto cit = pit->second.find(key);
                if (cit != pit->second.end()) {
                    ReadControl(r, m, *cit->second, v, where);
                    continue;
                }
            }
            // The page name must be "OUT" plus one character, whose digit gives the index; "OUT3"
            // gives index 2.
            if (key == "OutputTime" && pageName.size() == 4 && pageName.starts_with("OUT")) {
                int n = 0;
                if (r.Int(v, where, 0, 65535, n)) m.OutputTime[size_t(pageName[3] - '1')] = n;
                continue;
            }
            if (pageName == kOtherPage && key == "ForwardingTarget") {
                // Int writes ForwardingTarget directly, and only when the value lies in -1..7.
                r.Int(v, where, -1, 7, m.ForwardingTarget);
                continue;
            }
            if (pageName == kBusPage && key.starts_with("SetPoint")) {
                const std::string num = key.substr(8);
                int n = 0;
                // The suffix is read digit by digit, and any non-digit, or a fourth digit, forces
                // 1000 so the range check fails. "SetPoint12" gives 12; "SetPoint1a" gives 1000
                // and falls through to "unknown key".
                for (char ch : num) n = (ch >= '0' && ch <= '9' && n < 100) ? n * 10 + (ch - '0') : 1000;
                if (!num.empty() && n >= 1 && n <= SettingsModel::kBusChannels) {
                    // Any JSON number is taken as a double, with no range check.
                    if (v.is_number())
                        m.SetPoint[size_t(n - 1)] = v.get<double>();
                    else
                        r.Problem(where, "expected a number");
                    continue;
                }
            }
            if (pageName == kMonitorPage) {
                bool found = false;
                for (const auto& [name, field] : ContactIdChannelFields())
                    if (key == name) {
                        r.Text(v, where, m.Cid.channels.*field);
                        found = true;
                    }
                if (found) continue;
            }
            if (pageName == kCidPage && key == "StringGrid2") {
                ReadGrid(r, v, where, m.Cid.zones, nullptr);
                continue;
            }
            if (pageName == kCidPage && key == "StringGrid3") {
                ReadGrid(r, v, where, m.Cid.events, &m.Cid.smsMask);
                continue;
            }
            r.Problem(where, "unknown key");
        }
    }
    // The model is refreshed and returned only when no problem was found.
    if (!r.problems.empty()) throw SettingsJsonError(std::move(r.problems));
    m.RefreshRecipientLists();
    m.ApplyDependencies(deviceType);
    return m;
}

SettingsModel SettingsFromJsonText(const std::string& text, int deviceType) {
    return SettingsFromJsonText(text, deviceType, SettingsModel());
}

SettingsModel SettingsFromJsonText(const std::string& text, int deviceType, SettingsModel start) {
    json j;
    // The keys on the way to the value being read, so that a value the
    // parser cannot take (a number out of range) is named by its key.
    std::vector<std::string> keys;
    // depth counts the objects and arrays currently open; keys holds at most one key per level.
    int depth = 0;
    auto track = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            ++depth;
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            --depth;
            // Closing a container drops any keys deeper than the new depth.
            if (keys.size() > size_t(std::max(depth, 0))) keys.resize(size_t(std::max(depth, 0)));
            break;
        case json::parse_event_t::key:
            // A key at depth d replaces entry d-1 and drops deeper ones; inside {"Egyéb":{"X":…}},
            // reading X leaves keys ["Egyéb","X"].
            keys.resize(size_t(std::max(depth, 1)));
            keys.back() = parsed.is_string() ? parsed.get<std::string>() : parsed.dump();
            break;
        case json::parse_event_t::value:
            break;
        }
        // Returning true keeps every parsed value.
        return true;
    };
    try {
        j = json::parse(text, track);
    } catch (const json::exception& e) {
        std::string where;
        // The path at the point of failure is joined with "/", giving a message such as "Egyéb/X:
        // not JSON: …".
        for (const std::string& k : keys) where += (where.empty() ? "" : "/") + k;
        throw SettingsJsonError({(where.empty() ? std::string() : where + ": ") + "not JSON: " + e.what()});
    }
    return SettingsFromJson(j, deviceType, std::move(start));
}

}  // namespace morvane
