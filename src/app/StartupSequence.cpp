/*
 * Runs the program from its first trace line to its last and turns the outcome into an exit code.
 * The trace is set up before anything can write to it, and the instance lock is taken before the
 * updater or any window exists. A failed update check does not stop the run, while an exception
 * from the later hooks ends it with code 1.
 */
#include "app/StartupSequence.h"

#include "platform/ApplicationDataFolder.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/SingleInstanceLock.h"
#include "platform/Translator.h"
#include "platform/VersionInfo.h"
#include "trace/Traza.h"

StartupSequence::StartupSequence(Traza& traza, Notifier& notifier, StartupHooks& hooks, std::string lockFolder)
    : traza_(traza), notifier_(notifier), hooks_(hooks), lockFolder_(std::move(lockFolder))
{
}

StartupSequence::~StartupSequence() = default;

std::string StartupSequence::traceFolder()
{
    // No separator is added here, so the special folder's path has to end with one.
    return getSpecialFolderPath(CSIDL_COMMON_APPDATA) + "Ulvetta/OstrelineZurozidavo/Traza";
}

int StartupSequence::run()
{
    // The null pointer marks the end of the list, as no count is passed.
    static const char* const modules[] = {"GUI", "ADQ", "CON", "PROC", nullptr};
    traza_.setPrefijoArchivo(startup::kTracePrefix);
    traza_.setPathArchivo(traceFolder());
    traza_.inicializar(startup::kTraceRegistryKey, modules);

    traza_.imprimir(0, "Iniciando la aplicacion (Version: %s)", getVersionInfoString("ProductVersion").c_str());

    // Held in a member, not a local, so the lock outlasts run itself.
    instanceLock_ = std::make_unique<SingleInstanceLock>(startup::kInstanceMutex, lockFolder_);
    if (instanceLock_->alreadyExists()) {
        notifier_.showMessage(translated(startup::kAlreadyRunning), MessageType::Information, MessageButtons::Ok);
        traza_.imprimir(0, "Cerrando el programa. Ya hay una instancia en ejecucion");
        return 0;
    }

    try {
        hooks_.startUpdater();
    } catch (const Exception&) {
        traza_.imprimir(0, "Fallo al iniciar winsparkle");
    }

    int exitCode = 0;
    // Shared by the last two handlers; it sets exitCode by reference and returns normally, so the
    // closing trace line is still written.
    const auto endWithTracedError = [&](const std::string& message) {
        traza_.imprimir(0, "Error. Ocurrio una excepcion en la aplicacion '%s'", message.c_str());
        notifier_.showMessage(message, MessageType::Error, MessageButtons::Ok);
        exitCode = 1;
    };
    try {
        hooks_.initializeApplication(startup::kApplicationTitle);
        hooks_.createWindows();
        hooks_.runMessageLoop();
    } catch (const Exception& exception) {
        notifier_.showMessage(exception.message(), MessageType::Error, MessageButtons::Ok);
        exitCode = 1;
    } catch (const std::exception& exception) {
        endWithTracedError(exception.what());
    } catch (...) {
        // Anything else carries no message worth showing: it becomes an empty one.
        endWithTracedError(Exception("").message());
    }

    traza_.imprimir(0, "Finalizando la aplicacion");
    return exitCode;
}
