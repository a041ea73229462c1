#include "trace/Traza.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/ApplicationDataFolder.h"
#include "platform/Encoding.h"
#include "platform/RegistryFile.h"
#include "trace/RegManager.h"

namespace {

constexpr const char* kModuloIndefinido = "Indefinido";
constexpr std::size_t kLongitudMaximaNombre = 115;  // prefix and extension together
constexpr std::int64_t kMilisegundosEntreReintentos = 1000;
constexpr std::int64_t kUnidadesPorDia = 86'400 * kFileTimeUnitsPerSecond;
// Appended in binary; closed on exec, so a program the process starts never holds the day's file.
constexpr const char* kModoApertura = "abe";

// Lone line feeds become CR LF, as a text-mode file on the original platform writes them.
std::string conFinesDeLineaCrLf(const std::string& texto)
{
    std::string salida;
    salida.reserve(texto.size() + 2);
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\n' && (i == 0 || texto[i - 1] != '\r')) salida.push_back('\r');
        salida.push_back(texto[i]);
    }
    return salida;
}

// A folder of "", "/" or "//" would put the trace files in the file-system root.
// "/tmp/..", "/." and a link to "/" name the root too: the clean-up would then
// delete old files of the whole file system's top folder. A relative folder
// depends on where the program was started, often a folder of the user's own.
bool esCarpetaRechazada(const std::string& carpeta)
{
    if (carpeta.empty() || std::filesystem::path(carpeta).is_relative()) return true;
    std::error_code error;
    std::filesystem::path resuelta = std::filesystem::weakly_canonical(carpeta, error);
    if (error) resuelta = std::filesystem::path(carpeta).lexically_normal();
    return resuelta == resuelta.root_path();
}

// Whether a name has the form of a trace file of any prefix: "<prefix>_dddd-dd-dd.<extension>".
// The clean-up deletes nothing else, since the folder may hold the user's own files.
bool esNombreDeTraza(std::string_view nombre, std::string_view extension)
{
    constexpr std::string_view kFormaDeFecha = "_dddd-dd-dd.";
    if (nombre.size() < kFormaDeFecha.size() + extension.size() || !nombre.ends_with(extension)) return false;
    const std::string_view fecha =
        nombre.substr(nombre.size() - extension.size() - kFormaDeFecha.size(), kFormaDeFecha.size());
    return std::equal(fecha.begin(), fecha.end(), kFormaDeFecha.begin(), [](char real, char forma) {
        return forma == 'd' ? std::isdigit(static_cast<unsigned char>(real)) != 0 : real == forma;
    });
}

}  // namespace

Traza* Traza::instancia()
{
    // Created once by start-up on the main thread, before any other thread exists.
    static Traza* unica = new Traza(RegistryFile::currentUser(), std::make_shared<SystemTrazaClock>());
    return unica;
}

Traza::Traza(RegistryFile& registro_, std::shared_ptr<TrazaClock> reloj_)
    : registro(registro_), reloj(std::move(reloj_))
{
    configuracion.PathArchivo = getSpecialFolderPath(CSIDL_COMMON_APPDATA) + "Ulvetta/OstrelineZurozidavo/Traza/";
}

Traza::~Traza() { cerrarArchivo(); }

void Traza::setPathArchivo(std::string carpeta) { configuracion.PathArchivo = std::move(carpeta); }

void Traza::setPrefijoArchivo(std::string prefijo) { configuracion.PrefijoArchivo = std::move(prefijo); }

void Traza::inicializar(const std::string& clave, const char* const* nombres)
{
    for (const char* const* nombre = nombres; nombre && *nombre; ++nombre) agregarModulo(*nombre);
    leerConfiguracion(clave);
    crearCarpeta();
    borrarArchivosViejos();
    abrirArchivo();
    for (const std::string& aviso : avisosConfiguracion) imprimir(0, aviso);
    avisosConfiguracion.clear();
}

void Traza::agregarModulo(const std::string& nombre) { modulos.push_back({nombre, true}); }

