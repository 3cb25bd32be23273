// Replays a fuzz target over saved inputs, as an ordinary test of the normal build: every file of
// each folder given goes through LLVMFuzzerTestOneInput once, in name order. A crash, a sanitizer
// report or an exception that escapes the target fails the test as it would fail the fuzzer.
//
//   fuzz_replay_NOMBRE CARPETA... [--admite-vacia CARPETA...]
//
// Each folder must exist and hold at least one input, except those after --admite-vacia (the
// folder of inputs that once failed, empty while none has). A file that cannot be read fails the
// replay: a seed that silently drops out is a test that no longer runs. Names starting with "."
// and README files are notes, not inputs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

bool EsNota(const fs::path& ruta)
{
    const std::string nombre = ruta.filename().string();
    return nombre.empty() || nombre[0] == '.' || nombre.rfind("README", 0) == 0;
}

// The inputs of a folder, sorted; false when the folder cannot be listed.
bool EntradasDe(const fs::path& carpeta, std::vector<fs::path>& entradas)
{
    std::error_code ec;
    if (!fs::is_directory(carpeta, ec)) {
        std::fprintf(stderr, "No existe la carpeta %s\n", carpeta.c_str());
        return false;
    }
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec))
        if (!EsNota(it->path())) entradas.push_back(it->path());
    if (ec) {
        std::fprintf(stderr, "No se puede leer la carpeta %s: %s\n", carpeta.c_str(), ec.message().c_str());
        return false;
    }
    std::sort(entradas.begin(), entradas.end());
    return true;
}

bool LeeEntrada(const fs::path& ruta, std::vector<uint8_t>& datos)
{
    std::error_code ec;
    if (!fs::is_regular_file(ruta, ec)) return false;
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return false;
    datos.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    struct Carpeta
    {
        fs::path ruta;
        bool admiteVacia;
    };
    std::vector<Carpeta> carpetas;
    bool admiteVacia = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--admite-vacia")
            admiteVacia = true;
        else
            carpetas.push_back({a, admiteVacia});
    }
    if (carpetas.empty()) {
        std::fprintf(stderr, "Uso: %s CARPETA... [--admite-vacia CARPETA...]\n", argv[0]);
        return 2;
    }

    int total = 0;
    for (const Carpeta& c : carpetas) {
        std::vector<fs::path> entradas;
        if (!EntradasDe(c.ruta, entradas)) return 1;
        if (entradas.empty() && !c.admiteVacia) {
            std::fprintf(stderr, "La carpeta %s no tiene ninguna entrada\n", c.ruta.c_str());
            return 1;
        }
        for (const fs::path& e : entradas) {
            std::vector<uint8_t> datos;
            if (!LeeEntrada(e, datos)) {
                std::fprintf(stderr, "No se puede leer la entrada %s\n", e.c_str());
                return 1;
            }
            // Named before it runs: a crash is then told apart from the others.
            std::printf("%s (%zu bytes)\n", e.c_str(), datos.size());
            std::fflush(stdout);
            // libFuzzer never passes a null pointer, not even for an empty input.
            static const uint8_t vacio = 0;
            LLVMFuzzerTestOneInput(datos.empty() ? &vacio : datos.data(), datos.size());
            ++total;
        }
    }
    std::printf("%d entradas repetidas sin fallos\n", total);
    return 0;
}
