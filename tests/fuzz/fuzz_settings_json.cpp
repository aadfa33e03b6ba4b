// Random JSON settings texts through the reader of `morvane-cli encode`:
// every bad text must end in SettingsJsonError, never in another exception
// or a crash. A text that loads is encoded into an image and written out as
// JSON again.
//
// Input layout: byte 0 device type (index into the type letters), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "config/config_image.h"
#include "config/settings_codec.h"
#include "config/settings_json.h"

namespace {
constexpr char kTypes[] = "GHIJKLNOPQdF>";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace morvane;
    if (size < 1) return 0;
    const int type = kTypes[data[0] % (sizeof kTypes - 1)];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    SettingsModel model;
    try {
        model = SettingsFromJsonText(text, type);
    } catch (const SettingsJsonError&) {
        return 0;
    }
    // Anything else escaping (a parser or conversion exception) aborts the
    // run as uncaught, which the fuzzer reports.
    static auto image = std::make_unique<ConfigImage>();
    CodecContext ctx;
    ctx.deviceType = type;
    ctx.deviceVersion = 93;
    EncodeSettings(model, *image, ctx);
    (void)SettingsToJsonText(model);
    return 0;
}
