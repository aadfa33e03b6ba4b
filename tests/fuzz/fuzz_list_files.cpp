// Random list files through the loaders of the SIM phonebook and the
// incoming number list, in both formats (.csv and .sim).
//
// Input layout: byte 0 bit 0 the list (phonebook, number list), bit 1 the
// format (CSV, .sim); then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "config/config_image.h"
#include "config/list_files.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace morvane;
    if (size < 1) return 0;
    const bool numberList = data[0] & 1;
    const ListFormat format = (data[0] & 2) ? ListFormat::Sim : ListFormat::Csv;
    const std::string& path = fuzz::WriteInput(data + 1, size - 1);
    if (numberList) {
        static auto image = std::make_unique<ConfigImage>();
        NumberListGrid grid;
        (void)LoadNumberList(path, format, grid, *image);
    } else {
        PhonebookGrid grid;
        (void)LoadPhonebook(path, format, grid);
    }
    return 0;
}