void Traza::leerConfiguracion(const std::string& clave)
{
    RegManager regClave(registro, clave);
    RegManager regModulos(registro, clave + "\\Modulos");

    if (!regClave.open()) {
        regClave.create();
        regClave.writeString("PathArchivo", configuracion.PathArchivo);
        regClave.writeString("PrefijoArchivo", configuracion.PrefijoArchivo);
        regClave.writeString("ExtensionArchivo", configuracion.ExtensionArchivo);
        regClave.writeDword("DuracionArchivo", static_cast<std::uint32_t>(configuracion.DuracionArchivo));
    }
    if (!regModulos.open()) {
        regModulos.create();
        for (const ConfiguracionModulo& modulo : modulos) regModulos.writeDword(modulo.nombre, 1);
    }

    const std::string carpeta = regClave.readString("PathArchivo", 1024, configuracion.PathArchivo);
    const std::string prefijo = regClave.readString("PrefijoArchivo", 1024, configuracion.PrefijoArchivo);
    const std::string extension = regClave.readString("ExtensionArchivo", 1024, configuracion.ExtensionArchivo);
    configuracion.DuracionArchivo = static_cast<std::int32_t>(
        regClave.readDword("DuracionArchivo", static_cast<std::uint32_t>(configuracion.DuracionArchivo)));

    // Values that would scatter trace files over the disk or delete outside the
    // trace folder are refused; the settings start-up gave stay.
    if (esCarpetaRechazada(carpeta))
        avisosConfiguracion.push_back("Traza: se ignora PathArchivo '" + carpeta + "' del registro");
    else
        configuracion.PathArchivo = carpeta;
    const auto nombreValido = [](const std::string& parte) { return parte.find('/') == std::string::npos; };
    if (!nombreValido(prefijo) || !nombreValido(extension) ||
        prefijo.size() + extension.size() > kLongitudMaximaNombre) {
        avisosConfiguracion.push_back("Traza: se ignoran PrefijoArchivo '" + prefijo + "' y ExtensionArchivo '" +
                                      extension + "' del registro");
    } else {
        configuracion.PrefijoArchivo = prefijo;
        configuracion.ExtensionArchivo = extension;
    }

    for (ConfiguracionModulo& modulo : modulos) modulo.activo = regModulos.readDword(modulo.nombre, 1) != 0;

    regClave.close();
    regModulos.close();
}

void Traza::crearCarpeta()
{
    std::error_code error;
    std::filesystem::create_directories(getPathArchivo(configuracion.PathArchivo), error);
}

std::int64_t Traza::restarDias(std::int64_t fileTime, std::int32_t dias)
{
    return saturatedFileTime(static_cast<__int128>(fileTime) - static_cast<__int128>(dias) * kUnidadesPorDia);
}

void Traza::borrarArchivosViejos()
{
    if (configuracion.DuracionArchivo < 0) return;
    const std::int64_t limite = restarDias(reloj->utcNowFileTime(), configuracion.DuracionArchivo);
    const std::string carpeta = getPathArchivo(configuracion.PathArchivo);
    // Today's file may belong to a running first instance: it is never a candidate.
    const std::string archivoDeHoy = std::filesystem::path(nombreArchivo()).filename().string();

    std::vector<std::string> viejos;
    std::error_code error;
    for (std::filesystem::directory_iterator it(carpeta, error), fin; !error && it != fin; it.increment(error)) {
        std::error_code errorTipo;
        if (!std::filesystem::is_regular_file(it->symlink_status(errorTipo))) continue;
        const std::string nombre = it->path().filename().string();
        if (nombre == archivoDeHoy || !esNombreDeTraza(nombre, configuracion.ExtensionArchivo)) continue;
        const auto creado = reloj->fileCreationTime(carpeta + nombre);
        if (creado && *creado < limite) viejos.push_back(nombre);
    }
    for (const std::string& nombre : viejos) std::filesystem::remove(carpeta + nombre, error);
}

