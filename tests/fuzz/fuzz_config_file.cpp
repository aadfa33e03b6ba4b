// Random configuration files (.dat) through the loader and the settings
// decoder, as "Megnyitás fájlból" and `morvane-cli decode` take them.
//
// Input layout:
//   byte 0     device type (index into the type letters)
//   byte 1     firmware number for the decoder
//   then       the file's bytes; the first 1792 (8960 for type 'd') are the
//              head and the six text records, the rest the start of the tail
// Run with -max_len of at least 12000 to reach past the 'd' head.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "config/config_files.h"
#include "config/config_image.h"
#include "config/settings_codec.h"
#include "config/settings_json.h"
#include "config/settings_model.h"
#include "fuzz_input_file.h"

namespace {
constexpr char kTypes[] = "GHIJKLNOPQdF>";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace morvane;
    if (size < 2) return 0;
    const int type = kTypes[data[0] % (sizeof kTypes - 1)];
    const int version = data[1];
    const std::string& path = fuzz::WriteInput(data + 2, size - 2);
    static auto image = std::make_unique<ConfigImage>();
    image->Clear();
    ConfigFileLoad load = LoadConfigFile(path, *image, type);
    if (!load.ok) return 0;
    (void)ConfigFileSizeError(path, type);
    (void)FirmwareOfLoadedImage(*image);
    SettingsModel model;
    CodecContext ctx;
    ctx.deviceType = type;
    ctx.deviceVersion = version;
    DecodeSettings(*image, model, ctx);
    (void)SettingsToJsonText(model);
    EncodeSettings(model, *image, ctx);
    return 0;
}
