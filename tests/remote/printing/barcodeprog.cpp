// A stand-in for the bar-code program that print files name: checks that it was started with the
// argument list the client promises (the PNG file the client made, the symbol type, the text, the
// size in pixels of one module), writes that list beside itself ("arguments.log", one argument a
// line, a blank line after each start) and writes the symbol as a PNG file with libzint.
#include <zint.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    std::string self = argv[0];
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    if (FILE* log = std::fopen((folder + "arguments.log").c_str(), "a")) {
        for (int i = 1; i < argc; ++i) std::fprintf(log, "%s\n", argv[i]);
        std::fprintf(log, "\n");
        std::fclose(log);
    }
    if (argc != 5) return 2;
    const std::string file = argv[1], type = argv[2], size = argv[4];
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".png") != 0 || ::access(file.c_str(), W_OK) != 0) return 3;
    if (type != "QRCODE" && type != "DATAMATRIX") return 4;
    if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos || std::atoi(size.c_str()) < 1)
        return 5;
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = type == "QRCODE" ? BARCODE_QRCODE : BARCODE_DATAMATRIX;
    symbol->input_mode = DATA_MODE;
    symbol->scale = float(std::atoi(size.c_str())) / 2.0f;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    std::snprintf(symbol->outfile, sizeof symbol->outfile, "%s", file.c_str());
    const int rc = ZBarcode_Encode_and_Print(symbol, reinterpret_cast<const unsigned char*>(argv[3]),
                                             int(std::strlen(argv[3])), 0);
    ZBarcode_Delete(symbol);
    return rc < ZINT_ERROR ? 0 : 6;
}