int Traza::fechaActual() const
{
    const LocalTime ahora = reloj->localNow();
    return ahora.year * 10000 + ahora.month * 100 + ahora.day;
}

std::string Traza::nombreArchivo() const
{
    const LocalTime ahora = reloj->localNow();
    char nombre[160];
    std::snprintf(nombre, sizeof nombre, "%s_%04d-%02d-%02d.%s", configuracion.PrefijoArchivo.c_str(), ahora.year,
                  ahora.month, ahora.day, configuracion.ExtensionArchivo.c_str());
    return getPathArchivo(configuracion.PathArchivo) + nombre;
}

std::string Traza::getPathArchivo(const std::string& carpeta)
{
    if (!carpeta.empty() && carpeta.back() == '/') return carpeta;
    return carpeta + "/";
}

void Traza::cerrarArchivo()
{
    if (archivo) std::fclose(archivo);
    archivo = nullptr;
}

void Traza::abrirArchivo()
{
    const int fecha = fechaActual();
    if (fecha == fechaArchivo) {
        // A day's file that could not be opened is tried again, at most about once a second.
        if (archivo || reloj->steadyMilliseconds() - ultimoIntentoFallidoMs < kMilisegundosEntreReintentos) return;
    }
    cerrarArchivo();
    const std::string nombre = nombreArchivo();
    archivo = std::fopen(nombre.c_str(), kModoApertura);
    if (!archivo) {
        // The folder may not exist yet, or have been removed while the program ran.
        crearCarpeta();
        archivo = std::fopen(nombre.c_str(), kModoApertura);
    }
    fechaArchivo = fecha;
    if (!archivo) ultimoIntentoFallidoMs = reloj->steadyMilliseconds();
}

void Traza::escribirLinea(const std::string& texto, int modulo)
{
    abrirArchivo();

    const std::size_t posicion = modulo >= 1 ? static_cast<std::size_t>(modulo - 1) : 0;
    const char* nombre = kModuloIndefinido;
    if (posicion < modulos.size()) {
        if (!modulos[posicion].activo) return;
        nombre = modulos[posicion].nombre.c_str();
    }
    if (!archivo) return;

    const LocalTime ahora = reloj->localNow();
    char hora[32];
    std::snprintf(hora, sizeof hora, " - %02d:%02d:%02d:%04d  ", ahora.hour, ahora.minute, ahora.second,
                  ahora.millisecond);
    const std::string linea =
        encoding::utf8ToCp1252(conFinesDeLineaCrLf(std::string(nombre) + hora + texto + "\n"));
    if (std::fwrite(linea.data(), 1, linea.size(), archivo) != linea.size() || std::fflush(archivo) != 0) {
        // A full disk or a vanished file: reopen on a later line instead of writing into the void.
        cerrarArchivo();
        ultimoIntentoFallidoMs = reloj->steadyMilliseconds();
    }
}

void Traza::imprimirFormato(int modulo, const char* formato, va_list argumentos)
{
    std::lock_guard bloqueo(seccionCritica);
    if (!formato || std::strlen(formato) > kLongitudMaximaFormato) return;
    va_list copia;
    va_copy(copia, argumentos);
    const int longitud = std::vsnprintf(nullptr, 0, formato, copia);
    va_end(copia);
    if (longitud < 0) return;
    std::string texto(static_cast<std::size_t>(longitud) + 1, '\0');
    std::vsnprintf(texto.data(), texto.size(), formato, argumentos);
    texto.resize(static_cast<std::size_t>(longitud));
    escribirLinea(texto, modulo);
}

void Traza::imprimir(int modulo, const char* formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    imprimirFormato(modulo, formato, argumentos);
    va_end(argumentos);
}

void Traza::imprimir(const char* formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    imprimirFormato(0, formato, argumentos);
    va_end(argumentos);
}

void Traza::imprimir(int modulo, const std::string& texto)
{
    std::lock_guard bloqueo(seccionCritica);
    escribirLinea(texto, modulo);
}

void Traza::imprimir(const std::string& texto) { imprimir(0, texto); }
