#pragma once
#include <QString>

namespace marbel {

// An exclusive lock held through a lock file for as long as this object lives. The system holds
// it on an open file, so a program that is killed or crashes lets it go at once: no lock is ever
// left behind stale. The file holds who took it (program, process, machine) for the message of
// whoever finds it taken, and is removed when the lock is let go.
class BloqueoFichero
{
public:
    enum class Resultado
    {
        Tomado,
        Ocupado,  // another program holds it: Quien() says who
        // The lock file cannot be made or is not one (a folder nobody may write in; a folder, link,
        // FIFO or device at its path): Motivo() says why ("es una carpeta, no un fichero",
        // "permiso denegado"). Whoever writes must not go ahead unlocked.
        NoCreado,
    };

    explicit BloqueoFichero(QString ruta);
    ~BloqueoFichero();
    BloqueoFichero(const BloqueoFichero&) = delete;
    BloqueoFichero& operator=(const BloqueoFichero&) = delete;

    // Tries once, without waiting.
    Resultado Toma();
    void Suelta();
    bool Tomado() const { return m_fd >= 0; }
    const QString& Ruta() const { return m_ruta; }
    // After Ocupado: "marbel, proceso 1234 en pc-oficina" (what the holder wrote; may be empty
    // when it had no time to write it).
    const QString& Quien() const { return m_quien; }
    const QString& Motivo() const { return m_motivo; }

private:
    QString m_ruta;
    int m_fd = -1;
    QString m_quien;
    QString m_motivo;
};

} // namespace marbel
