#pragma once
// The process's trace log. Any code, on any thread, writes one line with
// Traza::instancia()->imprimir(module, ...). A line carries the module's name
// and the local time to the millisecond, goes to the day's file and is
// flushed at once; modules can be switched off one by one in the registry.
//
// Line:  "<module> - hh:mm:ss:mmmm  <text>" + CR LF, Windows-1252 on disk.
// File:  <folder>/<prefix>_yyyy-mm-dd.<extension>, one per local day.
// Module numbers: 0 and 1 write as the first module, 2 the second, ...; a
// number past the last module writes as "Indefinido".
// Nothing here throws to the caller or reports a failure.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "trace/TrazaClock.h"

class RegistryFile;

struct ConfiguracionModulo {
    std::string nombre;
    bool activo = true;
};

struct ConfiguracionTraza {
    std::string PathArchivo;
    std::string PrefijoArchivo = "Traza";
    std::string ExtensionArchivo = "txt";
    std::int32_t DuracionArchivo = 10;  // days a file survives, counted from its creation
};

class Traza {
public:
    static constexpr std::size_t kLongitudMaximaFormato = 2048;

    // The process's log, created on the first call (over the user's registry file and the system clock).
    static Traza* instancia();

    // A log of its own, for tests and tools.
    Traza(RegistryFile& registro, std::shared_ptr<TrazaClock> reloj);
    ~Traza();
    Traza(const Traza&) = delete;
    Traza& operator=(const Traza&) = delete;

    // Start-up's settings, given before inicializar.
    void setPathArchivo(std::string carpeta);
    void setPrefijoArchivo(std::string prefijo);

    // Adds the modules (list ended by a null pointer), reads or first writes the
    // registry settings under clave, creates the folder, deletes old trace files
    // (named "<any prefix>_yyyy-mm-dd.<extension>") and opens the day's file.
    void inicializar(const std::string& clave, const char* const* modulos);

    void imprimir(int modulo, const char* formato, ...) __attribute__((format(printf, 3, 4)));
    void imprimir(const char* formato, ...) __attribute__((format(printf, 2, 3)));
    void imprimir(int modulo, const std::string& texto);
    void imprimir(const std::string& texto);

    const ConfiguracionTraza& getConfiguracion() const { return configuracion; }
    std::string nombreArchivo() const;

    // The folder with a "/" at its end.
    static std::string getPathArchivo(const std::string& carpeta);
    // The file time earlier by that many days (saturating, never wrapping).
    static std::int64_t restarDias(std::int64_t fileTime, std::int32_t dias);

private:
    void agregarModulo(const std::string& nombre);
    void leerConfiguracion(const std::string& clave);
    void crearCarpeta();
    void borrarArchivosViejos();
    void abrirArchivo();
    int fechaActual() const;
    void escribirLinea(const std::string& texto, int modulo);
    void imprimirFormato(int modulo, const char* formato, va_list argumentos);
    void cerrarArchivo();

    std::recursive_mutex seccionCritica;
    std::vector<ConfiguracionModulo> modulos;
    ConfiguracionTraza configuracion;
    int fechaArchivo = 0;
    std::FILE* archivo = nullptr;

    RegistryFile& registro;
    std::shared_ptr<TrazaClock> reloj;
    std::int64_t ultimoIntentoFallidoMs = 0;
    std::vector<std::string> avisosConfiguracion;  // written once the file is open
};
