// Random event log files through the import of the log window, then the
// export of what was taken and its import again (an exported file must be
// taken back as it is), and the GPS view of every note cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/log_table.h"
#include "foundation/language.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace morvane;
    const std::string& path = fuzz::WriteInput(data, size);
    LogTable table;
    const LogTable::ImportResult r = table.Import(path);
    if (!r.file.ok) return 0;
    const LogTexts& texts = LogTextsFor(kLanguageEnglish);
    const std::string exported = table.ExportText(texts);
    LogTable again;
    (void)again.ImportText(exported);
    if (again.RowCount() != table.RowCount() || again.ExportText(texts) != exported) std::abort();
    for (int row = 1; row <= table.RowCount(); ++row) (void)MapUrl(ParseGpsNote(table.Row(row)[5]));
    return 0;
}
